#include "settings/CommandLineStyle.h"

#include "settings/BashCompletion.h"

#include "platform/Platform.h"

#include <CLI/CLI.hpp>

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sstream>

namespace fw {

namespace {

// "framewright-cli probe": the names of the command and of its parents.
std::string FullName(const CLI::App* app) {
    std::string name = app->get_name();
    for (const CLI::App* parent = app->get_parent(); parent; parent = parent->get_parent())
        name = parent->get_name() + " " + name;
    return name;
}

std::string Indented(const std::string& text, const std::string& indent) {
    std::string out;
    bool lineStart = true;
    for (char c : text) {
        if (lineStart && c != '\n') out += indent;
        out += c;
        lineStart = c == '\n';
    }
    return out;
}

// The one help layout: usage, description, arguments, option groups,
// commands, footer. An option shows its names ("-o, --output"), its value
// name, and after its description its default, whether it is required and
// what it cannot be combined with.
class StyleFormatter : public CLI::Formatter {
  public:
    StyleFormatter() {
        label("SUBCOMMAND", "COMMAND");
        label("SUBCOMMANDS", "COMMAND...");
        label("Positionals", "Arguments");
        column_width(32);
    }

    std::string make_help(const CLI::App* app, std::string,
                          CLI::AppFormatMode mode) const override {
        if (mode == CLI::AppFormatMode::Sub) return CommandBlock(app);
        std::ostringstream out;
        out << make_usage(app, FullName(app));
        if (!app->get_description().empty()) out << "\n" << app->get_description() << "\n";
        out << make_positionals(app) << make_groups(app, mode) << make_subcommands(app, mode);
        const std::string footer = app->get_footer();
        if (footer.find_first_not_of('\n') != std::string::npos) out << "\n" << footer;
        // CLI11's sections each bring blank lines of their own: one between
        // sections is enough.
        std::string text = out.str();
        for (size_t at; (at = text.find("\n\n\n")) != std::string::npos;) text.erase(at, 1);
        while (text.ends_with("\n\n")) text.pop_back();
        return text;
    }

    std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override {
        std::string text = CLI::Formatter::make_subcommands(app, CLI::AppFormatMode::Normal);
        if (mode == CLI::AppFormatMode::All)
            for (const CLI::App* sub : app->get_subcommands({})) text += "\n" + CommandBlock(sub);
        return text;
    }

    std::string make_option_name(const CLI::Option* opt, bool positional) const override {
        if (positional)
            return opt->get_name(true, false) +
                   (opt->get_expected_max() >= CLI::detail::expected_max_vector_size ? "..." : "");
        std::vector<std::string> names;
        for (const std::string& s : opt->get_snames()) names.push_back("-" + s);
        for (const std::string& l : opt->get_lnames()) names.push_back("--" + l);
        return CLI::detail::join(names, ", ");
    }

    std::string make_option_usage(const CLI::Option* opt) const override {
        const std::string name = make_option_name(opt, true);
        return opt->get_required() ? name : "[" + name + "]";
    }

    std::string make_option_opts(const CLI::Option* opt) const override {
        if (opt->get_positional() && !opt->nonpositional()) return {};
        const std::string value = ValueName(*opt);
        return value.empty() ? value : " " + value;
    }

    std::string make_option_desc(const CLI::Option* opt) const override {
        std::string text = opt->get_description();
        if (!opt->get_default_str().empty()) text += " (default: " + opt->get_default_str() + ")";
        if (opt->get_required() && opt->nonpositional()) text += " (required)";
        std::vector<std::string> excluded;
        for (const CLI::Option* other : opt->get_excludes()) excluded.push_back(other->get_name());
        if (!excluded.empty()) text += " (not with " + CLI::detail::join(excluded, ", ") + ")";
        return text;
    }

  private:
    // A command's help as one block of --help-all: a heading, then the help
    // indented under it.
    std::string CommandBlock(const CLI::App* app) const {
        return "Command " + app->get_name() + ":\n" +
               Indented(make_help(app, {}, CLI::AppFormatMode::Normal), "  ");
    }
};

std::string ExitStatusFooter(std::initializer_list<ExitStatus> statuses) {
    std::string text = "Exit status:\n";
    for (const ExitStatus& s : statuses)
        text += "  " + std::to_string(s.code) + "  " + std::string(s.meaning) + "\n";
    return text;
}

// The command whose arguments were being read when parsing stopped.
const CLI::App* DeepestCommand(const CLI::App& app) {
    const CLI::App* current = &app;
    while (!current->get_subcommands().empty()) current = current->get_subcommands().front();
    return current;
}

// What PrefixErrorLines puts between the program and the terminal.
struct ErrorLinePrefix {
    std::string prefix;
    bool atLineStart = true;
    FILE* plain = nullptr;  // the stream stderr was before
};

ErrorLinePrefix& ErrorPrefixState() {
    static ErrorLinePrefix state;
    return state;
}

void WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += size_t(n);
    }
}

