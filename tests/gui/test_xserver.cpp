// What only a real X server shows: window titles as the server holds them,
// keyboard accelerators and where windows open. CTest runs these under
// xvfb-run with the xcb platform (test "GuiXServer"); on any other platform
// they skip. Keys are typed with xdotool through the XTEST extension, as a
// keyboard would.
#include "GuiFixture.h"

#include "app/WinPrompts.h"
#include "editors/WinAbout.h"
#include "editors/WinCrop.h"

#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

namespace fw::test {
namespace {

bool OnXServer() {
    return QGuiApplication::platformName() == "xcb";
}

#define REQUIRE_X_SERVER()                                                                    \
    if (!OnXServer())                                                                         \
    GTEST_SKIP() << "needs a real X server: ctest runs it as GuiXServer under xvfb-run with " \
                    "the xcb platform"

QString Xdotool(const QStringList& args) {
    QProcess p;
    p.start("xdotool", args);
    if (!p.waitForFinished(10000)) return "<xdotool did not answer>";
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The title the X server holds for a top-level window (xdotool reads
// _NET_WM_NAME, else WM_NAME). Only the line end is removed.
QString ServerTitle(const QWidget* w) {
    QString name = Xdotool({"getwindowname", QString::number(w->winId())});
    if (name.endsWith('\n')) name.chop(1);
    return name;
}

// Gives the window the keyboard, then types the keys.
void TypeKeys(QWidget* window, const QString& keys) {
    window->activateWindow();
    Xdotool({"windowfocus", "--sync", QString::number(window->winId())});
    WaitUntil([window] { return QApplication::activeWindow() == window; }, 3000);
    Xdotool({"key", "--clearmodifiers", keys});
}

// Runs `check` on the next modal dialog once it is shown, then closes it.
void OnNextDialog(const std::function<void(QWidget*)>& check) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, check] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || !modal->windowHandle() ||
            !modal->windowHandle()->isExposed())
            return;
        timer->stop();
        timer->deleteLater();
        QTest::qWait(100);  // let the window manager side settle
        check(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
    timer->start();
}

QPoint Centre(const QRect& r) {
    return r.center();
}

void ExpectCentredOn(const QRect& inner, const QRect& outer) {
    EXPECT_LE((Centre(inner) - Centre(outer)).manhattanLength(), 2)
        << "inner " << inner.x() << "," << inner.y() << " " << inner.width() << "x"
        << inner.height() << " outer " << outer.x() << "," << outer.y() << " " << outer.width()
        << "x" << outer.height();
}

TEST_F(GuiTest, XServerTitlesArePlainAndWindowsAreCentred) {
    REQUIRE_X_SERVER();
    StartWindow();
    EXPECT_EQ(ServerTitle(frm.get()).toStdString(), "Orvex Tarnwell 1.200 ");
    ExpectCentredOn(frm->frameGeometry(), frm->screen()->availableGeometry());

    // A message box, the about box and the folder chooser, as the program
    // shows them (the real prompts service, not the test's double).
    TQtPrompts real;
    QString boxTitle;
    QRect boxFrame;
    OnNextDialog([&](QWidget* box) {
        boxTitle = ServerTitle(box);
        boxFrame = box->frameGeometry();
    });
    real.MessageBox("Warning", "Do you really want to exit?", MsgIcon::Question, MsgButtons::YesNo);
    EXPECT_EQ(boxTitle.toStdString(), "Warning");
    ExpectCentredOn(boxFrame, frm->frameGeometry());

    QString aboutTitle;
    QRect aboutFrame;
    OnNextDialog([&](QWidget* about) {
        aboutTitle = ServerTitle(about);
        aboutFrame = about->frameGeometry();
    });
    frm->About1Click();
    EXPECT_EQ(aboutTitle.toStdString(), "About");
    ExpectCentredOn(aboutFrame, frm->frameGeometry());

    QString chooserTitle;
    QRect chooserFrame;
    OnNextDialog([&](QWidget* chooser) {
        chooserTitle = ServerTitle(chooser);
        chooserFrame = chooser->frameGeometry();
    });
    real.ChooseFolder(dir.Path());
    EXPECT_EQ(chooserTitle.toStdString(), "Brows");
    ExpectCentredOn(chooserFrame, frm->frameGeometry());
}

TEST_F(GuiTest, XServerEveryUnderlinedLetterDoesWhatItShows) {
    REQUIRE_X_SERVER();
    StartWindow();
    // Checked rows whose files are gone: a start refuses them all and says so,
    // which shows that the start ran without converting anything.
    AppendRows({dir.File("gone1.flv"), dir.File("gone2.flv")});
    TypeKeys(frm.get(), "alt+s");
    ASSERT_TRUE(WaitUntil([this] { return !prompts.messages.isEmpty(); }, 5000))
        << "Alt+S did not start the batch";
    EXPECT_TRUE(prompts.messages.last().text.startsWith("No file could be converted"));

    // Alt+E opens the "&Edit" menu; there C is "&Crop" and A "Check &All".
    bool cropShown = false;
    OnNextDialog([&](QWidget* w) { cropShown = qobject_cast<TfrmCrop*>(w) != nullptr; });
    TypeKeys(frm.get(), "alt+e");
    ASSERT_TRUE(WaitUntil([this] { return frm->Edit1->isVisible(); }, 3000));
    Xdotool({"key", "c"});
    EXPECT_TRUE(WaitUntil([&] { return cropShown; }, 5000)) << "Alt+E, C did not open Crop";
    for (int i = 0; i < frm->Tasks().Count(); ++i) frm->Tasks().Row(i).Checked = false;
    frm->RefreshList();
    TypeKeys(frm.get(), "alt+e");
    ASSERT_TRUE(WaitUntil([this] { return frm->Edit1->isVisible(); }, 3000));
    Xdotool({"key", "a"});
    EXPECT_TRUE(WaitUntil([this] { return frm->Tasks().CheckedCount() == 2; }, 3000))
        << "Alt+E, A did not check all";

    // Alt+D is the "E&dit" button, which drops down the list's pop-up menu.
    TypeKeys(frm.get(), "alt+d");
    EXPECT_TRUE(WaitUntil([this] { return frm->suiPopupMenu1->isVisible(); }, 3000));
    frm->suiPopupMenu1->hide();
    EXPECT_TRUE(frm->isVisible());
}

}  // namespace
}  // namespace fw::test
