// The preview on a real X server: a real-world clip plays in the main window
// and the panel, as the server shows it, holds the video picture. Runs only
// with the xcb platform (CTest runs it as part of GuiXServer); with FW_SCREENSHOT_DIR
// set it also saves the panel and the window as pictures.
#include "GuiFixture.h"

#include "engine/Player.h"
#include "widgets/WinPlayerView.h"

#include <QScreen>
#include <QSet>
#include <QToolButton>

namespace fw::test {
namespace {

TEST_F(GuiTest, XServerPreviewPlays) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs a real X server (xcb)";
    const QString file = SharedMedia("h264_aac_640x350_15s.flv");
    if (file.isEmpty()) GTEST_SKIP() << "shared media absent";
    StartWindow();
    frm->AddFiles({file});
    QTest::mouseClick(Find<QToolButton>("imgbtnPlay"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return frm->Player().CurrentPosition() > 3000000; }, 30000))
        << frm->Player().LastError().toStdString();
    QTest::qWait(300);

    // What the X server has on screen where the panel is.
    const QPoint at = frm->pan1->mapTo(frm.get(), QPoint(0, 0));
    const QImage panel =
        frm->screen()
            ->grabWindow(frm->winId(), at.x(), at.y(), frm->pan1->width(), frm->pan1->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(panel.size(), frm->pan1->size());
    QSet<QRgb> colours;
    int grey = 0;
    for (int y = 0; y < panel.height(); ++y)
        for (int x = 0; x < panel.width(); ++x) {
            const QRgb c = panel.pixel(x, y);
            colours.insert(c);
            if (c == qRgb(128, 128, 128)) ++grey;
        }
    EXPECT_GT(colours.size(), 500) << "the panel does not show a video picture";
    EXPECT_LT(grey, panel.width() * panel.height() / 10) << "the panel is still grey";

    const QString out = qEnvironmentVariable("FW_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        QDir().mkpath(out);
        EXPECT_TRUE(panel.save(out + "/preview.png"));
        EXPECT_TRUE(frm->screen()->grabWindow(frm->winId()).save(out + "/main_playing.png"));
    }
    QTest::mouseClick(Find<QToolButton>("imgbtnStop"), Qt::LeftButton);
}

}  // namespace
}  // namespace fw::test
