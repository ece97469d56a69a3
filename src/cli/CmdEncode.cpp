// framewright-cli encode INPUT OUTPUT [--in FIELD=VALUE]... [--out FIELD=VALUE]...
// One encoder task with the named record fields. Ctrl+C, SIGTERM and a closed
// terminal cancel cleanly: the engine removes its partial output.
#include "cli/CliCommands.h"
#include "cli/ConsoleText.h"
#include "cli/StopSignals.h"

#include "engine/Encoder.h"
#include "engine/EngineLoader.h"
#include "engine/RecordFields.h"
#include "jobs/OutputBounds.h"

#include <CLI/CLI.hpp>
#include <QElapsedTimer>
#include <QEventLoop>

#include <unistd.h>
#include <cstdio>

namespace fw::cli {
namespace {

// Parsed command line of the encode subcommand; CLI11 fills it before RunEncode reads it. The two
// hook flags cannot both be set, because the option registration makes each exclude the other.
struct EncodeArgs {
    std::string input;
    std::string output;
    std::vector<std::string> in;
    std::vector<std::string> out;
    bool verbose = false;
    bool emptyHook = false;
    bool wholeFrameHook = false;
};

// Formats a time in microseconds as HH:MM:SS.cc, with hundredths truncated and negative times
// shown as zero. For example 3723450000 gives s = 3723, so the result is 01:02:03.45.
QString Clock(int64_t micros) {
    if (micros < 0) micros = 0;
    const int64_t s = micros / 1000000;
    return QString::asprintf("%02lld:%02lld:%02lld.%02lld", static_cast<long long>(s / 3600),
                             static_cast<long long>((s / 60) % 60), static_cast<long long>(s % 60),
                             static_cast<long long>((micros % 1000000) / 10000));
}

// Sizes under 1 MiB are shown as whole kB, rounded down, so 2047 bytes gives "1 kB". Larger sizes
// are shown as MB with one decimal, so 1572864 bytes gives "1.5 MB".
QString Size(int64_t bytes) {
    if (bytes < 1024 * 1024)
        return QString::asprintf("%lld kB", static_cast<long long>(bytes / 1024));
    return QString::asprintf("%.1f MB", double(bytes) / (1024.0 * 1024.0));
}

// Applies each FIELD=VALUE item to one record: the output record when output is true, otherwise
// the input record. The other record is left untouched. Parsing stops at the first bad item, after
// printing the error and the list of known field names.
bool ParseFields(const std::vector<std::string>& items, bool output, engine::TInputOptions& in,
                 engine::TOutputOptions& out) {
    for (const std::string& item : items) {
        const QString text = QString::fromStdString(item);
        const int eq = text.indexOf('=');
        // An eq of -1 means there is no '=', and 0 means the name is empty; both are rejected. An
        // empty value after '=' is passed on to the field setter.
        if (eq <= 0) {
            std::fprintf(stderr, "expected FIELD=VALUE, got '%s'\n", item.c_str());
            return false;
        }
        QString error;
        const QString name = text.left(eq), value = text.mid(eq + 1);
        const bool ok = output ? engine::SetOutputField(out, name, value, &error)
                               : engine::SetInputField(in, name, value, &error);
        if (!ok) {
            std::fprintf(stderr, "%s %s\n", output ? "--out:" : "--in:", qPrintable(error));
            std::fprintf(
                stderr, "known fields: %s\n",
                qPrintable(
                    (output ? engine::OutputFieldNames() : engine::InputFieldNames()).join(", ")));
            return false;
        }
    }
    return true;
}

int RunEncode(const EncodeArgs& args) {
    engine::TInputOptions in;
    engine::TOutputOptions out;
    // Exit code 2 marks a usage error and 1 a runtime failure, so input and output fields are
    // checked before any engine library is loaded.
    if (!ParseFields(args.in, false, in, out) || !ParseFields(args.out, true, in, out)) return 2;
    // The output's name chooses its container, and so what its encoders must take.
    out.FileName = QString::fromStdString(args.output);
    // The bounds check runs after FileName is set, since the container it implies decides what the
    // chosen encoders must accept.
    if (const QString error = CheckOutputBounds(out); !error.isEmpty()) {
        std::fprintf(stderr, "--out: %s\n", qPrintable(error));
        return 2;
    }
    if (!engine::LoadEngineLibraries({})) {
        std::fprintf(stderr, "%s\n", qPrintable(engine::EngineLoadError()));
        return 1;
    }
    // Names as the system gave them: they need not be UTF-8.
    const QString input = platform::DecodeFileName(QByteArray::fromStdString(args.input));
    const QString output = platform::DecodeFileName(QByteArray::fromStdString(args.output));

    engine::TFFmpegEncoder encoder;
    // A negative index means the engine refused the input; its last error explains why.
    const int task = encoder.AddTask(input, in);
    if (task < 0) {
        std::fprintf(stderr, "%s\n", Shown(encoder.LastError()).constData());
        return 1;
    }
    encoder.SetOutputFile(task, output, out);

    // The progress line is drawn only on a terminal. Piped output gets just the final status line.
    const bool tty = isatty(STDOUT_FILENO) == 1;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    engine::TTerminateInfo result;
    bool cancelled = false;
    bool progressShown = false;
    // Speed is media seconds per wall second. If 10 s of media is done after 5 s of wall time,
    // speed is 2.00x. With TotalTime 60 s, remaining is (60 − 10) / 2 = 25 s, shown as
    // 00:00:25.00.
    encoder.OnProgress = [&](const engine::TProgressInfo& p) {
        if (!tty) return;
        const double wall = double(clock.elapsed()) / 1000.0;
        const double speed = wall > 0 ? double(p.CurrentTime) / 1e6 / wall : 0.0;
        QString pct = "  ?%", remaining = "--:--:--";
        if (p.TotalTime > 0) {
            // The percentage is capped at 100, so a current time past the total never shows more
            // than 100%.
            pct = QString::asprintf("%3lld%%", static_cast<long long>(std::min<int64_t>(
                                                   100, p.CurrentTime * 100 / p.TotalTime)));
            if (speed > 0) remaining = Clock(int64_t(double(p.TotalTime - p.CurrentTime) / speed));
        }
        // The leading '\r' rewrites the same line. The trailing spaces blank out whatever a longer
        // earlier line left behind.
        std::printf("\r%s  time %s  size %s  speed %.2fx  remaining %s   ", qPrintable(pct),
                    qPrintable(Clock(p.CurrentTime)), qPrintable(Size(p.OutputSize)), speed,
                    qPrintable(remaining));
        std::fflush(stdout);
        // Tells the code after the loop to end the progress line with a newline.
        progressShown = true;
    };
    // Keeps the report for this task. A TaskIndex of -1 ends the event loop, and that is the only
    // place the loop is quit.
    encoder.OnTerminate = [&](const engine::TTerminateInfo& t) {
        if (t.TaskIndex == task) result = t;
        if (t.TaskIndex == -1) loop.quit();
    };
    // The output record was handed to the encoder before VideoHook was set, so it is handed over
    // again with the flag on.
    if (args.emptyHook || args.wholeFrameHook) {
        out.VideoHook = true;
        encoder.SetOutputFile(task, output, out);
        if (args.emptyHook)
            // Draws nothing, and says so, as the effects handler does on the
            // frames it leaves alone.
            encoder.OnCustomHook = [](engine::THookInfo& info) { info.ChangedRect = QRect(); };
        else
            // Leaves the whole picture marked as drawn: every frame goes back
            // through the colour conversion, as with full-frame adjustments.
            encoder.OnCustomHook = [](engine::THookInfo&) {};
    }
    if (args.verbose)
        encoder.OnLog = [](const QString& m) {
            std::fprintf(stderr, "%s\n", Shown(m).constData());
        };

    // A stop signal marks the run as cancelled and asks the engine to stop. The loop then ends
    // through OnTerminate like any other end.
    StopSignals stopSignals([&] {
        cancelled = true;
        encoder.StopTasks(false);
    });
    // Every callback is assigned before the task starts, so no report can arrive unhandled.
    encoder.StartTask(1);
    loop.exec();
    // Called again once the loop has returned, this time with true.
    encoder.StopTasks(true);
    if (progressShown) std::printf("\n");

    // When neither Finished nor Failed is set, the run ended without a result. The message then
    // tells a signal-driven cancel apart from any other stop.
    if (result.Finished) {
        std::printf("Finished: %s\n", Shown(output).constData());
        return 0;
    }
    if (result.Failed) {
        std::fprintf(stderr, "Failed: %s\n", Shown(result.ErrorText).constData());
        return 1;
    }
    std::fprintf(stderr, "%s\n", cancelled ? "Cancelled." : "Stopped.");
    return 1;
}

}  // namespace

void RegisterEncodeCommand(CLI::App& app, int* exitCode) {
    // The arguments live in shared storage owned by the callback. CLI11 writes into them while
    // parsing, after this function has returned.
    auto args = std::make_shared<EncodeArgs>();
    auto* cmd =
        app.add_subcommand("encode", "Convert one file with option record fields given directly");
    cmd->add_option("INPUT", args->input, "The source file")->required();
    cmd->add_option("OUTPUT", args->output, "The file to write (never overwritten)")->required();
    // With expected(1) and take_all(), each --in takes one value and every occurrence is kept in
    // order, rather than only the last.
    cmd->add_option("--in", args->in,
                    "Set a field of the input record, e.g. StartTime=2000000 (repeatable)")
        ->expected(1)
        ->take_all()
        ->option_text("FIELD=VALUE");
    cmd->add_option("--out", args->out,
                    "Set a field of the output record, e.g. VideoCodec=mpeg4 or "
                    "FrameSize=320x240 (repeatable)")
        ->expected(1)
        ->take_all()
        ->option_text("FIELD=VALUE");
    cmd->add_flag("-v,--verbose", args->verbose, "Print the engine's messages on standard error");
    cmd->add_flag("--empty-hook", args->emptyHook,
                  "Hand every frame to a per-frame hook that draws nothing (measures the hook's "
                  "cost)");
    cmd->add_flag("--whole-frame-hook", args->wholeFrameHook,
                  "Like --empty-hook, but the hook leaves the whole picture marked as drawn, so "
                  "every frame is converted back")
        ->excludes("--empty-hook");
    // Runs only when the encode subcommand was given and parsed; the result becomes the program's
    // exit code.
    cmd->callback([args, exitCode] { *exitCode = RunEncode(*args); });
}

}  // namespace fw::cli
