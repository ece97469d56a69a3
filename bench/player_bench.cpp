// The preview player in the real main window, for bench/player_vs_ffplay.sh.
//
//   player_bench play FILE             plays FILE in the preview panel to its end, then
//                                      prints the player's figures (pictures shown and
//                                      dropped, picture time against the sound clock)
//   player_bench seek FILE SECONDS...  pauses, then seeks (any frame) to each time and
//                                      prints how long the picture took to reach the panel
//
// Run it on an X server (QT_QPA_PLATFORM=xcb) with SDL_AUDIODRIVER=dummy and a
// private XDG_CONFIG_HOME and HOME; it answers every message box itself.
#include "app/WinMain.h"
#include "engine/Player.h"
#include "platform/PowerOff.h"
#include "platform/Prompts.h"
#include "widgets/WinErrorHandler.h"
#include "widgets/WinPlayerView.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

class NoPowerOff : public fw::IPowerOff {
  public:
    bool PowerOff() override { return false; }
};

// Runs the event loop until `done` (checked every `pollMs`) or the timeout;
// the loop sleeps in between, so the harness itself costs next to nothing.
bool Spin(const std::function<bool()>& done, int timeoutMs, int pollMs = 20) {
    QEventLoop loop;
    QElapsedTimer t;
    t.start();
    bool ok = done();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done()) {
            ok = true;
            loop.quit();
        } else if (t.elapsed() > timeoutMs) {
            loop.quit();
        }
    });
    if (!ok) {
        poll.start(pollMs);
        loop.exec();
    }
    return ok;
}

int Usage() {
    std::fprintf(stderr, "usage: player_bench play FILE | seek FILE SECONDS...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    fw::TApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) return Usage();
    const QString mode = args[1], file = args[2];
    fw::ScriptedPrompts prompts;
    NoPowerOff power;
    fw::TfrmMain frm(prompts, power);
    frm.OpenDesktop = [](const QString&) { return true; };
    frm.show();
    frm.AddFiles({file});
    if (frm.Tasks().Count() != 1) {
        std::fprintf(stderr, "cannot add %s\n", qPrintable(file));
        return 1;
    }
    fw::engine::TFFPlayer& player = frm.Player();
    frm.imgbtnPlayClick();
    if (!player.IsOpen()) {
        std::fprintf(stderr, "cannot play: %s\n", qPrintable(player.LastError()));
        return 1;
    }

    if (mode == "play") {
        if (!Spin([&] { return frm.PlayerStopped; }, 600000)) return 1;
        const fw::engine::TPlayerStats s = player.Stats();
        std::printf(
            "shown=%lld dropped=%lld drift_samples=%lld max_drift_ms=%.1f mean_drift_ms=%.1f\n",
            (long long)s.FramesShown, (long long)s.FramesDropped, (long long)s.DriftSamples,
            s.MaxAvDrift / 1000.0,
            s.DriftSamples ? s.SumAvDrift / 1000.0 / double(s.DriftSamples) : 0.0);
        return 0;
    }
    if (mode == "seek") {
        frm.imgbtnPAuseClick();
        Spin([] { return false; }, 500);
        for (int i = 3; i < args.size(); ++i) {
            const int64_t target = int64_t(args[i].toDouble() * 1e6);
            const int64_t before = player.Stats().SeeksShown;
            QElapsedTimer t;
            t.start();
            player.SeekPlayback(target, fw::engine::TFFPlayer::kSeekAny);
            if (!Spin([&] { return player.Stats().SeeksShown > before; }, 60000, 1)) return 1;
            const double ms = t.nsecsElapsed() / 1e6;
            const fw::engine::TPlayerStats s = player.Stats();
            std::printf("seek=%.3f ms=%.1f shown_at=%.3f\n", target / 1e6, ms,
                        s.LastShownTime / 1e6);
            Spin([] { return false; }, 200);
        }
        return 0;
    }
    return Usage();
}
