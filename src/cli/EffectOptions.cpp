/*
 * Pulls the picture adjustment and watermark options out of a raw argument list, in order, and
 * fills a TFrameEffects. It also registers the same options with CLI11 so they appear in help.
 * TakeEffectOptions scans the arguments and hands each known option to TParser. Any other argument
 * is kept for CLI11, and everything from "--" on is kept as it is. A --text or --image starts a
 * new watermark item, and the item options that follow change that item. The item is added to the
 * effects when the next item starts or at the end. The first error stops the scan and is reported
 * through the error string.
 */
#include "cli/EffectOptions.h"

#include "effects/ImageItem.h"
#include "effects/WaterMarkKinds.h"
#include "platform/FileNames.h"

#include <CLI/CLI.hpp>
#include <QFileInfo>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace fw::cli {

namespace {

using effects::TFrameEffects;
using effects::TWmRec;

// Inclusive bounds for a whole-number option.
struct TRange {
    qint64 lo, hi;
};

// Holds the item being built in item_ and writes finished items and adjustments into fx_. Every
// failing path leaves its message in *error_.
class TParser {
  public:
    TParser(TFrameEffects* fx, QString* error) : fx_(fx), error_(error) {}

    // Handles one option; value is filled on demand by the caller's taker.
    bool Option(const QString& name, const std::function<std::optional<QString>()>& value);
    bool Finish() { return FinishItem(); }

  private:
    bool Fail(const QString& text) {
        *error_ = text;
        return false;
    }
    // Parses a trimmed whole number and checks it against the inclusive range. For example,
    // "--opacity 300" fails with "--opacity: 300 is out of range 0..255". Every range used fits an
    // int, so the final cast keeps the value.
    std::optional<int> Int(const QString& opt, const QString& text, TRange r) {
        bool ok = false;
        const qint64 v = text.trimmed().toLongLong(&ok);
        if (!ok) {
            Fail(QStringLiteral("%1: \"%2\" is not a whole number").arg(opt, text));
            return std::nullopt;
        }
        if (v < r.lo || v > r.hi) {
            Fail(QStringLiteral("%1: %2 is out of range %3..%4")
                     .arg(opt)
                     .arg(v)
                     .arg(r.lo)
                     .arg(r.hi));
            return std::nullopt;
        }
        return int(v);
    }
    // Accepts exactly six hex digits, with an optional leading '#'. For example "#ff8000" gives
    // qRgb(255, 128, 0), while "fff" is rejected.
    std::optional<QRgb> Colour(const QString& opt, QString text) {
        if (text.startsWith('#')) text.remove(0, 1);
        bool ok = false;
        const uint v = text.toUInt(&ok, 16);
        if (!ok || text.size() != 6) {
            Fail(QStringLiteral("%1: \"%2\" is not a colour RRGGBB").arg(opt, text));
            return std::nullopt;
        }
        return qRgb(int(v >> 16) & 0xff, int(v >> 8) & 0xff, int(v) & 0xff);
    }
    // Returns the current item, or fails when no --text or --image came before. When textOnly is
    // set, a picture item is also refused.
    TWmRec* Item(const QString& opt, bool textOnly) {
        if (!item_) {
            Fail(QStringLiteral("%1 must follow --text or --image").arg(opt));
            return nullptr;
        }
        if (textOnly && item_->Kind != effects::kTextItem) {
            Fail(QStringLiteral("%1 applies to a --text item, not to a picture").arg(opt));
            return nullptr;
        }
        return &*item_;
    }
    // Measures a text item only when it is committed, so the measured box reflects every font
    // option given after --text. With no item open, it does nothing and succeeds.
    bool FinishItem() {
        if (!item_) return true;
        if (item_->Kind == effects::kTextItem) {
            // The box the editor would give the text: its measured size.
            const QSize size = effects::MeasureText(*item_);
            item_->TextWidth = size.width();
            item_->TextHeight = size.height();
        }
        fx_->WaterMarks << *item_;
        item_.reset();
        return true;
    }

