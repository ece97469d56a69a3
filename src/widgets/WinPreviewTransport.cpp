/*
 * Helpers that tie a window's transport controls to its player. Buttons are enabled as the
 * transport state says, and the position bar is prepared, read and moved. The player's callbacks
 * are filled from a window's handlers, with Position and State wrapped in RunGuarded so their
 * errors do not escape into the player.
 */
#include "widgets/WinPreviewTransport.h"

#include "engine/Player.h"
#include "widgets/WinErrorHandler.h"
#include "widgets/WinTrackBar.h"

#include <QIcon>
#include <QToolButton>

namespace fw {

void TTransportControls::Show(const TTransportButtons& buttons) const {
    const std::pair<QAbstractButton*, bool> states[] = {{Play, buttons.Play},
                                                        {Pause, buttons.Pause},
                                                        {Stop, buttons.Stop},
                                                        {Capture, buttons.Capture}};
    for (const auto& [button, on] : states)
        if (button) button->setEnabled(on);
    // The bar's state is optional; the bar is left as it is when the state carries no value for
    // it.
    if (Bar && buttons.Bar) Bar->setEnabled(*buttons.Bar);
}

QToolButton* MakePlayerButton(const char* name, const QString& tip, const QString& icon,
                              const QRect& geometry, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setIcon(QIcon(icon));
    b->setIconSize(QSize(16, 16));
    b->setGeometry(geometry);
    return b;
}

void PrepareBar(TTrackBar* bar, int64_t duration) {
    bar->setTickInterval(1);
    bar->setTickPosition(QSlider::NoTicks);
    // There is one bar position per pixel of its width; BarTime and FollowPosition convert between
    // these positions and times.
    bar->setMaximum(bar->width());
    bar->SetSelection(0, 0);
    bar->SetThumbVisible(duration > 0);
    bar->setValue(0);
}

void RewindBar(TTrackBar* bar) {
    bar->setValue(0);
    bar->SetSelection(0, 0);
}

int64_t BarTime(const TTrackBar* bar, int64_t duration) {
    return TimeOfBarPosition(bar->value(), bar->maximum(), duration);
}

void BindSeekingBar(TTrackBar* bar, QObject* context, std::function<void()> seek) {
    auto guarded = [seek = std::move(seek)] { RunGuarded(seek); };
    QObject::connect(bar, &TTrackBar::leftReleased, context, guarded);
    QObject::connect(bar, &TTrackBar::stepped, context, guarded);
}

void FollowPosition(TTrackBar* bar, int64_t pts, int64_t duration) {
    // While the user holds the thumb, player positions would fight the drag, so they are dropped.
    if (!bar->Held()) bar->setValue(BarPositionOf(pts, duration, bar->maximum()));
}

void BindPlayerEvents(engine::TFFPlayer& player, TPlayerHandlers handlers) {
    // The hook is switched on only when a handler is given; an empty Hook does not assign OnHook.
    player.Hook = bool(handlers.Hook);
    player.OnFileOpen = std::move(handlers.FileOpen);
    player.OnPosition = [on = std::move(handlers.Position)](int64_t pts) {
        RunGuarded([&] { on(pts); });
    };
    player.OnState = [on = std::move(handlers.State)](engine::TPlayState state) {
        RunGuarded([&] { on(state); });
    };
    if (handlers.Hook) player.OnHook = std::move(handlers.Hook);
    if (handlers.Log) player.OnLog = std::move(handlers.Log);
}

}  // namespace fw
