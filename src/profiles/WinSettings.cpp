#include "profiles/WinSettings.h"

#include "platform/Prompts.h"
#include "profiles/FormatFile.h"
#include "profiles/WinFormatList.h"
#include "settings/GlobalUnit.h"
#include "settings/IniFile.h"
#include "widgets/WinElidedComboBox.h"
#include "widgets/WinListLook.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

#include <algorithm>
#include <tuple>
#include <vector>

namespace fw {

namespace {

constexpr int kParamRowHeight = 18;
// The boxes of a group sit on a grid of lines and two columns (the audio
// group's lines a little lower than the video group's); a box the user types
// into is 21 pixels high, a list-only box 24.
constexpr int kLineTop[2][kDialogLines] = {{15, 46, 81}, {18, 50, 84}};  // by group
constexpr int kColumnLeft[2] = {94, 298};
constexpr int kBoxWidth = 105;
constexpr int kLeftBoxRight = kColumnLeft[0] + kBoxWidth;

QRect BoxPlace(const TProfileField& field) {
    const int top = kLineTop[field.group == TFieldGroup::Audio][field.line];
    return {kColumnLeft[field.column], top, kBoxWidth, field.Editable() ? 21 : 24};
}

// The rows of the list-only boxes: the row under the keyboard focus is
// filled light blue and framed, the others are white; one line of black
// text, 3 pixels in from either side, cut with an ellipsis.
class TParamRowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QRect r = option.rect;
        const bool focused =
            option.state.testAnyFlags(QStyle::State_Selected | QStyle::State_HasFocus);
        p->save();
        if (focused) {
            p->fillRect(r, Qt::white);
            p->fillRect(r.adjusted(2, 2, -2, -2), kFocusRowFill);
            p->setPen(kFocusRowFrame);
            p->setBrush(Qt::NoBrush);
            p->drawRect(r.adjusted(1, 1, -2, -2));
        } else {
            p->fillRect(r, Qt::white);
        }
        const QRect textRect = r.adjusted(3, 0, -3, 0);
        const QString text = option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight,
                                                           textRect.width());
        p->setPen(Qt::black);
        p->setFont(option.font);
        p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kParamRowHeight);
    }
};

QStringList ItemsOf(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

}  // namespace

TfrmSettings::TfrmSettings(IPrompts& prompts, QWidget* parent)
    : QDialog(parent), prompts_(prompts) {
    setObjectName("frmSettings");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(kWidth, kHeight);
    BuildControls();
    setWindowTitle("Settings");
}

TfrmSettings::~TfrmSettings() = default;

// ---------------------------------------------------------------- controls

QComboBox* TfrmSettings::MakeBox(QGroupBox* group, const TProfileField& field) {
    const TParamBox box = field.box;
    const QRect boxRect = BoxPlace(field);
    // The label ends just left of its box, in the room from the group's edge
    // (or the box to its left) to its box; FitLabels then sizes the text.
    const int roomLeft = field.column == 0 ? 4 : kLeftBoxRight + 6;
    auto* caption = new QLabel(QString::fromLatin1(field.label), group);
    caption->setGeometry(roomLeft, boxRect.top() + (field.Editable() ? 2 : 4),
                         boxRect.left() - 4 - roomLeft, 18);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labels_.append(caption);
    QComboBox* combo = field.Editable() ? new QComboBox(group) : new TElidedComboBox(group);
    combo->setObjectName(QLatin1String(field.widgetName));
    combo->setGeometry(boxRect);
    if (field.Editable()) {
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCompleter(nullptr);  // a typed text stays as typed
        connect(combo->lineEdit(), &QLineEdit::textEdited, this,
                [this, box, combo](const QString& text) {
                    panel_.TypeText(box, text);
                    // The combo box keeps its old row while the user types: make it
                    // follow the panel, without losing the text or the caret.
                    const int row = panel_.Box(box).current;
                    if (combo->currentIndex() != row) {
                        const int caret = combo->lineEdit()->cursorPosition();
                        const QSignalBlocker quiet(combo);
                        combo->setCurrentIndex(row);
                        combo->setEditText(text);
                        combo->lineEdit()->setCursorPosition(caret);
                    }
                });
    } else {
        combo->setItemDelegate(new TParamRowDelegate(combo));
    }
    connect(combo, &QComboBox::currentIndexChanged, this, [this, box, combo](int row) {
        if (row < 0) return;
        panel_.Box(box).SelectRow(row);
        combo->setPlaceholderText(QString());
    });
    combo->installEventFilter(this);
    caption->setBuddy(combo);
    boxes_[int(box)] = combo;
    return combo;
}

