/*
 * Adds the per-file options to a CLI11 subcommand, then writes the parsed values into a row's
 * record. The fields start at -1 or empty to mean "not given", and ApplyTo overwrites only the
 * record fields whose option was present. The effect items are filled by TakeEffectOptions before
 * CLI11 parses, and ApplyTo passes them on only when effectsGiven says one was on the command
 * line.
 */
#include "cli/FileEdits.h"

#include "jobs/TaskRecord.h"

#include "settings/CommandLineStyle.h"

#include <CLI/CLI.hpp>
#include <QStringList>

#include <cmath>
#include <cstdlib>

namespace fw::cli {

// strtod must use up the whole text. end at the start means no number was read, and *end non-zero
// means trailing characters, so "12.5" passes while "12s", "nan" and "2e9" are refused.
CLI::Validator SecondsValidator() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            char* end = nullptr;
            const double v = std::strtod(text.c_str(), &end);
            if (end == text.c_str() || *end || !std::isfinite(v) || v < 0 || v > kMaxSeconds)
                return "a number of seconds from 0 to 1e9 is wanted, not '" + text + "'";
            return {};
        },
        "SECONDS");
}

void FileEdits::AddOptions(CLI::App* cmd, bool withOutputDir) {
    cmd->add_option("--profile", profile, "Format code of the profile (see the profiles command)")
        ->check(NonNegativeNumber())
        ->option_text("CODE")
        ->default_str("the \"FormatCode\" setting");
    if (withOutputDir)
        cmd->add_option("--output-dir", outputDir, "Output folder")
            ->option_text("DIR")
            ->default_str("the \"OutPutDir\" setting");
    cmd->add_option("--trim-start", trimStart, "Start of the part to convert, in seconds")
        ->check(SecondsValidator())
        ->option_text("SECONDS")
        ->default_str("the start");
    cmd->add_option("--trim-length", trimLength, "Length of the part to convert, in seconds")
        ->check(SecondsValidator())
        ->option_text("SECONDS")
        ->default_str("to the end");
    cmd->add_option("--crop", crop, "Crop margins in source pixels (even numbers are used)")
        ->option_text("TOP,LEFT,BOTTOM,RIGHT")
        ->default_str("0,0,0,0");
    cmd->add_option("--zoom", zoom, "How the picture fits the frame size")
        ->check(CLI::IsMember({"full", "lbox", "pan", "center"}))
        ->option_text("full|lbox|pan|center")
        ->default_str("the profile's \"paraZoom\" choice, else lbox");
}

bool FileEdits::ApplyTo(TlvFilesRecord& rec, QString* error) const {
    // Seconds become microseconds, rounded to nearest: 1.5 gives 1500000. The validator's 1e9
    // limit keeps the product near 1e15, well inside long long.
    if (trimStart >= 0) rec.TrimStart = std::llround(trimStart * 1e6);
    if (trimLength >= 0) rec.TrimLength = std::llround(trimLength * 1e6);
    if (!crop.empty()) {
        const QStringList parts = QString::fromStdString(crop).split(',');
        int values[4] = {0, 0, 0, 0};
        // Exactly four comma-separated parts are needed. The loop stops at the first part that is
        // not a number or is negative.
        bool ok = parts.size() == 4;
        for (int i = 0; ok && i < 4; ++i) {
            values[i] = parts[i].trimmed().toInt(&ok);
            ok = ok && values[i] >= 0;
        }
        if (!ok) {
            *error = "--crop wants four whole numbers of pixels, 0 or more: TOP,LEFT,BOTTOM,RIGHT";
            return false;
        }
        // The conversion crops by even margins.
        rec.CropTop = values[0] & ~1;
        rec.CropLeft = values[1] & ~1;
        rec.CropBottom = values[2] & ~1;
        rec.CropRight = values[3] & ~1;
    }
    // Without this check, a record's own effects survive a command line that gave none.
    if (effectsGiven) SetFrameEffects(rec, effects);
    return true;
}

}  // namespace fw::cli
