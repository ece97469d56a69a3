// The command line's picture and watermark options against argument lists cut
// from the input (at NUL bytes). Beyond what the sanitizers catch, it checks
// that an accepted list leaves no effect option behind for the rest of the
// parser, that every value landed within its documented range, and that the
// items it made can be drawn into a frame.
#include "cli/EffectOptions.h"
#include "effects/FrameHook.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool IsEffectOption(const std::string& arg) {
    static const char* const kNames[] = {
        "--brightness", "--contrast",  "--saturation", "--exposure", "--text",      "--image",
        "--pos",        "--opacity",   "--seconds",    "--font",     "--font-size", "--bold",
        "--italic",     "--underline", "--strikeout",  "--color",    "--background"};
    const std::string name = arg.substr(0, arg.find('='));
    for (const char* n : kNames)
        if (name == n) return true;
    return false;
}

bool Within(int v, int lo, int hi) {
    return v >= lo && v <= hi;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Text items are measured with Qt's font engine, which wants a GUI
    // application; the offscreen platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += char(data[i]);
        }
    }
    args.push_back(current);
    if (args.size() > 64) return 0;

    fw::effects::TFrameEffects fx;
    QString error;
    bool given = false;
    std::vector<std::string> rest = args;
    if (!fw::cli::TakeEffectOptions(rest, &fx, &error, &given)) {
        if (error.isEmpty()) std::abort();  // a refusal always says why
        return 0;
    }
    for (const std::string& arg : rest) {
        if (arg == "--") break;
        if (IsEffectOption(arg)) std::abort();
    }
    if (!Within(fx.Brightness, 0, 512) || !Within(fx.Contrast, -100, 100) ||
        !Within(fx.Saturation, 0, 512) || !Within(fx.Exposure, -255, 512))
        std::abort();
    for (const fw::effects::TWmRec& item : fx.WaterMarks) {
        if (!Within(item.TextOpacity, 0, 255) || !Within(item.ImageOpacity, 0, 255) ||
            !Within(item.Font.Size, 1, 1000) || item.StartSecond < 0 ||
            item.StartSecond > item.EndSecond)
            std::abort();
    }
    QImage frame(64, 48, QImage::Format_BGR888);
    frame.fill(Qt::gray);
    fw::effects::TFrameHookProcessor hook;
    (void)hook.Process(frame, 0, fx, &error);
    return 0;
}