    TFrameEffects* fx_;
    QString* error_;
    std::optional<TWmRec> item_;
};

// Positions may be any int, negative ones included.
const TRange kInt32{INT32_MIN, INT32_MAX};

bool TParser::Option(const QString& opt, const std::function<std::optional<QString>()>& take) {
    // The value is taken only when an option asks for it. A missing value produces the "needs a
    // value" error.
    auto value = [&]() -> std::optional<QString> {
        auto v = take();
        if (!v) Fail(QStringLiteral("%1 needs a value").arg(opt));
        return v;
    };
    auto intOption = [&](TRange r, int* out) {
        const auto v = value();
        if (!v) return false;
        const auto n = Int(opt, *v, r);
        if (!n) return false;
        *out = *n;
        return true;
    };
    if (opt == "--brightness") return intOption({0, 512}, &fx_->Brightness);
    if (opt == "--contrast") return intOption({-100, 100}, &fx_->Contrast);
    if (opt == "--saturation") return intOption({0, 512}, &fx_->Saturation);
    if (opt == "--exposure") return intOption({-255, 512}, &fx_->Exposure);
    if (opt == "--text") {
        const auto v = value();
        // The previous item is committed first, so each --text starts a fresh item.
        if (!v || !FinishItem()) return false;
        if (v->isEmpty()) return Fail("--text needs a non-empty text");
        item_.emplace();
        item_->Kind = effects::kTextItem;
        item_->Text = platform::DisplayFileName(*v);  // bytes that are not UTF-8 shown readably
        return true;
    }
    if (opt == "--image") {
        const auto v = value();
        if (!v || !FinishItem()) return false;
        // Stored as an absolute path, so the item does not depend on the working directory.
        const QString path = QFileInfo(*v).absoluteFilePath();
        // Only a regular file is opened: reading a pipe could wait for ever.
        const QSize size = effects::LoadItemPicture(path).size();
        if (size.isEmpty())
            return Fail(QStringLiteral("--image: \"%1\" cannot be read as a BMP picture")
                            .arg(platform::DisplayFileName(*v)));
        item_.emplace();
        item_->Kind = effects::kImageItem;
        item_->ImageFile = path;
        item_->ImageWidth = size.width();
        item_->ImageHeight = size.height();
        return true;
    }
    if (opt == "--pos") {
        // The item is checked before the value is taken, so a --pos with no item reports that it
        // must follow --text or --image.
        TWmRec* it = Item(opt, false);
        const auto v = it ? value() : std::nullopt;
        if (!v) return false;
        const QStringList xy = v->split(',');
        if (xy.size() != 2) return Fail(QStringLiteral("--pos: \"%1\" is not X,Y").arg(*v));
        const auto x = Int(opt, xy[0], kInt32);
        const auto y = x ? Int(opt, xy[1], kInt32) : std::nullopt;
        if (!y) return false;
        // KindRules gives member pointers for each kind, so text and picture items keep their
        // position and opacity in different fields of TWmRec.
        const effects::TWmKindRules& kind = effects::KindRules(it->Kind);
        it->*kind.Left = *x;
        it->*kind.Top = *y;
        return true;
    }
    if (opt == "--opacity") {
        TWmRec* it = Item(opt, false);
        int a = 0;
        if (!it || !intOption({0, 255}, &a)) return false;
        it->*effects::KindRules(it->Kind).Opacity = a;
        return true;
    }
    if (opt == "--seconds") {
        TWmRec* it = Item(opt, false);
        const auto v = it ? value() : std::nullopt;
        if (!v) return false;
        const QStringList range = v->split(',');
        if (range.size() != 2)
            return Fail(QStringLiteral("--seconds: \"%1\" is not FROM,TO").arg(*v));
        const auto from = Int(opt, range[0], {0, INT32_MAX});
        if (!from) return false;
        // "end" maps to kEndOfSource; for example "5,end" shows the item from second 5 to the end
        // of the source. A reversed pair such as "9,3" is rejected.
        std::optional<int> to = effects::kEndOfSource;
        if (range[1].trimmed() != "end") to = Int(opt, range[1], {0, INT32_MAX});
        if (!to) return false;
        if (*from > *to)
            return Fail(QStringLiteral("--seconds: the first second %1 is after the last %2")
                            .arg(*from)
                            .arg(*to));
        it->StartSecond = *from;
        it->EndSecond = *to;
        return true;
    }
    if (opt == "--font") {
        TWmRec* it = Item(opt, true);
        const auto v = it ? value() : std::nullopt;
        if (!v) return false;
        if (v->trimmed().isEmpty()) return Fail("--font needs a font face name");
        it->Font.Name = *v;
        return true;
    }
    if (opt == "--font-size") {
        TWmRec* it = Item(opt, true);
        return it && intOption({1, 1000}, &it->Font.Size);
    }
    // Style flags are OR-ed into Font.Style, so repeating one changes nothing.
    const std::pair<const char*, quint8> styles[] = {{"--bold", effects::kBold},
                                                     {"--italic", effects::kItalic},
                                                     {"--underline", effects::kUnderline},
                                                     {"--strikeout", effects::kStrikeOut}};
    for (const auto& [name, bit] : styles)
        if (opt == name) {
            TWmRec* it = Item(opt, true);
            if (!it) return false;
            it->Font.Style |= bit;
            return true;
        }
    if (opt == "--color" || opt == "--background") {
        TWmRec* it = Item(opt, true);
        const auto v = it ? value() : std::nullopt;
        const auto c = v ? Colour(opt, *v) : std::nullopt;
        if (!c) return false;
        if (opt == "--color") {
            it->Font.Color = *c;
        } else {
            // Setting a background colour also switches the background on. Without --background
            // the item keeps HasBackground as it was.
            it->BackColor = *c;
            it->HasBackground = true;
        }
        return true;
    }
    // Reached only by a name the table lists but no branch above handles.
    return Fail(QStringLiteral("unknown effect option %1").arg(opt));
}

// Every effect option once: its value name (none for a flag), what it does
// and its default, for the parser below, --help and the shell completion.
struct EffectOption {
    // The option as typed, matched exactly; prefixes are not accepted.
    const char* name;
    const char* value;  // nullptr: a flag
    const char* description;
    // Used here only as help text. The parser does not apply it.
    const char* defaultText;
    bool itemOption;  // applies to the watermark item before it
};

// Drives both the recognition in TakeEffectOptions and the CLI11 registration, so an option added
// here also needs a branch in TParser::Option.
constexpr EffectOption kEffectOptions[] = {
    {"--brightness", "N", "Brightness, 0 to 512", "255, unchanged", false},
    {"--contrast", "N", "Contrast, -100 to 100", "0, unchanged", false},
    {"--saturation", "N", "Saturation, 0 to 512", "255, unchanged", false},
    {"--exposure", "N", "Exposure, -255 to 512", "0, unchanged", false},
    {"--text", "TEXT", "Start a text item", nullptr, true},
    {"--image", "FILE.bmp", "Start a picture item (a BMP picture)", nullptr, true},
    {"--pos", "X,Y", "Top left corner of the item in source pixels", "0,0", true},
    {"--opacity", "A", "Opacity of the item, 0 to 255", "125", true},
    {"--seconds", "FROM,TO", "Seconds of the source the item shows in; TO may be 'end'", "0,end",
     true},
    {"--font", "FACE", "Font face of a text item", "DejaVu Sans", true},
    {"--font-size", "PT", "Font size of a text item in points", "26", true},
    {"--bold", nullptr, "Bold text", nullptr, true},
    {"--italic", nullptr, "Italic text", nullptr, true},
    {"--underline", nullptr, "Underlined text", nullptr, true},
    {"--strikeout", nullptr, "Struck-out text", nullptr, true},
    {"--color", "RRGGBB", "Colour of a text item", "0000FF", true},
    {"--background", "RRGGBB", "Background colour of a text item", "transparent", true},
};

// A linear search for an exact name match; it returns nullptr for an argument that is not an
// effect option.
const EffectOption* FindEffectOption(const QString& opt) {
    for (const EffectOption& o : kEffectOptions)
        if (opt == QLatin1String(o.name)) return &o;
    return nullptr;
}

}  // namespace

