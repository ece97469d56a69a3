// The conversion's per-frame handler: the task's picture adjustments, then its
// watermark items, drawn into each decoded frame.
#pragma once

#include "effects/Adjustments.h"
#include "effects/ItemSprite.h"
#include "effects/WaterMark.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace fw::effects {

// What the per-frame handler needs of a task.
struct TFrameEffects {
    int Brightness = 255, Contrast = 0, Saturation = 255, Exposure = 0;
    QList<TWmRec> WaterMarks;  // drawing order: later items over earlier ones

    bool operator==(const TFrameEffects&) const = default;
};

// Whether the encoder calls the handler for a task at all: an off-neutral
// adjustment, or any item with something to draw (a text, a picture file or
// whatever else its kind shows). An item with nothing to draw, such as a
// blank text, is skipped; the items after it are drawn all the same.
bool HookSwitchedOn(const TFrameEffects& fx);

// Whether every picture file the items draw can be loaded; otherwise false
// with the reason, which names the first file that cannot. A run asks before
// it starts a task: a task would otherwise convert without the picture.
bool ItemPicturesLoad(const TFrameEffects& fx, QString* error);

// "Field=value" lines, one per field that differs from a new task's value, e.g.
// "Brightness=300", "WaterMarks[0].Text=Hello". Colours as RRGGBB, flags 1/0.
QString DescribeEffects(const TFrameEffects& fx);

// Item seconds are seconds of the source, counted from the file's own start.
// A frame time read on another clock is moved onto that one by where the
// clock's zero lies in the source: the trim start for a conversion's frames
// (their times count from the start of the output), minus the file's start
// time for a player's stream times, 0 for times that already count from the
// file's start (a snapshot's). Microseconds; saturates instead of wrapping.
int64_t SourceTimeOf(int64_t frameTime, int64_t clockZeroInSource);

// The whole-second of a source time: truncated toward zero, so -0.5 s is second 0.
inline int64_t FrameSecond(int64_t sourceTimeMicros) {
    return sourceTimeMicros / 1000000;
}
// Whether an item is drawn at a frame of that second (both bounds inclusive)
// and has something to draw.
bool ItemVisibleAt(const TWmRec& item, int64_t second);

// How the handler reaches the rows of a frame that is converted band by band
// (the encoder's band mode, seen from here): Fill converts rows [y0, y1) of
// the source into the picture, Return hands them back; bands start on
// multiples of Step rows. Rows never returned are taken as unchanged.
struct TRowAccess {
    int Step = 1;
    std::function<void(int, int)> Fill;
    std::function<void(int, int)> Return;
};

// The per-frame handler. One serves every task of a conversion run (the
// frames of all of them, one frame at a time: calls are serialised by a lock,
// so it may be called from several threads). Between frames it keeps loaded
// pictures (by path, file size and modification time), the adjustment tables
// of the last values, text boxes drawn over their own background, and a few
// worker threads that take bands of each large whole frame; the picture drawn
// is the same as without any of them.
class TFrameHookProcessor {
  public:
    // bands: how many bands the adjustments of a large whole frame are split
    // into (0: one per processor core, up to four; 1: all on the calling thread).
    explicit TFrameHookProcessor(int bands = 0);

    // Applies the adjustments, then every item visible at this source time's
    // second in array order. When a visible picture cannot be loaded it
    // returns false with the reason and leaves the frame exactly as it came
    // in; the next call tries the file again. *changed (when given) receives
    // the part of the frame that may have been drawn into; no pixel outside it
    // changes.
    //
    // With `rows`, the frame comes in unfilled and is worked band by band:
    // each band is filled, adjusted, drawn into and returned while it is in
    // the cache (a band holds every item that crosses it whole, so items
    // still overlap in array order); without adjustments only the items'
    // rows are filled and returned. Nothing is filled when it returns false.
    //
    // `shows` is the part of the source picture the frame holds, stretched
    // to the frame's size (a frame scaled down before the handler); the
    // adjustments work on the frame as it is and the items are placed and
    // sized in proportion, each drawn once at the source's scale, scaled and
    // kept (see ItemSprite.h). Empty: the frame is the source picture.
    bool Process(QImage& frame, int64_t sourceTimeMicros, const TFrameEffects& fx, QString* error,
                 QRect* changed = nullptr, const TRowAccess* rows = nullptr,
                 const QRect& shows = QRect());

    // Rows per band in band mode (before widening to whole items).
    static constexpr int kBandRows = 32;

  private:
    struct TPicture {
        qint64 Size = -1;
        qint64 ModifiedNs = -1;
        QImage Image;  // Format_BGR888
        bool UsedNow = false;
    };
    struct TTextBox {
        TWmRec Item;
        QRect Visible;
        QImage Box;  // Format_BGR888
    };
    struct TStretched {
        TWmRec Item;
        QRect Visible;
        qint64 Picture = 0;  // cache key of the picture it was scaled from
        QImage Part;         // Format_BGR888
    };
    struct TKeptSprite {
        TWmRec Item;
        TFrameMapping Map;
        qint64 Picture = 0;  // cache key of the picture it was drawn from
        TItemSprite Sprite;
        bool UsedNow = false;
    };
    QImage Picture(const QString& path, QString* error);  // null on failure
    // The kept sprite of an item for frames of `map`, made when missing.
    const TItemSprite& Sprite(const TWmRec& item, const QImage& picture, const TFrameMapping& map);
    const TAdjustPlan& Plan(const TFrameEffects& fx);
    void DrawItem(QImage& frame, const TWmRec& item, const QImage& picture, int index);

    std::mutex mutex_;
    QHash<QString, TPicture> pictures_;
    QHash<int, TTextBox> textBoxes_;    // by item index, for boxes with a background
    QHash<int, TStretched> stretched_;  // by item index, for stretched pictures
    // Sprites for scaled frames, of every task the processor serves.
    std::vector<TKeptSprite> sprites_;
    int planValues_[4] = {kNeutralBrightness, kNeutralContrast, kNeutralSaturation,
                          kNeutralExposure};
    TAdjustPlan plan_;  // for planValues_; neutral values change nothing
    TBandWorkers workers_;
};

}  // namespace fw::effects
