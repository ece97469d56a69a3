// Batches run from the window over generated clips: the MPEG-4 profile, an
// output folder of the test's own, and the outputs it holds.
#pragma once

#include "GuiFixture.h"

#include "engine/Encoder.h"
#include "jobs/WinProgress.h"

#include <QTimer>
#include <QToolButton>

#include <functional>

namespace fw::test {

// Tests named *XServer* run under xvfb-run with the xcb platform (CTest's
// GuiXServer); elsewhere they skip.
inline bool OnXServer() {
    return QGuiApplication::platformName() == "xcb";
}

class BatchTest : public GuiTest {
  protected:
    void SetUp() override {
        Set("OutPutDir", dir.File("out"));
        Set("FormatCode", "102");  // MPEG-4 Video (*.mp4)
        Set("FormatName", "MPEG-4 Video (*.mp4)");
    }

    QString Clip(const QString& name, double seconds, int width = 160, int height = 120) {
        return MakeClip(dir.File(name), {.width = width, .height = height, .seconds = seconds});
    }

    QStringList Outputs() const {
        return QDir(dir.File("out")).entryList({"*.mp4"}, QDir::Files, QDir::Name);
    }

    // Runs `step` every 20 ms while the progress window is up; a watchdog
    // closes the window when the run takes far too long.
    void PressStart(const std::function<void(TfrmProgress&)>& step = {}) {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            TfrmProgress* w = frm->ProgressWindow();
            if (w && w->isVisible() && step) step(*w);
        });
        poll.start(20);
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            ADD_FAILURE() << "the run did not end";
            if (TfrmProgress* w = frm->ProgressWindow()) w->close();
        });
        watchdog.start(120000);
        QTest::mouseClick(Find<QToolButton>("btnStart"),
                          Qt::LeftButton);  // returns when the window closes
        poll.stop();
        watchdog.stop();
        // The end-of-run events still in the queue.
        WaitUntil([&] { return !frm->Encoder().IsWorking(); });
        QTest::qWait(50);
    }
};

}  // namespace fw::test
