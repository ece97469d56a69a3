// The keyboard in every window: within each menu and each window an
// underlined letter stands for one control only (a letter two controls share
// only moves the focus between them), Tab reaches every control that takes
// input, and Ok is the default button of every dialog that has one. The letters are read from the
// controls as built, so a caption changed anywhere is checked again.
#include "GuiFixture.h"

#include "editors/WinAbout.h"
#include "editors/WinCrop.h"
#include "editors/WinFileInfo.h"
#include "editors/WinPreference.h"
#include "editors/WinTrim.h"
#include "editors/WinWaterMark.h"
#include "editors/directory.h"
#include "jobs/TaskRecord.h"
#include "jobs/WinProgress.h"
#include "profiles/WinSettings.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>

#include <map>

namespace fw::test {
namespace {

// Every letter of `window`'s own controls (not of windows it holds) and the
// captions that carry it.
std::map<QString, QStringList> LettersOf(QWidget* window) {
    std::map<QString, QStringList> letters;
    auto add = [&](const QString& caption) {
        const QKeySequence key = QKeySequence::mnemonic(caption);
        if (!key.isEmpty()) letters[key.toString()] << caption;
    };
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        if (w->window() != window) continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) add(b->text());
        if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy()) add(l->text());
        if (auto* g = qobject_cast<QGroupBox*>(w)) add(g->title());
        if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i) add(t->tabText(i));
        if (auto* bar = qobject_cast<QMenuBar*>(w))
            for (const QAction* a : bar->actions()) add(a->text());
    }
    return letters;
}

std::map<QString, QStringList> LettersOf(const QMenu* menu) {
    std::map<QString, QStringList> letters;
    for (const QAction* a : menu->actions())
        if (const QKeySequence key = QKeySequence::mnemonic(a->text()); !key.isEmpty())
            letters[key.toString()] << a->text();
    return letters;
}

void ExpectUnique(const QString& where, const std::map<QString, QStringList>& letters) {
    for (const auto& [key, captions] : letters)
        EXPECT_EQ(captions.size(), 1) << where.toStdString() << ": " << key.toStdString()
                                      << " stands for " << captions.join(", ").toStdString();
}

// The controls of `window` that take input but that Tab never reaches.
QStringList OutOfTabReach(QWidget* window) {
    QStringList out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Scroll bars, headers and the menu bar's buttons are parts of the
        // control they sit in.
        if (w->window() != window || qobject_cast<QScrollBar*>(w) ||
            qobject_cast<QHeaderView*>(w) || qobject_cast<QMenuBar*>(w->parent()))
            continue;
        auto* edit = qobject_cast<QLineEdit*>(w);
        const bool input = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                           qobject_cast<QAbstractSpinBox*>(w) ||
                           qobject_cast<QAbstractSlider*>(w) ||
                           qobject_cast<QAbstractItemView*>(w) ||
                           (edit && !edit->isReadOnly() && !qobject_cast<QComboBox*>(w->parent()) &&
                            !qobject_cast<QAbstractSpinBox*>(w->parent()));
        if (input && !(w->focusPolicy() & Qt::TabFocus))
            out << w->metaObject()->className() + QString(" ") + w->objectName();
    }
    return out;
}

QPushButton* OkButton(QWidget* dialog) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->window() == dialog && b->text().remove('&') == "Ok") return b;
    return nullptr;
}

TEST_F(GuiTest, EveryMenuAndWindowGivesEachLetterToOneControlAndTabReachesEveryInput) {
    StartWindow();
    ExpectUnique("main window", LettersOf(frm.get()));
    EXPECT_EQ(OutOfTabReach(frm.get()).join(", ").toStdString(), "") << "main window";
    const QList<QMenu*> menus = frm->findChildren<QMenu*>();
    ASSERT_GE(menus.size(), 6);  // File, Edit, Tools, Skin, Help and the list's pop-up
    for (const QMenu* menu : menus) ExpectUnique("menu " + menu->objectName(), LettersOf(menu));

    TlvFilesRecord record;
    TfrmSettings settings(prompts);
    TfrmPreference preference(prompts);
    TfrmAbout about;
    TfrmFileInfo info(prompts);
    TfrmCrop crop;
    TfrmTrim trim;
    TfrmWaterMark effects(record, prompts);
    TfmDirectory chooser(prompts);
    const QImage picture;
    TfrmProgress progress(frm->Encoder(), picture);
    const std::pair<const char*, QDialog*> dialogs[] = {
        {"settings", &settings}, {"preference", &preference},
        {"about", &about},       {"file information", &info},
        {"crop", &crop},         {"trim", &trim},
        {"effects", &effects},   {"folder chooser", &chooser},
    };
    for (const auto& [name, dialog] : dialogs) {
        ExpectUnique(name, LettersOf(dialog));
        EXPECT_EQ(OutOfTabReach(dialog).join(", ").toStdString(), "") << name;
        const QPushButton* ok = OkButton(dialog);
        ASSERT_NE(ok, nullptr) << name;
        EXPECT_TRUE(ok->isDefault()) << name;
    }
    ExpectUnique("progress", LettersOf(&progress));
}

}  // namespace
}  // namespace fw::test
