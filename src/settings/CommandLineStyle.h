// The command-line conventions both programs (framewright and framewright-cli)
// follow, kept in one place so that they read alike:
// - help starts with a usage line carrying the program's (and the command's)
//   name; options are listed with their value names, defaults and whether
//   they are required, in one layout;
// - --version prints "<program> <version>";
// - usage errors go to standard error with the usage line and exit code 2;
// - every line the program writes to standard error starts with its name.
//
// Nothing here needs a QCoreApplication: the windowed program parses its
// command line before it makes one, so that --help works without a display.
#pragma once

#include <QString>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
class Validator;
}  // namespace CLI

namespace fw {

// The project version compiled into the executables, all four numbers:
// "1.2.0.0".
QString ProgramVersion();

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;  // Ctrl+C, SIGTERM or SIGHUP stopped it

struct ExitStatus {
    int code;
    const char* meaning;
};

// A parser for the program `name` in the common style: -h/--help, --version,
// with `withHelpAll` also --help-all (the help of every command), the hidden
// --bash-completion (prints the completion script made from the parser) and
// a footer listing the exit statuses. Commands must be added to the parser
// afterwards: they take over its style when they are made.
std::unique_ptr<CLI::App> MakeCommandLine(const std::string& name, const std::string& description,
                                          std::initializer_list<ExitStatus> exitStatuses,
                                          bool withHelpAll = false);

// Parses args (the arguments after the program's name). Returns the exit
// code when the program is done: help, the version or the completion script
// were printed on standard output (0), or a usage error was reported on
// standard error (2). Returns nothing when the program should go on; the
// commands' callbacks have then run.
std::optional<int> ParseCommandLine(CLI::App& app, std::vector<std::string> args);

// From here on every line written through stderr starts with
// "<program>: ". Lines that continue a message (ParseCommandLine's usage
// lines) are written unprefixed. Call it once, first thing in main.
void PrefixErrorLines(const std::string& program);

// The name of an option's value as help shows it ("SECONDS", "FILE",
// "full|lbox|pan|center"): the option's own text, else its type without the
// validators CLI11 appends; empty for a flag.
std::string ValueName(const CLI::Option& option);

// Accepts a number of 0 or more; otherwise says so in words ("--time: -1 is
// not a number of 0 or more") rather than naming the largest double.
const CLI::Validator& NonNegativeNumber();

// Writes text to standard error without the prefix (after flushing stderr,
// so that the order of lines is kept).
void WriteUnprefixedError(const std::string& text);

}  // namespace fw