// Rewrites args to the unrecognised arguments only on success. After a failure, args is left as it
// was. When given is non-null, it reports whether any effect option appeared.
bool TakeEffectOptions(std::vector<std::string>& args, effects::TFrameEffects* fx, QString* error,
                       bool* given) {
    QString dummy;
    // A null error pointer is allowed; messages then go to a local string.
    if (!error) error = &dummy;
    TParser parser(fx, error);
    std::vector<std::string> rest;
    bool any = false;
    size_t i = 0;
    for (; i < args.size(); ++i) {
        // Kept as the system's bytes: a picture's name need not be UTF-8.
        const QString arg = platform::DecodeFileName(QByteArray::fromStdString(args[i]));
        // Scanning stops here and i is not advanced, so "--" and everything after it are copied
        // into rest below.
        if (arg == "--") break;
        const qsizetype eq = arg.indexOf('=');
        // "--opt=value" is split at the first '='. Because eq must be positive, an argument
        // starting with '=' is treated as a plain name.
        const QString opt = eq > 0 ? arg.left(eq) : arg;
        const EffectOption* known = FindEffectOption(opt);
        if (!known) {
            rest.push_back(args[i]);
            continue;
        }
        any = true;
        if (!known->value && eq > 0) {
            *error = QStringLiteral("%1 takes no value").arg(opt);
            return false;
        }
        // Takes the inline value, or else consumes the next argument as is, even one that starts
        // with "--". So "--text --bold" makes a text item reading "--bold".
        auto take = [&]() -> std::optional<QString> {
            if (eq > 0) return arg.mid(eq + 1);
            if (i + 1 >= args.size()) return std::nullopt;
            return platform::DecodeFileName(QByteArray::fromStdString(args[++i]));
        };
        if (!parser.Option(opt, take)) return false;
    }
    for (; i < args.size(); ++i) rest.push_back(args[i]);
    // Commits the last open item.
    if (!parser.Finish()) return false;
    args = std::move(rest);
    if (given) *given = any;
    return true;
}

// Registers each option with CLI11 using an empty callback, so CLI11 lists it in --help under one
// of two groups without storing its value.
void AddEffectOptions(CLI::App* cmd) {
    const std::string adjustments = "Picture adjustments";
    const std::string items =
        "Watermark items (--text or --image starts one; the options after it apply to it)";
    for (const EffectOption& o : kEffectOptions) {
        const std::string description = o.description;
        CLI::Option* option = o.value ? cmd->add_option(o.name, CLI::callback_t{}, description)
                                      : cmd->add_flag(o.name, description);
        if (o.value) option->option_text(o.value);
        if (o.defaultText) option->default_str(o.defaultText);
        option->group(o.itemOption ? items : adjustments);
    }
}

}  // namespace fw::cli
