#include "effects/FrameHook.h"

#include "effects/Adjustments.h"
#include "effects/ImageItem.h"
#include "effects/WaterMarkKinds.h"
#include "engine/FieldTable.h"
#include "platform/FileNames.h"

#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>
#include <iterator>
#include <limits>

namespace fw::effects {

bool HookSwitchedOn(const TFrameEffects& fx) {
    if (ColorPassRuns(fx.Brightness, fx.Contrast, fx.Saturation)) return true;
    if (ExposurePassRuns(fx.Exposure)) return true;
    // Items with nothing to draw (a blank text) are skipped, not the end of the list.
    return std::any_of(fx.WaterMarks.begin(), fx.WaterMarks.end(), HasContent);
}

bool ItemPicturesLoad(const TFrameEffects& fx, QString* error) {
    for (const TWmRec& item : fx.WaterMarks) {
        const TWmKindRules& kind = KindRules(item.Kind);
        if (HasContent(item) && kind.DrawsPicture &&
            LoadItemPicture(item.*kind.Content, error).isNull())
            return false;
    }
    return true;
}

int64_t SourceTimeOf(int64_t frameTime, int64_t clockZeroInSource) {
    int64_t t = 0;
    if (!__builtin_add_overflow(frameTime, clockZeroInSource, &t)) return t;
    return clockZeroInSource > 0 ? std::numeric_limits<int64_t>::max()
                                 : std::numeric_limits<int64_t>::min();
}

bool ItemVisibleAt(const TWmRec& item, int64_t second) {
    return second >= item.StartSecond && second <= item.EndSecond && HasContent(item);
}

namespace {

const engine::TFieldTable<TFrameEffects>& EffectFields() {
    using E = TFrameEffects;
    static const engine::TFieldTable<E> fields = {
        engine::Field("Brightness", &E::Brightness),
        engine::Field("Contrast", &E::Contrast),
        engine::Field("Saturation", &E::Saturation),
        engine::Field("Exposure", &E::Exposure),
    };
    return fields;
}

}  // namespace

QString DescribeEffects(const TFrameEffects& fx) {
    QStringList lines = EffectFields().Changed(fx, {}, {}, true);
    for (int i = 0; i < fx.WaterMarks.size(); ++i)
        lines << DescribeItem(fx.WaterMarks[i], QStringLiteral("WaterMarks[%1].").arg(i));
    return lines.isEmpty() ? QString() : lines.join('\n') + '\n';
}

TFrameHookProcessor::TFrameHookProcessor(int bands) : workers_(bands) {}

const TAdjustPlan& TFrameHookProcessor::Plan(const TFrameEffects& fx) {
    const int values[4] = {fx.Brightness, fx.Contrast, fx.Saturation, fx.Exposure};
    if (!std::equal(std::begin(values), std::end(values), std::begin(planValues_))) {
        plan_ = TAdjustPlan::ForConversion(fx.Brightness, fx.Contrast, fx.Saturation, fx.Exposure);
        std::copy(std::begin(values), std::end(values), std::begin(planValues_));
    }
    return plan_;
}

QImage TFrameHookProcessor::Picture(const QString& path, QString* error) {
    qint64 size = 0, modified = 0;
    if (!platform::RegularFileStamp(path, &size, &modified)) {
        *error = QStringLiteral("Cannot open the picture file \"%1\"").arg(path);
        return {};
    }
    auto it = pictures_.find(path);
    if (it != pictures_.end() && it->Size == size && it->ModifiedNs == modified) {
        it->UsedNow = true;
        return it->Image;
    }
    const QImage image = LoadItemPicture(path, error);
    if (image.isNull()) {
        if (it != pictures_.end()) pictures_.erase(it);
        return {};
    }
    TPicture& entry = pictures_[path];
    entry.Size = size;
    entry.ModifiedNs = modified;
    entry.Image = image;
    entry.UsedNow = true;
    return entry.Image;
}

// Two kinds of box look the same on every frame while the item stays, so
// they are kept between frames: a picture stretched in the editor (scaled
// to its saved box) and a text over its own background. Everything else is
// drawn as its kind draws it.
void TFrameHookProcessor::DrawItem(QImage& frame, const TWmRec& item, const QImage& picture,
                                   int index) {
    if (item.Kind == kImageItem && DrawnPictureSize(item, picture) != picture.size()) {
        const QRect visible = DrawnPictureBox(item, picture) & frame.rect();
        if (visible.isEmpty()) return;
        TStretched& kept = stretched_[index];
        if (kept.Part.isNull() || kept.Visible != visible || kept.Picture != picture.cacheKey() ||
            !(kept.Item == item)) {
            kept.Item = item;
            kept.Visible = visible;
            kept.Picture = picture.cacheKey();
            kept.Part = StretchedPicturePart(item, picture, visible);
        }
        BlendBitmap(frame, kept.Part, visible.x(), visible.y(), item.ImageOpacity);
        return;
    }
    if (item.Kind == kTextItem && item.HasBackground) {
        const QRect visible = VisibleTextBox(frame, item);
        if (visible.isEmpty()) return;
        TTextBox& kept = textBoxes_[index];
        if (kept.Box.isNull() || kept.Visible != visible || !(kept.Item == item)) {
            kept.Item = item;
            kept.Visible = visible;
            kept.Box = RenderTextBox(frame, item, visible);
        }
        BlendBitmap(frame, kept.Box, visible.x(), visible.y(), item.TextOpacity);
        return;
    }
    KindRules(item.Kind).Draw(frame, item, picture);
}

const TItemSprite& TFrameHookProcessor::Sprite(const TWmRec& item, const QImage& picture,
                                               const TFrameMapping& map) {
    const qint64 key = picture.isNull() ? 0 : picture.cacheKey();
    for (TKeptSprite& kept : sprites_)
        if (kept.Picture == key && kept.Map == map && kept.Item == item) {
            kept.UsedNow = true;
            return kept.Sprite;
        }
    sprites_.push_back({item, map, key, MakeItemSprite(item, picture, map), true});
    return sprites_.back().Sprite;
}

bool TFrameHookProcessor::Process(QImage& frame, int64_t sourceTimeMicros, const TFrameEffects& fx,
                                  QString* error, QRect* changed, const TRowAccess* rows,
                                  const QRect& shows) {
    std::lock_guard lock(mutex_);
    if (changed) *changed = QRect();
    const int64_t second = FrameSecond(sourceTimeMicros);
    const TFrameMapping map{shows, frame.size()};
    const bool scaled = map.Moves();
    // Sprites no frame of the last one used go once there are many: with
    // several tasks in turn, each keeps its own.
    constexpr size_t kKeptSprites = 32;
    if (sprites_.size() > kKeptSprites)
        std::erase_if(sprites_, [](const TKeptSprite& k) { return !k.UsedNow; });
    for (TKeptSprite& kept : sprites_) kept.UsedNow = false;

    // Every picture this frame needs is loaded before the frame is touched, so
    // a picture that fails leaves the frame exactly as it came in.
    for (auto& p : pictures_) p.UsedNow = false;
    // Shared copies, not pointers: the cache may move its entries.
    QVarLengthArray<QImage, 8> pictures;
    // Each visible item's box in the frame; empty for items not drawn.
    QVarLengthArray<QRect, 8> boxes;
    // On a scaled frame, each visible item's sprite (null for the others).
    QVarLengthArray<const TItemSprite*, 8> sprites;
    for (const TWmRec& item : fx.WaterMarks) {
        QImage picture;
        QRect box;
        if (ItemVisibleAt(item, second)) {
            const TWmKindRules& kind = KindRules(item.Kind);
            if (kind.DrawsPicture) {
                QString why;
                picture = Picture(item.*kind.Content, &why);
                if (picture.isNull()) {
                    if (error) *error = why;
                    return false;
                }
            }
            box = kind.Box(item, picture);
        }
        pictures.append(picture);
        boxes.append(box & frame.rect());
        sprites.append(nullptr);
    }
    // Sprites once every picture is there (a failed picture draws nothing).
    // Pointers into the kept list stay valid: it grows only here.
    if (scaled) {
        sprites_.reserve(sprites_.size() + size_t(fx.WaterMarks.size()));
        for (int i = 0; i < fx.WaterMarks.size(); ++i) {
            if (!ItemVisibleAt(fx.WaterMarks[i], second)) continue;
            sprites[i] = &Sprite(fx.WaterMarks[i], pictures[i], map);
            boxes[i] = sprites[i]->Box & frame.rect();
        }
    }
    // Pictures of items that are no longer shown are dropped once the cache grows.
    if (pictures_.size() > 8) pictures_.removeIf([](const auto& p) { return !p.value().UsedNow; });
    if (textBoxes_.size() > fx.WaterMarks.size()) textBoxes_.clear();
    if (stretched_.size() > fx.WaterMarks.size()) stretched_.clear();

    const TAdjustPlan& plan = Plan(fx);
    QRect drawn = plan.Changes() ? frame.rect() : QRect();
    for (const QRect& box : boxes) drawn |= box;
    if (changed) *changed = drawn & frame.rect();
    auto drawItemsIn = [&](int y0, int y1) {
        for (int i = 0; i < fx.WaterMarks.size(); ++i)
            if (!boxes[i].isEmpty() && boxes[i].top() < y1 && boxes[i].bottom() >= y0) {
                if (sprites[i])
                    BlendSprite(frame, *sprites[i]);
                else
                    DrawItem(frame, fx.WaterMarks[i], pictures[i], i);
            }
    };
    const int h = frame.height();
    if (!rows) {
        plan.Apply(frame, &workers_);
        drawItemsIn(0, h);
        return true;
    }

    // Band by band. A band ends on a whole step of rows and never inside an
    // item's box, so every item is drawn whole, after the adjustments of all
    // its rows, and overlapping items share a band.
    const int step = std::max(1, rows->Step);
    auto roundUp = [&](int y) { return std::min(h, (y + step - 1) / step * step); };
    auto bandEnd = [&](int from, int wanted) {
        int end = roundUp(wanted);
        for (bool moved = true; moved;) {
            moved = false;
            for (const QRect& box : boxes)
                if (!box.isEmpty() && box.top() < end && box.bottom() + 1 > end) {
                    end = roundUp(box.bottom() + 1);
                    moved = true;
                }
        }
        return std::max(end, std::min(h, from + 1));
    };
    uchar* bits = frame.bits();
    const qsizetype stride = frame.bytesPerLine();
    auto band = [&](int y0, int y1) {
        rows->Fill(y0, y1);
        plan.ApplyRows(bits, stride, frame.width(), y0, y1);
        drawItemsIn(y0, y1);
        rows->Return(y0, y1);
    };
    if (plan.Changes()) {
        for (int y = 0; y < h;) {
            const int end = bandEnd(y, y + kBandRows);
            band(y, end);
            y = end;
        }
        return true;
    }
    // Only the items' rows, from the top down.
    for (int y = 0; y < h;) {
        int top = h;
        for (const QRect& box : boxes)
            if (!box.isEmpty() && box.bottom() >= y) top = std::min(top, std::max(y, box.top()));
        if (top >= h) break;
        const int from = top / step * step;
        const int end = bandEnd(from, top + 1);
        band(from, end);
        y = end;
    }
    return true;
}

}  // namespace fw::effects
