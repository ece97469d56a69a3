/*
 * Lays out the preferences dialog once in the constructor, reloads every control from the settings
 * file each time it is shown, and writes all choices back in one batch when "&Ok" is pressed.
 * showEvent calls FormShow, which reads the "settings" section and pushes values into the controls
 * through small setters that clamp or fall back. The check-box handlers keep at least one size and
 * one format ticked, and the slider and spin box mirror each other. Writes outside "&Ok" are also
 * possible: FormShow stores a repaired folder, and the browse helper is handed the folder key.
 */
#include "editors/WinPreference.h"

#include "jobs/Concurrency.h"
#include "jobs/OutputPath.h"
#include "platform/Platform.h"
#include "platform/Prompts.h"
#include "settings/GlobalUnit.h"
#include "settings/IniFile.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>

namespace fw {

namespace {

// Every key read and written by this dialog lives in this one ini section.
const QString kSettings = QStringLiteral("settings");

// The label sizes itself to its text, so only its top-left corner is given.
QLabel* Label(const QString& text, QWidget* parent, int left, int top) {
    auto* label = new QLabel(text, parent);
    label->move(left, top);
    label->adjustSize();
    return label;
}

// Check states are stored as the strings "1" and "0"; FormShow treats only a stored 1 as ticked.
QString Flag(const QCheckBox* box) {
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace

TfrmPreference::TfrmPreference(IPrompts& prompts, QWidget* parent)
    : QDialog(parent), prompts_(prompts) {
    setObjectName("frmPreference");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(kWidth, kHeight);
    BuildControls();
    setWindowTitle("Preference");
}

void TfrmPreference::BuildControls() {
    grpSnapshot = new QGroupBox("Snapshot", this);
    grpSnapshot->setObjectName("grpSnapshot");
    grpSnapshot->setGeometry(12, 8, 456, 262);

    Label("Snapshot folder:", grpSnapshot, 14, 28);
    edtSnapDirectory = new QLineEdit(grpSnapshot);
    edtSnapDirectory->setObjectName("edtSnapDirectory");
    edtSnapDirectory->setGeometry(14, 48, 256, 24);
    btnBrows = new QPushButton("&Brows", grpSnapshot);
    btnBrows->setObjectName("btnBrows");
    btnBrows->setGeometry(280, 47, 76, 26);
    btnOpen = new QPushButton("O&pen", grpSnapshot);
    btnOpen->setObjectName("btnOpen");
    btnOpen->setGeometry(364, 47, 76, 26);

    Label("Snapshot size:", grpSnapshot, 14, 90);
    ckSmallSize = new QCheckBox("Small Size", grpSnapshot);
    ckSmallSize->setObjectName("ckSmallSize");
    ckSmallSize->setGeometry(150, 86, 120, 22);
    ckFullSize = new QCheckBox("Full Size", grpSnapshot);
    ckFullSize->setObjectName("ckFullSize");
    ckFullSize->setGeometry(280, 86, 120, 22);

    Label("Snapshot format:", grpSnapshot, 14, 122);
    ckBmp = new QCheckBox("BMP", grpSnapshot);
    ckBmp->setObjectName("ckBmp");
    ckBmp->setGeometry(150, 118, 120, 22);
    ckJpg = new QCheckBox("JPG", grpSnapshot);
    ckJpg->setObjectName("ckJpg");
    ckJpg->setGeometry(280, 118, 120, 22);

    Label("Jpg Compression Quality:", grpSnapshot, 14, 158);
    spedCmp = new QSpinBox(grpSnapshot);
    spedCmp->setObjectName("spedCmp");
    spedCmp->setGeometry(180, 153, 64, 26);
    // The slider below uses the same 1..100 range, so their values map one to one.
    spedCmp->setRange(1, 100);
    // Only the arrows change the value.
    if (auto* text = spedCmp->findChild<QLineEdit*>()) text->setReadOnly(true);
    Label("(The higher the value, the better the image quality.)", grpSnapshot, 14, 186);
    trcCmp = new QSlider(Qt::Horizontal, grpSnapshot);
    trcCmp->setObjectName("trcCmp");
    trcCmp->setGeometry(14, 212, 426, 32);
    trcCmp->setRange(1, 100);
    trcCmp->setTickPosition(QSlider::TicksBelow);
    trcCmp->setTickInterval(10);

    rdGrpPriority = new QGroupBox("Work priority", this);
    rdGrpPriority->setObjectName("rdGrpPriority");
    rdGrpPriority->setGeometry(12, 278, 456, 56);
    rdGrpPriorityItems = new QButtonGroup(this);
    // The list order fixes the button ids 0..3 that are stored under "priority"; reordering it
    // changes what every stored number means.
    const QStringList priorities{"Idle", "Normal", "Lower", "Lowest"};
    for (int i = 0; i < priorities.size(); ++i) {
        auto* item = new QRadioButton(priorities[i], rdGrpPriority);
        item->setObjectName("rdPriority" + priorities[i]);
        item->setGeometry(14 + i * 110, 24, 100, 22);
        rdGrpPriorityItems->addButton(item, i);
    }

    Label("Simultaneous conversions:", this, 24, 348);
    cmbSimultaneous = new QComboBox(this);
    cmbSimultaneous->setObjectName("cmbSimultaneous");
    cmbSimultaneous->setGeometry(200, 343, 110, 26);
    // Automatic carries kSimultaneousAutomatic as its data and each count n carries n, so the
    // combo's data, not its index, is what gets stored.
    cmbSimultaneous->addItem("Automatic", kSimultaneousAutomatic);
    for (int n = 1; n <= kMaxSimultaneous; ++n) cmbSimultaneous->addItem(QString::number(n), n);

    auto button = [this](const char* name, const QString& text, int left) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setGeometry(left, 382, 80, 27);
        // With autoDefault off, focusing one of these buttons doesn't make it the default, so
        // Enter stays on "&Ok".
        b->setAutoDefault(false);
        return b;
    };
    btnDefault = button("btnDefault", "&Default", 208);
    btnOk = button("btnOk", "&Ok", 298);
    btnCancel = button("btnCancel", "&Cancel", 388);
    btnOk->setDefault(true);

    // clicked fires only on user clicks, not on setChecked, so FormShow and "&Default" change the
    // boxes without running these handlers.
    connect(ckFullSize, &QCheckBox::clicked, this, [this] { ckFullSizeClick(); });
    connect(ckSmallSize, &QCheckBox::clicked, this, [this] { ckSmallSizeClick(); });
    connect(ckBmp, &QCheckBox::clicked, this, [this] { ckBmpClick(); });
    connect(ckJpg, &QCheckBox::clicked, this, [this] { ckJpgClick(); });
    // valueChanged fires on programmatic changes too; the two handlers set each other, and the
    // exchange stops because setValue with an unchanged value emits nothing.
    connect(trcCmp, &QSlider::valueChanged, this, [this] { trcCmpChange(); });
    connect(spedCmp, &QSpinBox::valueChanged, this, [this] { spedCmpChange(); });
    connect(btnBrows, &QPushButton::clicked, this, [this] { btnBrowsClick(); });
    connect(btnOpen, &QPushButton::clicked, this, [this] { btnOpenClick(); });
    connect(btnDefault, &QPushButton::clicked, this, [this] { btnDefaultClick(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

// ---------------------------------------------------------------- showing

void TfrmPreference::showEvent(QShowEvent* event) {
    // Loading before the base showEvent means the controls already hold the stored values when the
    // dialog first paints.
    FormShow();
    QDialog::showEvent(event);
}

void TfrmPreference::FormShow() {
    setFixedSize(kWidth, kHeight);  // the look follows the application-wide theme
    // The ranges are set before any value is loaded, so SetQuality clamps a stored quality into
    // 1..100.
    spedCmp->setRange(1, 100);
    trcCmp->setRange(1, 100);

    IniFile settings = SettingsIni();
    QString folder = settings.ReadString(kSettings, "SnapOutPutDir", platform::DefaultFolderText());
    // An unwritable stored folder is replaced by the default path and written back at once, before
    // any button is pressed, so "&Cancel" does not undo it.
    if (!TGlobalObject::IsFolderWritable(folder)) {
        folder = platform::DefaultFolderPath();
        settings.WriteString(kSettings, "SnapOutPutDir", folder);
    }
    // The box shows the resolved folder, while the stored value may be the default's text form;
    // SnapFolderToStore maps it back on "&Ok".
    edtSnapDirectory->setText(platform::ResolveFolder(folder));
    edtSnapDirectory->setCursorPosition(0);
    QPalette p = edtSnapDirectory->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Midlight));
    edtSnapDirectory->setPalette(p);

    // Every box shows what is stored, so that a box ticked and then cancelled
    // does not come back (and get stored by the next "&Ok"). A file that has
    // both boxes of a pair cleared, which this dialog never writes, shows the
    // first one ticked.
    auto stored = [&](const char* key) { return settings.ReadInteger(kSettings, key, 1) == 1; };
    ckFullSize->setChecked(stored("snapFullSize"));
    ckSmallSize->setChecked(stored("snapSmallSize"));
    ckBmp->setChecked(stored("snapBmp"));
    ckJpg->setChecked(stored("snapJpg"));
    if (!ckFullSize->isChecked() && !ckSmallSize->isChecked()) ckFullSize->setChecked(true);
    if (!ckBmp->isChecked() && !ckJpg->isChecked()) ckBmp->setChecked(true);
    // The quality controls are enabled only while JPG is ticked.
    EnableQuality(ckJpg->isChecked());

    // A missing key gives quality 30; "&Default" puts 20.
    SetQuality(settings.ReadInteger(kSettings, "jpgCmp", 30));
    SetPriority(settings.ReadInteger(kSettings, "Priority", 1));
    SetSimultaneous(SimultaneousSetting(settings));
}

void TfrmPreference::EnableQuality(bool on) {
    spedCmp->setEnabled(on);
    trcCmp->setEnabled(on);
}

void TfrmPreference::SetQuality(int quality) {
    spedCmp->setValue(quality);  // kept within 1..100; the bar follows
    trcCmp->setValue(spedCmp->value());
}

// A stored priority outside 0..3 shows "Normal", the priority a run then
// keeps; "&Ok" would otherwise store a value no run can use.
void TfrmPreference::SetPriority(int index) {
    if (index < 0 || index > 3) index = 1;
    rdGrpPriorityItems->button(index)->setChecked(true);
}

void TfrmPreference::SetSimultaneous(int setting) {
    // findData returns -1 for a value not in the list, and max(0, ...) turns that into index 0.
    // For example, a stored count above kMaxSimultaneous shows "Automatic".
    cmbSimultaneous->setCurrentIndex(std::max(0, cmbSimultaneous->findData(setting)));
}

// ---------------------------------------------------------------- the boxes

// At least one size and one format stay ticked.
void TfrmPreference::ckFullSizeClick() {
    // The click has already flipped the box. If that left both sizes clear, the box is ticked
    // again, so unticking the only ticked size does nothing.
    if (!ckSmallSize->isChecked()) ckFullSize->setChecked(true);
}

void TfrmPreference::ckSmallSizeClick() {
    if (!ckFullSize->isChecked()) ckSmallSize->setChecked(true);
}

void TfrmPreference::ckBmpClick() {
    if (!ckJpg->isChecked()) ckBmp->setChecked(true);
}

void TfrmPreference::ckJpgClick() {
    if (!ckBmp->isChecked()) ckJpg->setChecked(true);
    // The quality controls follow JPG's final state, after any re-tick.
    EnableQuality(ckJpg->isChecked());
}

void TfrmPreference::trcCmpChange() {
    const int v = trcCmp->value();
    if (v >= 1 && v <= 100) spedCmp->setValue(v);
}

void TfrmPreference::spedCmpChange() {
    const int v = spedCmp->value();
    if (v >= 1 && v <= 100) trcCmp->setValue(v);
}

// ---------------------------------------------------------------- buttons

void TfrmPreference::btnOpenClick() {
    // The folder opened is read from the settings file, not from the box; it opens only when the
    // box holds more than two characters and the main window has set OpenDesktop.
    const QString stored =
        SettingsIni().ReadString(kSettings, "SnapOutPutDir", platform::DefaultFolderText());
    if (edtSnapDirectory->text().size() > 2 && OpenDesktop)
        OpenDesktop(platform::ResolveFolder(stored));
}

void TfrmPreference::btnBrowsClick() {
    const QString shown = edtSnapDirectory->text();
    const QString chosen = prompts_.ChooseFolder(shown);
    QString newShown;
    const BrowseOutcome outcome =
        ApplyBrowsedFolder(chosen, shown, prompts_, &newShown, "SnapOutPutDir");
    // Only an Accepted or Replaced outcome changes the box; any other outcome leaves the shown
    // folder as it was.
    if (outcome == BrowseOutcome::Accepted || outcome == BrowseOutcome::Replaced) {
        edtSnapDirectory->setText(newShown);
        edtSnapDirectory->setCursorPosition(0);
    }
}

// Changes the controls only; nothing is written until "&Ok".
void TfrmPreference::btnDefaultClick() {
    // The box shows the resolved default; SnapFolderToStore turns it back into the default's text
    // form when "&Ok" stores it.
    edtSnapDirectory->setText(platform::ResolveFolder(platform::DefaultFolderText()));
    edtSnapDirectory->setCursorPosition(0);
    ckBmp->setChecked(true);
    ckJpg->setChecked(false);
    EnableQuality(false);
    ckFullSize->setChecked(true);
    ckSmallSize->setChecked(false);
    SetPriority(1);
    SetQuality(20);
    SetSimultaneous(kSimultaneousAutomatic);
}

// For example, an empty box, or one showing exactly DefaultFolderPath(), stores
// DefaultFolderText(); any other text is stored as it stands.
QString TfrmPreference::SnapFolderToStore(const QString& shown) {
    if (shown.isEmpty() || shown == platform::DefaultFolderPath())
        return platform::DefaultFolderText();
    return shown;
}

void TfrmPreference::btnOkClick() {
    // Values are gathered first and passed in one WriteValues call, so a failure is reported once
    // for the whole set.
    QList<QPair<QString, QString>> values{
        {"snapOutPutDir", SnapFolderToStore(edtSnapDirectory->text())},
        {"snapBmp", Flag(ckBmp)},
        {"snapJpg", Flag(ckJpg)},
        {"snapFullSize", Flag(ckFullSize)},
        {"snapSmallSize", Flag(ckSmallSize)},
    };
    if (spedCmp->value() > 0) values.append({"jpgCmp", QString::number(spedCmp->value())});
    // checkedId is the button id 0..3 given in BuildControls; SetPriority checks one of them on
    // every showing.
    values.append({"priority", QString::number(rdGrpPriorityItems->checkedId())});
    // The combo's data is stored: kSimultaneousAutomatic for "Automatic", otherwise the count
    // itself.
    values.append({kSimultaneousKey, QString::number(cmbSimultaneous->currentData().toInt())});
    IniFile settings = SettingsIni();
    if (!settings.WriteValues(kSettings, values)) {
        // Nothing is lost: the dialog stays open with every choice in it.
        prompts_.MessageBox("Warning",
                            "The settings could not be saved to " + settings.Path() + ".",
                            MsgIcon::Warning, MsgButtons::Ok);
        return;
    }
    // The dialog closes only after the write succeeded.
    accept();
}

void TfrmPreference::btnCancelClick() {
    reject();
}

}  // namespace fw
