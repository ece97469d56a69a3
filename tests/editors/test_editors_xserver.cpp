// The trim and crop editors on a real X server, driven by a real mouse
// (xdotool through the XTEST extension): the titles as the server has them,
// a click on the trim editor's bar that seeks, and drags of the crop
// rectangle's corner, inside and sides, into and past the picture's edges. CTest runs it as
// EditorsXServer under xvfb-run with the xcb platform; elsewhere it skips. With FW_SCREENSHOT_DIR
// set it saves both dialogs as the server shows them.
#include "EditorFixture.h"

#include "editors/TrimRange.h"
#include "editors/WinCrop.h"
#include "editors/WinRectTracker.h"
#include "editors/WinTrim.h"
#include "engine/Player.h"
#include "widgets/WinPlayerView.h"
#include "widgets/WinTrackBar.h"

#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolButton>

namespace fw::test {
namespace {

QString Xdotool(const QStringList& args) {
    QProcess p;
    p.start("xdotool", args);
    if (!p.waitForFinished(10000)) return "<xdotool did not answer>";
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The pointer to a place of a widget, as a mouse would move it.
void MoveTo(const QWidget* w, QPoint local) {
    const QPoint g = w->mapToGlobal(local);
    Xdotool({"mousemove", QString::number(g.x()), QString::number(g.y())});
    QTest::qWait(60);
}

// A press at `from` (on the widget), the pointer moved in steps by `delta`,
// and the release.
void DragBy(const QWidget* w, QPoint from, QPoint delta, int steps = 5) {
    const QPoint start = w->mapToGlobal(from);
    MoveTo(w, from);
    Xdotool({"mousedown", "1"});
    QTest::qWait(60);
    for (int i = 1; i <= steps; ++i) {
        const QPoint p = start + delta * i / steps;
        Xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())});
        QTest::qWait(40);
    }
    Xdotool({"mouseup", "1"});
    QTest::qWait(150);
}

void SaveScreenshot(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("FW_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    const QString suffix = qEnvironmentVariable("FW_SCREENSHOT_SUFFIX");
    EXPECT_TRUE(w->screen()->grabWindow(w->winId()).save(dir + "/" + name + suffix + ".png"));
}

TEST_F(EditorTest, XServerTrimAndCropWithARealMouse) {
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs a real X server: ctest runs it as EditorsXServer under xvfb-run "
                        "with the xcb platform";
    if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "xdotool missing";
    const int row =
        AddRow(MakeClip(env.dir.File("clip.mp4"), {.width = 1280, .height = 720, .seconds = 12.0}));
    tasks.Select(row);

    // The trim editor: its title, and a click on its bar that seeks there.
    {
        TfrmTrim trim;
        trim.FormShow(tasks);
        trim.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&trim));
        EXPECT_EQ(Xdotool({"getwindowname", QString::number(trim.winId())}).toStdString(),
                  TrimTitle(Record(row).SourceFile).toStdString());
        ASSERT_TRUE(WaitUntil([&] { return trim.imgPreview->HasPicture(); }));
        TTrackBar* bar = trim.trcPreview;
        DragBy(bar, {bar->width() * 3 / 4, bar->height() / 2}, {0, 0}, 1);
        ASSERT_TRUE(WaitUntil([&] { return trim.Player().CurrentPosition() > 8000000; }))
            << "the click on the bar did not seek";
        QTest::mouseClick(trim.btnSetStart, Qt::LeftButton);
        EXPECT_GT(trim.MarkStart, 8000000);
        QTest::mouseClick(trim.imgbtnpause, Qt::LeftButton);
        trim.MarkStart = 2500000;  // a range to show in the picture
        trim.MarkEnd = 9000000;
        trim.edtStart->setText("00:00:02.500");
        trim.edtTrimLength->setText("00:00:09.000");
        trim.trcPreview->SetSelection(bar->maximum() * 25 / 120, bar->maximum() * 90 / 120);
        QTest::qWait(300);
        SaveScreenshot(&trim, "trim");
        trim.reject();
    }

    // The crop editor: real drags of the rectangle.
    TfrmCrop crop;
    crop.FormShow(tasks);
    crop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&crop));
    EXPECT_EQ(Xdotool({"getwindowname", QString::number(crop.winId())}).toStdString(), "Crop");
    QTest::qWait(300);
    TRectTracker* t = crop.RectTracker;
    const TPictureArea a = crop.Area();
    auto spins = [&] {
        return std::vector<int>{crop.spedUp->value(), crop.spedDown->value(),
                                crop.spedLeft->value(), crop.spedRight->value()};
    };
    // The right side inwards by 30, the top-left corner by (25, 20).
    DragBy(t, {t->width() - 2, t->height() / 2}, {-30, 0});
    EXPECT_EQ(spins(), std::vector<int>({0, 0, 0, 30}));
    DragBy(t, {1, 1}, {25, 20});
    EXPECT_EQ(spins(), std::vector<int>({20, 0, 25, 30}));
    // The whole rectangle by (-10, -8).
    DragBy(t, {t->width() / 2, t->height() / 2}, {-10, -8});
    EXPECT_EQ(spins(), std::vector<int>({12, 8, 15, 40}));
    EXPECT_EQ(t->geometry(), QRect(a.X0 + 15, a.Y0 + 12, a.W - 55, a.H - 20));
    QTest::qWait(300);
    SaveScreenshot(&crop, "crop");
    // The left side past the picture in one jump: at its edge, the right side
    // where it was.
    DragBy(t, {1, t->height() / 2}, {-80, 0}, 1);
    EXPECT_EQ(spins(), std::vector<int>({12, 8, 0, 40}));
    // The whole rectangle into the right edge: it keeps its size there.
    const QSize size = t->size();
    DragBy(t, {t->width() / 2, t->height() / 2}, {120, 0});
    EXPECT_EQ(t->size(), size);
    EXPECT_EQ(spins(), std::vector<int>({12, 8, 40, 0}));
    // The right side back inwards, then the bottom side past the picture.
    DragBy(t, {t->width() - 2, t->height() / 2}, {-25, 0});
    DragBy(t, {t->width() / 2, t->height() - 2}, {0, 60}, 1);
    EXPECT_EQ(spins(), std::vector<int>({12, 0, 40, 25}));

    QTest::mouseClick(crop.btnOk, Qt::LeftButton);
    EXPECT_EQ(Record(row).CropSpinUp, 12);
    EXPECT_EQ(Record(row).CropSpinDown, 0);
    EXPECT_EQ(Record(row).CropSpinLeft, 40);
    EXPECT_EQ(Record(row).CropSpinRight, 25);
    EXPECT_EQ(Record(row).CropTop, 42);    // 12 x 720 / 207 = 41.7: 42
    EXPECT_EQ(Record(row).CropLeft, 138);  // 40 x 1280 / 368 = 139.1: 139, made even
}

}  // namespace
}  // namespace fw::test
