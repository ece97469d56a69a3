// The trim and crop editors from the main window: their menu items follow
// the selection, the preview stops before they open, the row shows what
// "Ok" stored; and what the user marks in them is what a conversion makes
// (the converted file checked with the command line's snapshot and ffprobe).
#include "GuiFixture.h"

#include "app/WinTaskList.h"
#include "editors/EditorFixture.h"
#include "editors/WinCrop.h"
#include "editors/WinRectTracker.h"
#include "editors/WinTrim.h"
#include "engine/Encoder.h"
#include "engine/Player.h"
#include "jobs/WinProgress.h"
#include "settings/FitRect.h"
#include "widgets/WinPlayerView.h"
#include "widgets/WinTrackBar.h"

#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace fw::test {
namespace {

// Runs `script` on the next modal dialog of type D once it is shown; the
// script ends the dialog (Ok or Cancel).
template <typename D>
void OnNextEditor(const std::function<void(D&)>& script) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, script] {
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        script(*d);
        if (d->isVisible()) {
            ADD_FAILURE() << "the script left the editor open";
            d->reject();
        }
    });
    timer->start();
}

class EditorsFromMainTest : public GuiTest {
  protected:
    void SetUp() override {
        Set("OutPutDir", dir.File("out"));
        Set("FormatCode", "102");  // MPEG-4 Video (*.mp4), 320x240
        Set("FormatName", "MPEG-4 Video (*.mp4)");
        // A full-screen zoom: the kept part fills the frame (no pads to allow for).
        IniFile ini = Settings();
        ini.WriteString("formatInfo102", "parazoom", "full");
    }

    void PressStart() {
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            ADD_FAILURE() << "the run did not end";
            if (TfrmProgress* w = frm->ProgressWindow()) w->close();
        });
        watchdog.start(120000);
        QTest::mouseClick(Find<QToolButton>("btnStart"), Qt::LeftButton);
        watchdog.stop();
        WaitUntil([&] { return !frm->Encoder().IsWorking(); });
        QTest::qWait(50);
    }

    // One frame of a converted file, as the command line's snapshot saves it.
    QImage Snapshot(const QString& file, double seconds) {
        const QString bmp = dir.File(QString("frame_%1.bmp").arg(seconds));
        const ProgramResult r =
            RunProgram(BuiltProgram("framewright-cli"),
                       {"snapshot", file, "--time", QString::number(seconds), "-o", bmp});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return QImage(bmp);
    }

    QString Output(const QString& name) const { return dir.File("out/" + name); }
};

