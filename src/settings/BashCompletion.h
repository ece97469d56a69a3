// The bash completion script of a program, made from its own command-line
// parser so that it never disagrees with what the program accepts.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace fw {

// What fits where a value or an argument is typed, by its value name:
// "a|b|c" offers those words, a name containing DIR folders, one containing
// FILE, INPUT or OUTPUT files; any other name offers nothing.
enum class CompletionKind { Nothing, Words, Folders, Files };
CompletionKind CompletionKindOf(const std::string& valueName);

// A script defining the completion function for the program (the parser's
// name) and registering it with `complete`: the commands, each command's
// options (hidden ones left out), and after an option that takes a value, or
// in an argument's place, what CompletionKindOf says. Everything after "--"
// completes as files.
std::string BashCompletionScript(const CLI::App& app);

}  // namespace fw
