// The effects editor on a real X server: a real clip with a text and a
// picture item placed, both pages as the server shows them, a real mouse drag
// of an item, and the title. CTest runs these under xvfb-run with the xcb
// platform (test "EditorsXServer"); elsewhere they skip. With
// FW_SCREENSHOT_DIR set, the two pages are saved there as watermark.png and
// effect.png.
#include "WaterMarkFixture.h"
#include "effects/WaterMarkItems.h"

#include <QProcess>
#include <QScreen>

namespace fw::test {
namespace {

bool OnXServer() {
    return QGuiApplication::platformName() == "xcb";
}

QString Xdotool(const QStringList& args) {
    QProcess p;
    p.start("xdotool", args);
    if (!p.waitForFinished(10000)) return "<xdotool did not answer>";
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// What the X server shows of a window, frame and all.
QImage ServerShot(QWidget* w) {
    QScreen* screen = w->screen();
    const QRect g = w->frameGeometry();
    return screen->grabWindow(0, g.x(), g.y(), g.width(), g.height()).toImage();
}

class WaterMarkXServerTest : public WaterMarkTest {
  protected:
    void SetUp() override {
        if (!OnXServer())
            GTEST_SKIP() << "needs a real X server: ctest runs it as EditorsXServer under "
                            "xvfb-run with the xcb platform";
    }
};

TEST_F(WaterMarkXServerTest, XServerItemsOnARealClip) {
    const QString clip = SharedMedia("h264_aac_640x350_15s.flv");
    if (clip.isEmpty()) GTEST_SKIP() << "the shared media folder is absent";
    rec.SourceFile = clip;
    Open();
    // The caption shortens a long path (where the checkout lies decides its length);
    // the answer read back from xdotool loses the caption's trailing blanks.
    EXPECT_EQ(Xdotool({"getwindowname", QString::number(dlg->winId())}).toStdString(),
              effects::WaterMarkCaption(clip).trimmed().toStdString());

    AddText("Orvex Tarnwell");

    dlg->suiChkBold->setChecked(true);
    dlg->trcTextTran->setValue(220);
    Place(24, 20);
    const QString bmp = MakeBmp(dir.File("logo.bmp"), QSize(96, 64), Qt::white, true);
    AddImage(bmp);
    dlg->trcTextTran->setValue(160);
    Place(500, 250);
    PauseAt(6000000);

    // A real drag of the picture by 40 view pixels to the left.
    auto* view = dlg->ImgView;
    const QPointF corner = view->PictureToView(Row(1).Location.center());
    const QPoint from = view->mapToGlobal(corner.toPoint());
    Xdotool({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y())});
    Xdotool({"mousedown", "1"});
    for (int dx = 5; dx <= 40; dx += 5)
        Xdotool({"mousemove", "--sync", QString::number(from.x() - dx), QString::number(from.y())});
    Xdotool({"mouseup", "1"});
    EXPECT_TRUE(WaitUntil([&] { return Row(1).Location.left() < 500 - 40; }))
        << Row(1).Location.left();
    EXPECT_EQ(dlg->trcTextHoriz->value(), effects::RoundToPixel(Row(1).Location.left()));

    SelectRow(0);
    QTest::qWait(200);
    const QString out = qEnvironmentVariable("FW_SCREENSHOT_DIR");
    const QImage watermark = ServerShot(dlg.get());
    EXPECT_FALSE(watermark.isNull());
    QTest::mouseClick(dlg->spdBtnPlay, Qt::LeftButton);
    dlg->pgc->setCurrentIndex(1);
    dlg->trcBrightness->setValue(300);
    dlg->trcSaturation->setValue(360);
    QTest::qWait(300);
    const QImage effect = ServerShot(dlg.get());
    if (!out.isEmpty()) {
        EXPECT_TRUE(watermark.save(out + "/watermark.png"));
        EXPECT_TRUE(effect.save(out + "/effect.png"));
    }
}

}  // namespace
}  // namespace fw::test
