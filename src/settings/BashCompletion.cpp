/*
 * Builds the text of a bash completion script from a CLI11 parser. The script's function first
 * scans the words before the cursor for the first command name, then a case on that name picks the
 * branch CommandBranch made for it, with '' as the branch of the program itself. Within a branch,
 * the word before the cursor selects what CompleteValue offers for an option's value; a word
 * starting with "-" completes option names; any other word completes command names or the
 * argument's kind.
 */
#include "settings/BashCompletion.h"

#include "settings/CommandLineStyle.h"

#include <CLI/CLI.hpp>

#include <sstream>
#include <vector>

namespace fw {

namespace {

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// The shell statements that fill COMPREPLY for a value named valueName and
// return.
std::string CompleteValue(const std::string& valueName) {
    // Example: "full|lbox|pan|center" becomes compgen -W 'full lbox pan center'. A value of kind
    // Nothing falls out of the switch and yields an empty COMPREPLY.
    switch (CompletionKindOf(valueName)) {
        case CompletionKind::Words: {
            // compgen -W splits its word list on whitespace, so each "|" becomes a space.
            std::string words = valueName;
            for (char& c : words)
                if (c == '|') c = ' ';
            return "mapfile -t COMPREPLY < <(compgen -W '" + words + "' -- \"$cur\"); return";
        }
        case CompletionKind::Folders:
            return "compopt -o filenames; mapfile -t COMPREPLY < <(compgen -d -- \"$cur\"); return";
        case CompletionKind::Files:
            return "compopt -o filenames; mapfile -t COMPREPLY < <(compgen -f -- \"$cur\"); return";
        case CompletionKind::Nothing:
            break;
    }
    return "COMPREPLY=(); return";
}

// Options with an empty group, such as the hidden --bash-completion, are left out, as are options
// that have no "-" or "--" name.
std::vector<const CLI::Option*> VisibleOptions(const CLI::App& app) {
    return app.get_options(
        [](const CLI::Option* opt) { return !opt->get_group().empty() && opt->nonpositional(); });
}

std::vector<std::string> OptionNames(const CLI::Option& opt) {
    std::vector<std::string> names;
    for (const std::string& s : opt.get_snames()) names.push_back("-" + s);
    for (const std::string& l : opt.get_lnames()) names.push_back("--" + l);
    return names;
}

// The case branch of one command (or of the program itself when it has no
// command yet).
std::string CommandBranch(const CLI::App& app, const std::string& label) {
    std::ostringstream out;
    std::vector<std::string> options;
    std::ostringstream values;
    for (const CLI::Option* opt : VisibleOptions(app)) {
        const std::vector<std::string> names = OptionNames(*opt);
        options.insert(options.end(), names.begin(), names.end());
        // A flag's names still join the options list but get no $prev arm, since no value follows
        // it.
        if (opt->get_expected_max() == 0) continue;  // a flag
        // Example: -o,--output with value name FILE gives the arm "-o|--output) compopt -o
        // filenames; …compgen -f… ; return ;;".
        values << "            " << CLI::detail::join(names, "|") << ") "
               << CompleteValue(ValueName(*opt)) << " ;;\n";
    }
    std::vector<std::string> commands;
    for (const CLI::App* sub : app.get_subcommands({})) commands.push_back(sub->get_name());
    std::string arguments = "COMPREPLY=(); return";
    // When several arguments can be completed, the last one overwrites the earlier ones.
    for (const CLI::Option* opt : app.get_options(
             [](const CLI::Option* o) { return o->get_positional() && !o->nonpositional(); }))
        if (CompletionKindOf(opt->get_name(true, false)) != CompletionKind::Nothing)
            arguments = CompleteValue(opt->get_name(true, false));

    out << "    " << label << ")\n";
    out << "        options='" << CLI::detail::join(options, " ") << "'\n";
    // The case $prev block is written only when at least one option takes a value.
    if (!values.str().empty()) out << "        case $prev in\n" << values.str() << "        esac\n";
    out << "        if [[ $cur == -* ]]; then\n"
        << "            mapfile -t COMPREPLY < <(compgen -W \"$options\" -- \"$cur\"); return\n"
        << "        fi\n";
    // A command that has commands of its own completes their names in a word's place, so its
    // argument completion is never written.
    if (!commands.empty())
        out << "        mapfile -t COMPREPLY < <(compgen -W '" << CLI::detail::join(commands, " ")
            << "' -- \"$cur\"); return\n";
    else
        out << "        " << arguments << "\n";
    out << "        ;;\n";
    return out.str();
}

// Example: "framewright-cli" becomes "_framewright_cli", since bash function names are kept to
// letters, digits and "_".
std::string FunctionName(const std::string& program) {
    std::string name = "_" + program;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

}  // namespace

// The order of the tests decides mixed names: any "|" makes Words, and DIR is tested before FILE.
// These are substring tests, so "INPUTS" also gives Files.
CompletionKind CompletionKindOf(const std::string& valueName) {
    if (Contains(valueName, "|")) return CompletionKind::Words;
    if (Contains(valueName, "DIR")) return CompletionKind::Folders;
    if (Contains(valueName, "FILE") || Contains(valueName, "INPUT") ||
        Contains(valueName, "OUTPUT"))
        return CompletionKind::Files;
    return CompletionKind::Nothing;
}

std::string BashCompletionScript(const CLI::App& app) {
    const std::string program = app.get_name();
    const std::string function = FunctionName(program);
    std::vector<std::string> commandNames;
    for (const CLI::App* sub : app.get_subcommands({})) commandNames.push_back(sub->get_name());

    std::ostringstream out;
    // Once "--" is seen, every later word completes as a file. The [[ -z $command ]] test keeps
    // the first command name found.
    out << "# bash completion for " << program << ", made from the program's own option\n"
        << "# definitions (" << program << " --bash-completion).\n"
        << function << "() {\n"
        << "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
        << "    local command='' options i\n"
        << "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
        << "        case ${COMP_WORDS[i]} in\n"
        << "            --) compopt -o filenames\n"
        << "                mapfile -t COMPREPLY < <(compgen -f -- \"$cur\"); return ;;\n";
    if (!commandNames.empty())
        out << "            " << CLI::detail::join(commandNames, "|")
            << ") [[ -z $command ]] && command=${COMP_WORDS[i]} ;;\n";
    // The '' arm matches while no command has been typed yet and completes with the program's own
    // options and commands.
    out << "        esac\n"
        << "    done\n"
        << "    case $command in\n"
        << CommandBranch(app, "''");
    // Branches are made only for the program and the commands returned for it.
    for (const CLI::App* sub : app.get_subcommands({})) out << CommandBranch(*sub, sub->get_name());
    out << "    esac\n"
        << "}\n"
        << "complete -F " << function << " " << program << "\n";
    return out.str();
}

}  // namespace fw
