// The preview transport's widget side: a window's play, pause, stop and
// capture buttons and its position bar shown as the transport's state has
// them, the bar made ready for a file and brought back to its start, and a
// window's handlers bound to its player's events. Interface thread only.
#pragma once

#include "widgets/PreviewTransport.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>

class QAbstractButton;
class QObject;
class QToolButton;
class QWidget;

namespace fw {

class TTrackBar;

// The controls a window has (a missing one is left out).
struct TTransportControls {
    QAbstractButton* Play = nullptr;
    QAbstractButton* Pause = nullptr;
    QAbstractButton* Stop = nullptr;
    QAbstractButton* Capture = nullptr;
    TTrackBar* Bar = nullptr;

    void Show(const TTransportButtons& buttons) const;
};

// A small picture button of a player ("play", "pause" ...), 16-pixel icon.
QToolButton* MakePlayerButton(const char* name, const QString& tip, const QString& icon,
                              const QRect& geometry, QWidget* parent);

// The bar made ready for a file: one place per pixel of its width, nothing
// marked, the thumb shown only when the file has a duration, at the start.
void PrepareBar(TTrackBar* bar, int64_t duration);
// The bar back at the start with nothing marked.
void RewindBar(TTrackBar* bar);
// The time of the bar's thumb in a file of `duration` microseconds.
int64_t BarTime(const TTrackBar* bar, int64_t duration);
// The user's moves of the bar seek (`seek` seeks to the thumb's place):
// letting go of the left button over the bar, and every key or wheel step.
// `context` owns the connections.
void BindSeekingBar(TTrackBar* bar, QObject* context, std::function<void()> seek);
// The thumb to the playing position `pts` of a file of `duration`, unless the
// user holds it. Positions of places a seek has left never arrive, so after a
// seek the thumb goes to where the picture really is.
void FollowPosition(TTrackBar* bar, int64_t pts, int64_t duration);

// A window's handlers of its player's events. FileOpen runs inside OpenMedia
// on the caller's thread; Position and State on the interface thread, their
// errors going to the application's error handler; Hook on the player's
// picture thread (without one the player runs with its hook off); Log on the
// player's thread.
struct TPlayerHandlers {
    std::function<void(int64_t, int, int, int&, int&)> FileOpen;
    std::function<void(int64_t)> Position;
    std::function<void(engine::TPlayState)> State;
    std::function<void(QImage&, int64_t)> Hook;
    std::function<void(const QString&)> Log;
};
void BindPlayerEvents(engine::TFFPlayer& player, TPlayerHandlers handlers);

// Binds the window's FFPlayerFileOpen, FFPlayerPosition and FFPlayerState,
// and its FFPlayerHook when it has one.
template <typename TWindow>
void BindPlayerEvents(engine::TFFPlayer& player, TWindow* window) {
    TPlayerHandlers h;
    h.FileOpen = [window](int64_t duration, int width, int height, int& sw, int& sh) {
        window->FFPlayerFileOpen(duration, width, height, sw, sh);
    };
    h.Position = [window](int64_t pts) { window->FFPlayerPosition(pts); };
    h.State = [window](engine::TPlayState state) { window->FFPlayerState(state); };
    if constexpr (requires(QImage & picture) { window->FFPlayerHook(picture, int64_t{}); })
        h.Hook = [window](QImage& picture, int64_t pts) { window->FFPlayerHook(picture, pts); };
    BindPlayerEvents(player, std::move(h));
}

}  // namespace fw
