// The checks of the four parameter boxes a value can be typed into (frame
// size, video bit rate, sample rate, audio bit rate): the value found when the
// user leaves a box, and every character typed into it.
//
// Each box kind has exactly one value check below; every limit of that kind
// (what the encoders accept, upper bounds) belongs in that one function, and
// the settings dialog calls nothing else to judge a value. The checks are
// pure: they say what to tell the user and what the box shows afterwards,
// the caller shows the message and changes the box.
#pragma once

#include <QChar>
#include <QString>

namespace fw {

struct TValueCheck {
    enum class Verdict {
        Accepted,   // the value stays
        Rejected,   // the user is told; the box falls back to its second row
        Corrected,  // the user is told; the box then shows `corrected`
    };
    Verdict verdict = Verdict::Accepted;
    QString caption;    // of the message box; empty for a plain message
    QString message;    // empty when accepted
    QString corrected;  // the box's new text (Corrected only)

    bool Accepted() const { return verdict == Verdict::Accepted; }
};

// What a check may weigh besides the text: the panel's other choices at that
// moment, as their boxes read, and the profile's file extension, which names
// the container. What the encoder and container take depends on them (DV's
// sound follows its picture size, MPEG audio's bit rates its sample rate).
struct TValueContext {
    QString videoEncoder;  // the encoder rows
    QString audioEncoder;
    QString fileExt;
    QString frameSize;  // the texts of the boxes
    QString frameRate;
    QString sampleRate;
};

// Each check also refuses a value of the right form that the chosen encoder
// or container does not take, with the bounds' message (ParameterBounds.h).
//
// "as source" in any letter case anywhere, or width "x" height as whole
// numbers, both even and above 0. Odd sizes and zero are corrected to the even
// size below them (at least 2); a negative side, a capital X or anything else
// is rejected.
TValueCheck CheckFrameSizeText(const QString& text, const TValueContext& context = {});
// A whole number of kbit/s above 0, or exactly "as source".
TValueCheck CheckVideoBitRateText(const QString& text, const TValueContext& context = {});
// A whole number of Hz above 0, or exactly "as source".
TValueCheck CheckSampleRateText(const QString& text, const TValueContext& context = {});
// A whole or decimal number of kbit/s above 0, or exactly "as source".
TValueCheck CheckAudioBitRateText(const QString& text, const TValueContext& context = {});

// What becomes of a character typed into a box, before the box sees it.
enum class TKeyVerdict {
    Pass,
    Drop,             // dropped with an error beep
    DropWithMessage,  // the user is told "Please enter numerical.", then dropped with a beep
};

inline constexpr QChar kBackspaceKey = u'\b';
QString NotNumericalMessage();

// The bit-rate and sample-rate boxes: backspace and the digits 0 to 9 pass.
TKeyVerdict FilterNumberKey(QChar key);
// The frame size box: anything into an empty box; otherwise backspace and
// digits, and an "x" only while the text holds no "x".
TKeyVerdict FilterFrameSizeKey(const QString& text, QChar key);

}  // namespace fw