TEST_F(EditorsFromMainTest, MenuItemsFollowTheSelectionAndThePreviewStopsFirst) {
    StartWindow();
    frm->Edit1Popup();
    frm->suiPopupMenu1Popup();
    for (const char* name : {"Trim1", "Crop1", "PopTrim", "PopCrop"})
        EXPECT_FALSE(Action(name)->isEnabled()) << name;

    frm->AddFiles({MakeCodedClip(dir.File("clip.mp4"), 4.0)});
    ASSERT_EQ(frm->Tasks().Count(), 1);
    frm->Edit1Popup();
    frm->suiPopupMenu1Popup();
    for (const char* name : {"Trim1", "Crop1", "PopTrim", "PopCrop"})
        EXPECT_TRUE(Action(name)->isEnabled()) << name;
    EXPECT_EQ(frm->lvFiles->model()->index(0, 2).data().toString().toStdString(), "4");

    // "&Trim" while the preview plays: stopped before the editor shows.
    QTest::mouseClick(Find<QToolButton>("imgbtnPlay"), Qt::LeftButton);
    ASSERT_TRUE(frm->Player().IsOpen());
    bool stoppedFirst = false;
    OnNextEditor<TfrmTrim>([&](TfrmTrim& d) {
        stoppedFirst = frm->PlayerStopped && !frm->Player().IsOpen();
        EXPECT_TRUE(d.FileOpened());
        d.MarkStart = 1000000;
        d.MarkEnd = 3500000;
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    Action("Trim1")->trigger();
    EXPECT_TRUE(stoppedFirst);
    EXPECT_EQ(frm->Tasks().Row(0).Record.TrimStart, 1000000);
    EXPECT_EQ(frm->Tasks().Row(0).Record.TrimLength, 2500000);
    // The row shows the new length at once.
    EXPECT_EQ(frm->lvFiles->model()->index(0, 2).data().toString().toStdString(), "2");

    // The list menu's "&Crop": a fresh dialog every time, the preview stopped.
    QTest::mouseClick(Find<QToolButton>("imgbtnPlay"), Qt::LeftButton);
    QPointer<TfrmCrop> first;
    OnNextEditor<TfrmCrop>([&](TfrmCrop& d) {
        stoppedFirst = frm->PlayerStopped && !frm->Player().IsOpen();
        first = &d;
        QTest::keyClick(d.spedUp, Qt::Key_Up);
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    Action("PopCrop")->trigger();
    EXPECT_TRUE(stoppedFirst);
    EXPECT_EQ(frm->Tasks().Row(0).Record.CropSpinUp, 1);
    ASSERT_FALSE(first.isNull());
    bool firstGone = false;
    OnNextEditor<TfrmCrop>([&](TfrmCrop& d) {
        firstGone = first.isNull();
        EXPECT_EQ(d.spedUp->value(), 1);
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    Action("Crop1")->trigger();
    EXPECT_TRUE(firstGone);
}

// Where the grid lines of a converted grid clip lie: the source position of
// the output's edges along one axis, fitted through every whole line seen.
struct EdgeFit {
    double first = 0, last = 0;  // source coordinates of the output's two edges
    int lines = 0;
};

EdgeFit FitGridEdges(const QImage& picture, bool alongRows, double guessFirst, double guessLast) {
    const QImage img = picture.convertToFormat(QImage::Format_Grayscale8);
    const int length = alongRows ? img.width() : img.height();
    const int across = alongRows ? img.height() : img.width();
    auto gray = [&](int along, int at) {
        return alongRows ? qGray(img.pixel(along, at)) : qGray(img.pixel(at, along));
    };
    // A scan line between two lines of the other direction: few bright pixels.
    int best = -1;
    for (int at = across / 2, d = 0; d < across / 2; ++d) {
        for (int candidate : {at + d, at - d}) {
            int bright = 0;
            for (int i = 0; i < length; ++i) bright += gray(i, candidate) > 100;
            if (bright < length / 4) {
                best = candidate;
                break;
            }
        }
        if (best >= 0) break;
    }
    EdgeFit fit;
    if (best < 0) return fit;
    // Centres of the bright runs (weighted), leaving out runs cut by an edge.
    QList<double> centres;
    for (int i = 0; i < length;) {
        if (gray(i, best) <= 60) {
            ++i;
            continue;
        }
        double sum = 0, weighted = 0;
        const int start = i;
        for (; i < length && gray(i, best) > 60; ++i) {
            sum += gray(i, best);
            weighted += gray(i, best) * (i + 0.5);
        }
        if (start > 0 && i < length) centres << weighted / sum;
    }
    // Each centre belongs to the nearest source line (lines centred at 40k + 1).
    const double scale = (guessLast - guessFirst) / length;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (double c : centres) {
        const double guess = guessFirst + c * scale;
        const double line = std::round((guess - 1) / kGridStep) * kGridStep + 1;
        sx += c;
        sy += line;
        sxx += c * c;
        sxy += c * line;
        ++fit.lines;
    }
    const double n = fit.lines;
    if (n < 2) return fit;
    const double b = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double a = (sy - b * sx) / n;
    fit.first = a;
    fit.last = a + b * length;
    return fit;
}

TEST_F(EditorsFromMainTest, TheConvertedPictureIsThePartInsideTheRectangle) {
    const QSize source(640, 360);
    StartWindow();
    frm->AddFiles({MakeGridClip(dir.File("grid.mp4"), source)});
    ASSERT_EQ(frm->Tasks().Count(), 1);

    // Margins from the spins, then the bottom-right corner dragged inwards.
    QRectF seen;  // the rectangle as the user saw it, in source pixels
    OnNextEditor<TfrmCrop>([&](TfrmCrop& d) {
        for (int i = 0; i < 20; ++i) QTest::keyClick(d.spedUp, Qt::Key_Up);
        for (int i = 0; i < 33; ++i) QTest::keyClick(d.spedLeft, Qt::Key_Up);
        TRectTracker* t = d.RectTracker;
        const QPoint corner(t->width() - 2, t->height() - 2);
        QTest::mousePress(t, Qt::LeftButton, {}, corner);
        QTest::mouseMove(t, corner + QPoint(-37, -29));
        QTest::mouseRelease(t, Qt::LeftButton, {}, corner + QPoint(-37, -29));
        const TPictureArea a = d.Area();
        const QRect r = t->geometry();
        const double kx = double(source.width()) / a.W, ky = double(source.height()) / a.H;
        seen =
            QRectF((r.left() - a.X0) * kx, (r.top() - a.Y0) * ky, r.width() * kx, r.height() * ky);
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    Action("Crop1")->trigger();
    const TlvFilesRecord& rec = frm->Tasks().Row(0).Record;
    ASSERT_TRUE(rec.HasCrop());
    EXPECT_GT(rec.CropRight, 0);
    EXPECT_GT(rec.CropBottom, 0);

    PressStart();
    const QString out = Output("grid_(new).mp4");
    ASSERT_TRUE(QFileInfo::exists(out)) << frm->Tasks().Row(0).FailReason.toStdString();
    const QImage frame = Snapshot(out, 0.5);
    ASSERT_EQ(frame.size(), QSize(320, 240));
    const EdgeFit h = FitGridEdges(frame, true, seen.left(), seen.left() + seen.width());
    const EdgeFit v = FitGridEdges(frame, false, seen.top(), seen.top() + seen.height());
    ASSERT_GE(h.lines, 3);
    ASSERT_GE(v.lines, 3);
    EXPECT_NEAR(h.first, seen.left(), 2.0);
    EXPECT_NEAR(h.last, seen.left() + seen.width(), 2.0);
    EXPECT_NEAR(v.first, seen.top(), 2.0);
    EXPECT_NEAR(v.last, seen.top() + seen.height(), 2.0);
}

TEST_F(EditorsFromMainTest, TheConvertedFileStartsAtTheMarkedPictureAndLastsTheMarkedTime) {
    StartWindow();
    frm->AddFiles({MakeCodedClip(dir.File("coded.mp4"), 8.0)});
    ASSERT_EQ(frm->Tasks().Count(), 1);

    int startFrame = -1, endFrame = -1;
    OnNextEditor<TfrmTrim>([&](TfrmTrim& d) {
        QTest::mouseClick(d.imgbtnpause, Qt::LeftButton);
        // Seeks as a release on the bar makes them; the marks are taken at
        // the pictures on screen.
        auto seekTo = [&](double seconds) {
            const int64_t shown = d.Player().Stats().SeeksShown;
            d.trcPreview->setValue(int(std::lround(seconds / 8.0 * d.trcPreview->maximum())));
            d.trcPreviewMouseUp();
            EXPECT_TRUE(WaitUntil([&] { return d.Player().Stats().SeeksShown > shown; }));
            QTest::qWait(100);
            return CodedFrameNumber(d.imgPreview->Picture());
        };
        startFrame = seekTo(2.0);
        QTest::mouseClick(d.btnSetStart, Qt::LeftButton);
        endFrame = seekTo(5.0);
        QTest::mouseClick(d.btnSetEnd, Qt::LeftButton);
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    Action("Trim1")->trigger();
    EXPECT_NEAR(startFrame, 20, 1);
    EXPECT_NEAR(endFrame, 50, 1);
    const TlvFilesRecord& rec = frm->Tasks().Row(0).Record;
    EXPECT_EQ(rec.TrimStart, int64_t(startFrame) * 100000);
    EXPECT_EQ(rec.TrimLength, int64_t(endFrame - startFrame) * 100000);
    EXPECT_EQ(frm->lvFiles->model()->index(0, 2).data().toString().toStdString(), "3");

    PressStart();
    const QString out = Output("coded_(new).mp4");
    ASSERT_TRUE(QFileInfo::exists(out)) << frm->Tasks().Row(0).FailReason.toStdString();
    EXPECT_EQ(CodedFrameNumber(Snapshot(out, 0.0)), startFrame);
    const double seconds = Ffprobe(out).value("format.duration").toDouble();
    EXPECT_NEAR(seconds, (endFrame - startFrame) / 10.0, 0.15);
}

}  // namespace
}  // namespace fw::test