void TfrmSettings::BuildControls() {
    for (int i = 0; i < kParamBoxCount; ++i) boxes_.append(nullptr);

    auto* lblFormat = new QLabel("Output Format:", this);
    lblFormat->setGeometry(4, 44, 110 - 4 - 4, 18);
    lblFormat->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labels_.append(lblFormat);

    grpbxVideo = new QGroupBox("Video Options", this);
    grpbxVideo->setObjectName("grpbxVideo");
    grpbxVideo->setGeometry(16, 72, 425, 116);
    grpbxAudio = new QGroupBox("Audio Options", this);
    grpbxAudio->setObjectName("grpbxAudio");
    grpbxAudio->setGeometry(16, 194, 425, 118);

    // The boxes in reading order, which is also the order of the Tab key.
    std::vector<const TProfileField*> fields;
    for (const TProfileField& f : ProfileFields()) fields.push_back(&f);
    std::sort(fields.begin(), fields.end(), [](const TProfileField* a, const TProfileField* b) {
        return std::tuple(a->group, a->line, a->column) < std::tuple(b->group, b->line, b->column);
    });
    QList<QWidget*> order;
    for (const TProfileField* f : fields)
        order << MakeBox(f->group == TFieldGroup::Video ? grpbxVideo : grpbxAudio, *f);
    cmbVideoSize = BoxWidget(TParamBox::VideoSize);
    cmbVideoBitRate = BoxWidget(TParamBox::VideoBitRate);
    cmbVideoEncoder = BoxWidget(TParamBox::VideoEncoder);
    cmbFrameRate = BoxWidget(TParamBox::FrameRate);
    cmbZoom = BoxWidget(TParamBox::Zoom);
    cmbSamplerate = BoxWidget(TParamBox::SampleRate);
    cmbAudioBitRate = BoxWidget(TParamBox::AudioBitRate);
    cmbAudioEncoder = BoxWidget(TParamBox::AudioEncoder);
    cmbChannel = BoxWidget(TParamBox::Channel);
    cmbVolume = BoxWidget(TParamBox::Volume);

    auto button = [this](const char* name, const QString& text, int left) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setGeometry(left, 324, 80, 27);
        b->setAutoDefault(false);  // the focus never makes a button the default
        return b;
    };
    btnDefault = button("btnDefault", "&Default", 169);
    btnOk = button("btnOk", "&Ok", 265);
    btnCancel = button("btnCancel", "&Cancel", 361);
    btnOk->setDefault(true);  // Enter in a box is Ok, which checks every value
    connect(btnDefault, &QPushButton::clicked, this, [this] { btnDefaultClick(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    FitLabels();

    // Created last, so that its list drops down over the groups.
    formatDropDown = new TFormatDropDown(TFormatDropDown::Mode::SettingsDialog, this, this);
    formatDropDown->SetBoxGeometry(QRect(110, 43, 331, 22));
    connect(formatDropDown, &TFormatDropDown::FormatBoxChanged, this, [this] { edt1Change(); });
    formatDropDown->lst1->raise();
    order.prepend(formatDropDown->imgbtn1);
    order.prepend(formatDropDown->edt1);
    order << btnDefault << btnOk << btnCancel;
    for (int i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

// The boxes keep the places of the design, which was drawn for a narrow
// 8-point face; with a wider face the labels get a smaller size of it, the
// same for all, until each fits the room left of its box, but never below the
// platform's small size: a label that still does not fit is cut with an
// ellipsis and shows its whole text as a tool tip.
void TfrmSettings::FitLabels() {
    QFont font = labels_.first()->font();
    double small = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont).pointSizeF();
    if (small <= 0) small = 7.0;  // a size given in pixels
    const double floor = std::min(font.pointSizeF(), small);
    auto fits = [&] {
        const QFontMetrics metrics(font);
        for (const QLabel* label : labels_)
            if (metrics.horizontalAdvance(label->text()) > label->width()) return false;
        return true;
    };
    while (!fits() && font.pointSizeF() - 0.25 >= floor)
        font.setPointSizeF(font.pointSizeF() - 0.25);
    const QFontMetrics metrics(font);
    for (QLabel* label : labels_) {
        label->setFont(font);
        const QString whole = label->text();
        const QString shown = metrics.elidedText(whole, Qt::ElideRight, label->width());
        if (shown != whole) {
            label->setText(shown);
            label->setToolTip(whole);
        }
    }
}

QComboBox* TfrmSettings::BoxWidget(TParamBox box) const {
    return boxes_.value(int(box));
}

std::optional<TParamBox> TfrmSettings::BoxOf(const QObject* widget) const {
    for (TParamBox box : TParameterPanel::Boxes())
        if (boxes_.value(int(box)) == widget) return box;
    return std::nullopt;
}

QString TfrmSettings::ProfileName() const {
    return formatDropDown->DialogProfileName;
}

QString TfrmSettings::ProfileCode() const {
    return formatDropDown->DialogProfileCode;
}

int TfrmSettings::CurrentCode() const {
    return formatDropDown->DialogProfileCode.toInt();
}

// ---------------------------------------------------------------- showing

void TfrmSettings::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TfrmSettings::FormShow() {
    setFixedSize(kWidth, kHeight);  // the look follows the application-wide theme
    closing_ = false;
    pendingExits_.clear();
    building_ = true;
    formatDropDown->BuildFormatList();
    building_ = false;
    // The code is read as the conversion reads it, so that the dialog edits
    // the choices the next conversion uses (text that is no number: 1).
    const IniFile settings = SettingsIni();
    const int code = settings.ReadInteger("settings", "FormatCode", 1);
    formatDropDown->DialogProfileCode = QString::number(code);
    formatDropDown->DialogProfileName =
        settings.ReadString("settings", "FormatName", "iPod Video MPEG-4");
    RefillForCurrentProfile(TParameterPanel::RestoreMode::Show);
}

void TfrmSettings::RefillForCurrentProfile(TParameterPanel::RestoreMode mode) {
    const int code = CurrentCode();
    panel_.FillParameterBoxes(ReadFormatProfile(FormatIni(), code));
    panel_.RestoreParameterChoices(SettingsIni(), code, mode);
    panel_.EnableGroups();
    ShowPanel();
}

void TfrmSettings::edt1Change() {
    if (building_) return;
    RefillForCurrentProfile(TParameterPanel::RestoreMode::Switch);
}

void TfrmSettings::ShowPanel() {
    for (TParamBox box : TParameterPanel::Boxes()) ShowBox(box);
}

void TfrmSettings::ShowBox(TParamBox box) {
    QComboBox* combo = BoxWidget(box);
    const TParamBoxState& state = panel_.Box(box);
    const QSignalBlocker quiet(combo);
    if (ItemsOf(combo) != state.rows) {
        combo->clear();
        combo->addItems(state.rows);
    }
    combo->setMaxVisibleItems(std::max(1, int(state.rows.size())));  // every row at once
    combo->setCurrentIndex(state.current);
    if (combo->isEditable()) {
        const QSignalBlocker quietText(combo->lineEdit());
        if (combo->currentText() != state.text) combo->setEditText(state.text);
        combo->lineEdit()->setCursorPosition(0);
    } else {
        // A list-only box can show a stored text that none of its rows has.
        combo->setPlaceholderText(state.current < 0 ? state.text : QString());
    }
    combo->setEnabled(state.enabled);
}

// ---------------------------------------------------------------- the boxes

bool TfrmSettings::eventFilter(QObject* watched, QEvent* event) {
    const std::optional<TParamBox> box = BoxOf(watched);
    if (!box || !TParameterPanel::IsEditable(*box)) return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Opening the box's own list or leaving the application is not
        // leaving the box. The check runs once the focus has settled, since
        // it may show a message box.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !closing_) {
            pendingExits_.append(*box);
            QMetaObject::invokeMethod(
                this, [this] { RunPendingExits(); }, Qt::QueuedConnection);
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Only characters are filtered: navigation keys, Enter, Escape, Tab
        // and shortcuts go their usual way.
        if (text.size() != 1 ||
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        const QChar c = text[0];
        if (c != kBackspaceKey && c.category() == QChar::Other_Control) return false;
        return !BoxKeyPress(*box, c);
    }
    return QDialog::eventFilter(watched, event);
}

bool TfrmSettings::BoxKeyPress(TParamBox box, QChar key) {
    // The panel follows the box's text as it is typed.
    const TKeyVerdict verdict = panel_.FilterKey(box, key);
    if (verdict == TKeyVerdict::Pass) return true;
    if (verdict == TKeyVerdict::DropWithMessage)
        prompts_.MessageBox(QApplication::applicationDisplayName(), NotNumericalMessage(),
                            MsgIcon::None, MsgButtons::Ok);
    QApplication::beep();
    return false;
}

bool TfrmSettings::cmbVideoSizeKeyPress(QChar key) {
    return BoxKeyPress(TParamBox::VideoSize, key);
}
bool TfrmSettings::cmbVideoBitRateKeyPress(QChar key) {
    return BoxKeyPress(TParamBox::VideoBitRate, key);
}
bool TfrmSettings::cmbSamplerateKeyPress(QChar key) {
    return BoxKeyPress(TParamBox::SampleRate, key);
}
bool TfrmSettings::cmbAudioBitRateKeyPress(QChar key) {
    return BoxKeyPress(TParamBox::AudioBitRate, key);
}

void TfrmSettings::ReportCheck(TParamBox box, const TValueCheck& check) {
    if (check.Accepted()) return;
    const QString caption =
        check.caption.isEmpty() ? QApplication::applicationDisplayName() : check.caption;
    prompts_.MessageBox(caption, check.message, MsgIcon::None, MsgButtons::Ok);
    panel_.ApplyCheck(box, check);
    ShowBox(box);
}

void TfrmSettings::BoxExit(TParamBox box) {
    if (closing_ || !panel_.Box(box).enabled) return;
    ReportCheck(box, panel_.CheckBoxValue(box));
}

void TfrmSettings::cmbVideoSizeExit() {
    BoxExit(TParamBox::VideoSize);
}
void TfrmSettings::cmbVideoBitRateExit() {
    BoxExit(TParamBox::VideoBitRate);
}
void TfrmSettings::cmbSamplerateExit() {
    BoxExit(TParamBox::SampleRate);
}
void TfrmSettings::cmbAudioBitRateExit() {
    BoxExit(TParamBox::AudioBitRate);
}

void TfrmSettings::RunPendingExits() {
    while (!pendingExits_.isEmpty()) BoxExit(pendingExits_.takeFirst());
}

// Every value that reaches the encoder is checked once more: a value the user
// never left (or that came from a row of the format file) is reported like a
// value left behind, and the dialog stays open to show what the box now holds.
bool TfrmSettings::ChoicesConvertible() {
    for (TParamBox box : TParameterPanel::Boxes()) {
        if (!TParameterPanel::IsEditable(box) || !panel_.Box(box).enabled) continue;
        const TValueCheck check = panel_.CheckBoxValue(box);
        if (check.Accepted()) continue;
        ReportCheck(box, check);
        BoxWidget(box)->setFocus(Qt::OtherFocusReason);
        pendingExits_.clear();  // this box was just checked
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- buttons

void TfrmSettings::btnOkClick() {
    // A box left by the press on Ok is judged here, on what the user typed:
    // its leave check, still waiting when press and release come together,
    // would put the fallback in first and let it be stored unseen.
    pendingExits_.clear();
    if (!ChoicesConvertible()) return;
    const int code = CurrentCode();
    IniFile settings = SettingsIni();
    const bool saved = panel_.SaveParameterChoices(settings, ReadFormatProfile(FormatIni(), code),
                                                   ProfileName()) &&
                       formatDropDown->SaveFormatListState() &&
                       settings.WriteValues("settings", {{"FormatName", ProfileName()},
                                                         {"FormatCode", ProfileCode()}});
    if (!saved) {
        // Nothing is lost: the dialog stays open with every choice in it.
        prompts_.MessageBox("Warning",
                            "The settings could not be saved to " + settings.Path() + ".",
                            MsgIcon::Warning, MsgButtons::Ok);
        return;
    }
    closing_ = true;
    formatDropDown->CloseList();
    accept();
}

void TfrmSettings::btnDefaultClick() {
    panel_.ApplyProfileDefaults(ReadFormatProfile(FormatIni(), CurrentCode()));
    ShowPanel();
}

void TfrmSettings::btnCancelClick() {
    reject();
}

void TfrmSettings::reject() {
    closing_ = true;
    pendingExits_.clear();
    formatDropDown->CloseList();
    QDialog::reject();
}

}  // namespace fw
