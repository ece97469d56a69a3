// Driving the modal settings and preferences dialogs from a test: the dialog
// is opened by one of the main window's openers, the test's step runs while it
// is up, and a dialog the step leaves open is cancelled so that no test hangs.
#pragma once

#include "GuiFixture.h"

#include "editors/WinPreference.h"
#include "profiles/WinFormatList.h"
#include "profiles/WinSettings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

namespace fw::test {

class DialogTest : public GuiTest {
  protected:
    template <typename Dialog>
    void WithDialog(const char* name, const std::function<void()>& open,
                    const std::function<void(Dialog&)>& step) {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* d = frm->findChild<Dialog*>(name);
            if (!d) return;  // the opener failed; the expectation below says so
            ran = true;
            EXPECT_TRUE(QTest::qWaitForWindowActive(d));
            step(*d);
            if (d->isVisible()) d->reject();
        });
        open();
        EXPECT_TRUE(ran) << name << " was not shown";
    }

    void WithSettings(const std::function<void(TfrmSettings&)>& step,
                      const std::function<void()>& open = {}) {
        WithDialog<TfrmSettings>(
            "frmSettings", open ? open : [this] { frm->btnSettingsClick(); }, step);
    }

    void WithPreference(const std::function<void(TfrmPreference&)>& step) {
        WithDialog<TfrmPreference>(
            "frmPreference", [this] { Action("Preference1")->trigger(); }, step);
    }

    // Replaces an editable box's text by typing, as the user would.
    static void Retype(QComboBox* box, const QString& text) {
        box->setFocus(Qt::MouseFocusReason);
        EXPECT_TRUE(WaitUntil([&] { return box->hasFocus(); }, 3000));
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
    }

    // Moves the focus on (to the zoom box unless told), which checks the box
    // left behind.
    static void Leave(TfrmSettings& d, QWidget* to = nullptr) {
        if (!to) to = d.cmbZoom;
        to->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(WaitUntil([&] { return to->hasFocus(); }, 3000));
        QCoreApplication::processEvents();
    }

    // Picks a row of a box as the user would with the mouse.
    static void Pick(QComboBox* box, const QString& text) {
        const int row = box->findText(text, Qt::MatchExactly);
        ASSERT_GE(row, 0) << text.toStdString();
        box->setCurrentIndex(row);
    }

    // Chooses an entry of the dialog's own format list: opens the list,
    // expands the entry's category and presses on the entry.
    static void ChooseProfile(TfrmSettings& d, const QString& entry) {
        TFormatDropDown* dd = d.formatDropDown;
        if (!dd->IsOpen()) QTest::mouseClick(dd->imgbtn1, Qt::LeftButton);
        ASSERT_TRUE(dd->IsOpen());
        if (dd->Model().RowOfText(entry) < 0) {
            for (int row = 0; row < dd->Model().RowCount(); ++row) {
                const auto& r = dd->Model().RowAt(row);
                if (!r.info.IsCategory || !r.info.Collapsed) continue;
                const int category = r.info.Code;
                if (!FormatCatalogue()[category].entries.contains(entry)) continue;
                QTest::mouseClick(dd->lst1->viewport(), Qt::LeftButton, {},
                                  QPoint(8, dd->lst1->RowRect(row).center().y()));
                break;
            }
        }
        const int row = dd->Model().RowOfText(entry);
        ASSERT_GE(row, 0) << entry.toStdString();
        dd->lst1->EnsureVisible(row);
        QTest::mouseClick(dd->lst1->viewport(), Qt::LeftButton, {},
                          QPoint(100, dd->lst1->RowRect(row).center().y()));
    }

    QString FormatPath() const { return dir.File("config") + "/orvextarnwellformat.ini"; }
    QByteArray SettingsBytes() const { return ReadText(SettingsPath()); }
    QString Stored(int code, const char* key) const {
        return Get(key, "formatInfo" + QString::number(code));
    }
};

}  // namespace fw::test