// Called by stdio, with the stream locked, for every flushed piece.
ssize_t WritePrefixed(void* cookie, const char* data, size_t size) {
    auto* state = static_cast<ErrorLinePrefix*>(cookie);
    std::string out;
    out.reserve(size + state->prefix.size());
    for (size_t i = 0; i < size; ++i) {
        if (state->atLineStart) out += state->prefix;
        out += data[i];
        state->atLineStart = data[i] == '\n';
    }
    WriteAll(STDERR_FILENO, out);
    return ssize_t(size);
}

}  // namespace

QString ProgramVersion() {
    const platform::FileVersion v = platform::ExecutableVersion();
    return QStringLiteral("%1.%2.%3.%4").arg(v.major).arg(v.minor).arg(v.release).arg(v.build);
}

std::string ValueName(const CLI::Option& option) {
    if (!option.get_option_text().empty()) return option.get_option_text();
    if (option.get_expected_max() == 0) return {};  // a flag
    const std::string type = option.get_type_name();
    return type.substr(0, type.find(':'));
}

const CLI::Validator& NonNegativeNumber() {
    static const CLI::Validator validator(
        [](std::string& text) -> std::string {
            double value = 0;
            if (CLI::detail::lexical_cast(text, value) && value >= 0) return {};
            return text + " is not a number of 0 or more";
        },
        "NONNEGATIVE");
    return validator;
}

std::unique_ptr<CLI::App> MakeCommandLine(const std::string& name, const std::string& description,
                                          std::initializer_list<ExitStatus> exitStatuses,
                                          bool withHelpAll) {
    auto app = std::make_unique<CLI::App>(description, name);
    app->formatter(std::make_shared<StyleFormatter>());
    app->set_help_flag("-h,--help", "Print this help and exit");
    // Commands are listed under this heading (they take it over from the parser).
    app->group("Commands");
    // Not CLI11's own --help-all, which every command would take over.
    if (withHelpAll)
        app->add_flag_callback(
            "--help-all", [] { throw CLI::CallForAllHelp(); },
            "Print the help of every command and exit");
    const std::string version = name + " " + ProgramVersion().toStdString();
    app->set_version_flag("--version", version, "Print the version and exit");
    // Hidden (no group): the build makes the installed completion script
    // with it. It is printed and ends the program as --version does.
    CLI::App* self = app.get();
    app->add_flag_callback(
           "--bash-completion",
           [self] { throw CLI::CallForVersion(BashCompletionScript(*self), kExitSuccess); },
           "Print the bash completion script and exit")
        ->group("");
    // A callback, unlike a footer text, is not handed down to the commands.
    std::string footer = ExitStatusFooter(exitStatuses);
    if (withHelpAll)
        footer = "Run '" + name + " COMMAND --help' for a command's options.\n\n" + footer;
    app->footer([footer] { return footer; });
    return app;
}

std::optional<int> ParseCommandLine(CLI::App& app, std::vector<std::string> args) {
    std::reverse(args.begin(), args.end());  // CLI11 takes the arguments last-first
    try {
        app.parse(args);
        return std::nullopt;
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return kExitSuccess;
    } catch (const CLI::CallForAllHelp&) {
        std::fputs(app.help("", CLI::AppFormatMode::All).c_str(), stdout);
        return kExitSuccess;
    } catch (const CLI::CallForVersion& e) {
        std::fputs(e.what(), stdout);
        if (!std::string_view(e.what()).ends_with('\n')) std::fputc('\n', stdout);
        return kExitSuccess;
    } catch (const CLI::ParseError& e) {
        const CLI::App* command = DeepestCommand(app);
        std::fprintf(stderr, "%s\n", e.what());
        WriteUnprefixedError(StyleFormatter().make_usage(command, FullName(command)) + "Try '" +
                             FullName(command) + " --help' for more information.\n");
        return kExitUsage;
    }
}

void PrefixErrorLines(const std::string& program) {
    ErrorLinePrefix& state = ErrorPrefixState();
    if (state.plain) return;
    state.prefix = program + ": ";
    cookie_io_functions_t io{};
    io.write = WritePrefixed;
    FILE* prefixed = fopencookie(&state, "w", io);
    if (!prefixed) return;
    setvbuf(prefixed, nullptr, _IOLBF, BUFSIZ);
    std::fflush(stderr);
    state.plain = stderr;
    stderr = prefixed;  // glibc's stderr is an ordinary variable for this purpose
}

void WriteUnprefixedError(const std::string& text) {
    std::fflush(stderr);
    ErrorLinePrefix& state = ErrorPrefixState();
    std::fputs(text.c_str(), state.plain ? state.plain : stderr);
    if (state.plain) std::fflush(state.plain);
}

}  // namespace fw
