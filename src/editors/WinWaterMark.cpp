/*
 * Lets the user place text and picture items over a task's source video, set brightness, contrast,
 * saturation and exposure, and write them back to the task's record. Each row of the list `lsbox`
 * and the layer at the same index in `ImgView` stand for one item: `AppendRow`, delete, up and
 * down change both together, so `Rows()` in layer order is also list order. Player frames reach
 * `FFPlayerHook`, which keeps the raw frame, adjusts a copy and hands it to `ShowHookedPicture` on
 * the dialog's own thread. `busy_` is shared by that hook and the buttons that change play state
 * or rows. Only "Ok" writes the record, and `done` releases rows and frames however the dialog
 * closes.
 */
#include "editors/WinWaterMark.h"

#include "effects/Adjustments.h"
#include "effects/FrameHook.h"
#include "effects/ImageItem.h"
#include "effects/WaterMarkKinds.h"
#include "engine/EngineLoader.h"
#include "engine/Player.h"
#include "jobs/TaskRecord.h"
#include "jobs/TimeTexts.h"
#include "platform/Prompts.h"
#include "settings/HelpPages.h"
#include "widgets/WinEngineLibraries.h"
#include "widgets/WinErrorHandler.h"
#include "widgets/WinItemRows.h"
#include "widgets/WinLayerView.h"
#include "widgets/WinPlacement.h"
#include "widgets/WinPlayerView.h"
#include "widgets/WinRangeBar.h"
#include "widgets/WinTrackBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QShowEvent>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <stdexcept>

namespace fw {

using effects::TWmItemRec;
using effects::TWmItemRow;

namespace {

// Holds `loading_` up while controls are set by the program.
class TLoading {
  public:
    // The counter goes up here and back down in the destructor, so guards can nest. Handlers that
    // test `loading_` ignore changes the program makes to controls while any guard is alive.
    explicit TLoading(int& counter) : counter_(counter) { ++counter_; }
    ~TLoading() { --counter_; }
    TLoading(const TLoading&) = delete;
    TLoading& operator=(const TLoading&) = delete;

  private:
    int& counter_;
};

}  // namespace

// ---------------------------------------------------------------- item layer

// A row's layer: its item drawn by the conversion's own routines at the
// layer's place, so the view shows exactly what the conversion will draw.
class TfrmWaterMark::TItemLayer : public TViewLayer {
  public:
    QString Text;
    TWmItemRec Item;
    // Set once when the row is appended, and never reloaded from `Text` later.
    QImage Picture;  // the picture of a kind that draws one; null when it cannot be loaded

    // Packs the layer back into the row form that `Rows()` and `SaveItems` use. `Location` and
    // `Opacity` are the layer's own fields, which the view changes.
    TWmItemRow Row() const { return TWmItemRow{Text, Item, Location, Opacity}; }

    // Draws at the `box` the view passes in, not at `Location`, so the item follows whatever box
    // the view uses.
    void Draw(QImage& picture, const QRect& box) const override {
        const effects::TWmRec item = effects::ItemOf(TWmItemRow{Text, Item, QRectF(box), Opacity});
        effects::KindRules(Item.Kind).Draw(picture, item, Picture);
    }
    // Picture kinds count as empty when their picture failed to load; every other kind counts as
    // empty when its text is empty.
    bool IsEmpty() const override {
        return effects::KindRules(Item.Kind).DrawsPicture ? Picture.isNull() : Text.isEmpty();
    }
};

// ---------------------------------------------------------------- building

TfrmWaterMark::TfrmWaterMark(TlvFilesRecord& record, IPrompts& prompts, QWidget* parent)
    : QDialog(parent),
      record_(record),
      prompts_(prompts),
      FFPlayer(std::make_unique<engine::TFFPlayer>()),
      // A source that cannot be played leaves Play on, as the dialog opens.
      transport_(*FFPlayer, {.UnplayableLooksLike = TTransportState::Closed}) {
    setObjectName("frmWaterMark");
    setWindowTitle("Water Mark");
    setModal(true);
    // The same fixed size is set again in `FormShow`.
    setFixedSize(786, 605);
    BuildControls();
    // Connects the player's events to this dialog once, for the dialog's whole life.
    BindPlayerEvents(*FFPlayer, this);
}

// The hook is switched off and its handler cleared before the transport closes, so no frame
// arrives at a dialog that is being destroyed.
TfrmWaterMark::~TfrmWaterMark() {
    // No hook may reach the dialog while it goes.
    FFPlayer->Hook = false;
    FFPlayer->OnHook = nullptr;
    transport_.Close(false);
}

void TfrmWaterMark::SetHook(bool on) {
    FFPlayer->Hook = on;
}

// ---------------------------------------------------------------- opening

void TfrmWaterMark::showEvent(QShowEvent* event) {
    // Centring happens before the base show, and only on the first show.
    if (!shown_) CentreOnOwner(this, parentWidget());
    QDialog::showEvent(event);
    // `FormShow` runs once per dialog, and only inside `RunGuarded`. Later showings do only the
    // base class's work.
    if (shown_) return;
    shown_ = true;
    RunGuarded([this] { FormShow(); });
}

// These are the controls' starting values for a new item. Setting them under the guard keeps any
// selected layer unchanged.
void TfrmWaterMark::SetItemControlDefaults() {
    const TLoading loading(loading_);
    trcTextHoriz->setRange(0, 100);
    trcTextVert->setRange(0, 100);
    trcTextHoriz->setValue(0);
    trcTextVert->setValue(0);
    edtTextHoriz->setText("0");
    edtTextVert->setText("0");
    trcTextTran->setValue(125);
    edtTextTran->setText("125");
    EnablePositionSliders(false);
    rb1->setChecked(true);
    suiColorBoxbackground->setCurrentIndex(2);  // green
    suiColorBoxcmb->setCurrentIndex(12);        // blue
    // The items' usual face when the machine has it, else the list's first.
    const int usual = suiFontCmb->findText(effects::TWmFont().Name);
    // `findText` gives -1 when the face is missing, and the list's first entry is used then.
    suiFontCmb->setCurrentIndex(usual >= 0 ? usual : 0);
    suiFontSizeCmb->setCurrentText("26");
    for (QCheckBox* c : {suiChkBold, suiChkItalic, suiChkUnderline, suiChkStrikeOut})
        c->setChecked(false);
    EnableTextControls(true);
    suiColorBoxbackground->setEnabled(true);
    edtStart->clear();
    edtEnd->clear();
}

// The effect values are copied into the controls under the guard. The cached values are then read
// back from the controls, so they hold whatever the sliders kept.
void TfrmWaterMark::FormShow() {
    setFixedSize(786, 605);
    pgc->setCurrentIndex(0);
    ImgView->show();
    imgPreview->hide();
    {
        const TLoading loading(loading_);
        suiFontSizeCmb->clear();
        // Fills 64 entries, sizes 7 through 70. This runs before `SetItemControlDefaults` picks
        // "26".
        for (int size = 7; size <= 70; ++size) suiFontSizeCmb->addItem(QString::number(size));
        trcBrightness->setValue(record_.Brightness);
        trcContrast->setValue(record_.Contrast);
        trcSaturation->setValue(record_.Saturation);
        trcExposure->setValue(record_.Exposure);
        chkProcessText->setChecked(record_.ProcessText);
        chkProcessImage->setChecked(record_.ProcessImage);
    }
    brightness_ = trcBrightness->value();
    contrast_ = trcContrast->value();
    saturation_ = trcSaturation->value();
    exposure_ = trcExposure->value();
    crop_ = {.Top = record_.CropTop,
             .Left = record_.CropLeft,
             .Bottom = record_.CropBottom,
             .Right = record_.CropRight};
    SetItemControlDefaults();
    setWindowTitle(effects::WaterMarkCaption(record_.SourceFile));

    EnsureEngineLibraries();  // without them the player refuses the file
    // `opened_` is set by `FFPlayerFileOpen`, not by this return value. The check below therefore
    // asks whether the player reported the file, which a true return alone does not prove.
    const bool opened = transport_.Open(record_.SourceFile, imgPreview);
    ShowTransport();
    if (!opened_) {
        // The reason shown is chosen in this order: missing engine libraries first, then nothing
        // when `Open` returned true, else the player's last error.
        const QString why = !engine::EngineLibrariesLoaded() ? engine::EngineLoadError()
                            : opened                         ? QString()
                                                             : FFPlayer->LastError();
        // A source that cannot be played still has its items: they are shown
        // over an empty picture and "&Ok" keeps them.
        RestoreItems();
        ShowWithoutSource();
        // The last row is selected and its controls loaded, as `FFPlayerFileOpen` does when the
        // file opens.
        if (lsbox->count() > 0) {
            SelectListRow(lsbox->count() - 1);
            lsboxClick();
        }
        prompts_.MessageBox("Warning",
                            "The file cannot be played, so the items are shown without its "
                            "picture:\n" +
                                record_.SourceFile + (why.isEmpty() ? QString() : "\n" + why),
                            MsgIcon::Warning, MsgButtons::Ok);
    }
}

// Without the source its size and length are unknown: a stand-in picture
// that reaches every kept item shows them where they are, the position
// sliders reach as far, the time range cannot be chosen and nothing plays.
void TfrmWaterMark::ShowWithoutSource() {
    const QList<TWmItemRow> rows = Rows();
    const QSize standIn = effects::StandInPictureSize(rows, ImgView->PictureSize());
    ImgView->SetPictureSize(standIn);
    const TLoading loading(loading_);
    // With no length, `duration_` stays zero, so `EnableItemControls` keeps the range bar and its
    // buttons off.
    duration_ = 0;
    trcTextHoriz->setRange(0, standIn.width());
    trcTextVert->setRange(0, standIn.height());
    trcRange->SetMinimum(0);
    // The range bar reaches the last second any item uses, so restored ranges stay inside it.
    trcRange->SetMaximum(effects::LastItemSecond(rows));
    EnableItemControls(false);
    for (QWidget* w : std::initializer_list<QWidget*>{spdBtnPlay, spdBtnPause, trcPreview})
        w->setEnabled(false);
}

// Runs when the player opens the file. `screenWidth` and `screenHeight` are output values and are
// set to the preview panel's current size.
void TfrmWaterMark::FFPlayerFileOpen(int64_t duration, int frameWidth, int frameHeight,
                                     int& screenWidth, int& screenHeight) {
    const QSize area = imgPreview->ScreenSize();
    screenWidth = area.width();
    screenHeight = area.height();
    // The hook is off while sliders, sizes and rows are rebuilt, and is turned back on at the end
    // of this method.
    SetHook(false);
    opened_ = true;
    duration_ = duration;
    lblLength->setText("Duration:    " + MicrosToClock(duration));
    lblPTS->setText("0.0");
    {
        const TLoading loading(loading_);
        trcRange->SetMinimum(0);
        // The range bar counts whole seconds of the file. Its positions start as the full span,
        // from 0 to that maximum.
        trcRange->SetMaximum(effects::WholeSeconds(duration));
        trcRange->SetPositions(0, trcRange->Maximum());
        // Without a known length the range cannot be chosen: new items are
        // shown up to the end.
        trcRange->setEnabled(duration > 0);
        for (QToolButton* b :
             {btnStartUp1, btnStartUpStartDown, btnStartUpEndUp, btnStartUpEndDown})
            b->setEnabled(duration > 0);
        PrepareBar(trcPreview, duration);
        // Negative frame sizes are clamped to 0, so the position sliders never get a negative
        // maximum.
        trcTextHoriz->setRange(0, std::max(0, frameWidth));
        trcTextVert->setRange(0, std::max(0, frameHeight));
    }
    // The view keeps its earlier picture size unless both frame sides are positive.
    if (frameWidth > 0 && frameHeight > 0) ImgView->SetPictureSize(QSize(frameWidth, frameHeight));
    ImgView->SetDisplaySize(FFPlayer->DisplaySize());
    RestoreItems();
    if (lsbox->count() > 0) {
        SelectListRow(lsbox->count() - 1);
        // Controls are loaded only while the Watermark page's view is visible, although the row is
        // selected in any case.
        if (ImgView->isVisible()) lsboxClick();
    }
    SetHook(true);
}

// ---------------------------------------------------------------- preview

void TfrmWaterMark::FFPlayerHook(QImage& picture, int64_t pts) {
    std::lock_guard lock(busy_);
    // The raw frame is stored before the crop frame and adjustments are drawn, so `RawFrame`
    // returns the unmarked picture.
    rawFrame_.Put(picture, pts);
    DrawCropFrame(picture, crop_);
    effects::ApplyPreviewAdjustments(picture, brightness_, contrast_, saturation_, exposure_);
    // A redraw is queued onto the dialog's thread only when `handOver_.Put` returns true.
    if (handOver_.Put(picture, pts))
        QMetaObject::invokeMethod(
            this, [this] { ShowHookedPicture(); }, Qt::QueuedConnection);
}

// The layers shown are those of the picture's second, set with the picture.
void TfrmWaterMark::ShowHookedPicture() {
    // A null picture means nothing was waiting, so the view keeps what it shows.
    const auto [picture, time] = handOver_.Take();
    if (picture.isNull()) return;
    // Player times count from the file's start, as the items' seconds do.
    const int64_t second = effects::FrameSecond(time);
    for (int i = 0; i < ImgView->LayerCount(); ++i) {
        auto* layer = RowLayer(i);
        // Both ends are inclusive. An item set to seconds 5 to 10 shows for frames in second 5 up
        // to and including second 10, and hides at second 11.
        layer->Visible = layer->Item.StartSecond <= second && second <= layer->Item.EndSecond;
    }
    ImgView->SetPicture(picture);
    shownTime_ = time;
}

QImage TfrmWaterMark::RawFrame() const {
    return rawFrame_.Newest();
}

QImage TfrmWaterMark::EditorPicture() const {
    return ImgView->RenderedPicture();
}

// While paused the still picture is drawn again from the raw picture with
// the new values (without the crop frame). Items are placed only on the
// Watermark page: on the Effect page the picture goes to the player's panel.
void TfrmWaterMark::RerenderPaused() {
    // Only a paused player is redrawn here, because a playing one brings new frames through the
    // hook.
    if (!FFPlayer->IsPlaybackPaused()) return;
    QImage picture = RawFrame();
    if (picture.isNull()) return;
    // Detaching gives this copy its own pixels, so adjusting it leaves the stored raw frame
    // unchanged for the next redraw.
    picture.detach();
    effects::ApplyPreviewAdjustments(picture, brightness_, contrast_, saturation_, exposure_);
    if (pgc->currentIndex() != 0) {
        imgPreview->SurfaceLink()->Present(picture);
        return;
    }
    ImgView->SetPicture(picture);
    ImgView->show();
    ImgView->raise();
}

// The cached values are always updated, because the hook reads them for every frame. A paused
// picture is redrawn only for changes made by the user.
void TfrmWaterMark::EffectSliderChange() {
    brightness_ = trcBrightness->value();
    contrast_ = trcContrast->value();
    saturation_ = trcSaturation->value();
    exposure_ = trcExposure->value();
    if (!loading_) RerenderPaused();
}

// Only the controls are reset. The record keeps its values until "Ok".
void TfrmWaterMark::btnResetClick() {
    trcBrightness->setValue(effects::kNeutralBrightness);
    trcContrast->setValue(effects::kNeutralContrast);
    trcSaturation->setValue(effects::kNeutralSaturation);
    trcExposure->setValue(effects::kNeutralExposure);
    chkProcessText->setChecked(false);
    chkProcessImage->setChecked(false);
}

// Page 0 shows the item view; any other page shows the player's panel.
void TfrmWaterMark::pgcChange(int page) {
    const bool watermark = page == 0;
    ImgView->setVisible(watermark);
    imgPreview->setVisible(!watermark);
}

void TfrmWaterMark::ShowTransport() {
    controls_.Show(transport_.Buttons());
}

void TfrmWaterMark::spdBtnPlayClick() {
    // `busy_` keeps play state from changing while the hook is drawing a frame.
    std::lock_guard lock(busy_);
    transport_.Continue();
    ShowTransport();
}

void TfrmWaterMark::spdBtnPauseClick() {
    std::lock_guard lock(busy_);
    transport_.Pause();
    ShowTransport();
}

// The seek happens only on release, at the time that matches the bar's position over `duration_`.
void TfrmWaterMark::trcPreviewMouseUp() {
    transport_.SeekTo(BarTime(trcPreview, duration_));
}

void TfrmWaterMark::FFPlayerPosition(int64_t pts) {
    lblPTS->setText("Time:    " + MicrosToClock(pts));
    FollowPosition(trcPreview, pts, duration_);
}

void TfrmWaterMark::FFPlayerState(engine::TPlayState state) {
    // The raw picture goes before the rewind, whose picture makes the next one.
    if (state == engine::TPlayState::psEnd) rawFrame_.Clear();
    // When the transport does not treat the state as a change, the bar and buttons are left as
    // they are.
    if (!transport_.StateReported(state)) return;
    RewindBar(trcPreview);
    ShowTransport();
}

// ---------------------------------------------------------------- closing

void TfrmWaterMark::btnOkClick() {
    // Rows must be saved before `accept()`, because `done` clears every row and layer.
    SaveItems();
    record_.Brightness = trcBrightness->value();
    record_.Contrast = trcContrast->value();
    record_.Saturation = trcSaturation->value();
    record_.Exposure = trcExposure->value();
    record_.ProcessText = chkProcessText->isChecked();
    record_.ProcessImage = chkProcessImage->isChecked();
    SetHook(false);
    transport_.Close(true);
    accept();
}

void TfrmWaterMark::btnCancelClick() {
    SetHook(false);
    // Resumes a paused file before closing.
    transport_.Continue();  // a paused file goes on until it closes
    transport_.Close(true);
    reject();
}

// Every way of closing passes through here, including the title-bar close. That is why the hook is
// switched off and rows and frames are released here, not only in the button handlers.
void TfrmWaterMark::done(int result) {
    SetHook(false);
    transport_.Close(false);
    rawFrame_.Clear();
    handOver_.Clear();
    ReleaseRows();
    QDialog::done(result);
}

void TfrmWaterMark::btnHelpClick() {
    // Does nothing when no help opener was set.
    if (OpenHelp) OpenHelp(ManualAddress(kManualWatermarkSection));
}

// ---------------------------------------------------------------- rows

TfrmWaterMark::TItemLayer* TfrmWaterMark::RowLayer(int row) const {
    // The cast relies on every layer in `ImgView` having been added by `AppendRow` as a
    // `TItemLayer`. Callers test the result for null.
    return static_cast<TItemLayer*>(ImgView->Layer(row));
}

int TfrmWaterMark::CurrentRow() const {
    const int row = lsbox->currentRow();
    // Returns -1 when the list has no current row.
    return row >= 0 && row < lsbox->count() ? row : -1;
}

// Selecting under the guard keeps selection handlers from writing to any layer.
void TfrmWaterMark::SelectListRow(int row) {
    const TLoading loading(loading_);
    lsbox->setCurrentRow(row);
}

QList<TWmItemRow> TfrmWaterMark::Rows() const {
    QList<TWmItemRow> rows;
    for (int i = 0; i < ImgView->LayerCount(); ++i) rows.append(RowLayer(i)->Row());
    return rows;
}

// The new layer becomes the view's selection. Its `Tag` and the list item's kind role both carry
// the item's kind.
void TfrmWaterMark::AppendRow(const TWmItemRow& row, const QImage& picture) {
    auto layer = std::make_unique<TItemLayer>();
    layer->Text = row.Text;
    layer->Item = row.Item;
    layer->Picture = picture;
    layer->Location = row.Location;
    layer->Opacity = row.Opacity;
    layer->Tag = row.Item.Kind;
    ImgView->SetSelected(ImgView->AddLayer(std::move(layer)));
    auto* item = new QListWidgetItem(row.Text);
    item->setData(TItemRowDelegate::kKindRole, row.Item.Kind);
    item->setToolTip(row.Text);
    lsbox->addItem(item);
}

void TfrmWaterMark::RestoreItems() {
    // For picture kinds, `row.Text` holds the picture's file.
    for (TWmItemRow row : effects::RestoreItems(record_.WaterMarks)) {
        QImage picture;
        if (effects::KindRules(row.Item.Kind).DrawsPicture && !row.Text.isEmpty()) {
            // A picture that cannot be loaded keeps its row and its box: it
            // shows as an empty frame, and "&Ok" writes the item back as it was.
            picture = effects::LoadItemPicture(row.Text);
            // A box with no width or height takes the picture's size and keeps its top-left
            // corner. For example, a 0×0 box with a 120×80 picture becomes 120×80.
            if (!picture.isNull() && (row.Location.width() <= 0 || row.Location.height() <= 0))
                row.Location.setSize(picture.size());
        }
        AppendRow(row, picture);
    }
}

void TfrmWaterMark::SaveItems() {
    // Writes every row, in list order, into the record's water marks.
    effects::SaveItems(Rows(), record_.WaterMarks);
}

void TfrmWaterMark::ReleaseRows() {
    // The in-place editor is hidden and the selection cleared before the layers go, so neither
    // keeps pointing at a removed layer.
    edt1->hide();
    ImgView->SetSelected(nullptr);
    ImgView->ClearLayers();
    const TLoading loading(loading_);
    lsbox->clear();
}

QPointF TfrmWaterMark::NewItemCentre() const {
    const QRect v = ImgView->ViewportRect();
    // Finds the viewport's midpoint in view pixels. A viewport from 0 to 799 gives (0+799+1)/2 =
    // 400. The point is then mapped into picture coordinates.
    const QPoint centre((v.left() + v.right() + 1) / 2, (v.top() + v.bottom() + 1) / 2);
    return ImgView->ViewToPicture(QPointF(centre));
}

effects::TWmFont TfrmWaterMark::FontFromControls() const {
    effects::TWmFont f;
    f.Name = suiFontCmb->currentFont().family();
    bool ok = false;
    const int size = suiFontSizeCmb->currentText().toInt(&ok);
    // An unreadable size, or one that is not positive, falls back to 26.
    f.Size = ok && size > 0 ? size : 26;
    // Each checked box adds its style bit to the font's style.
    f.Style = quint8((suiChkBold->isChecked() ? effects::kBold : 0) |
                     (suiChkItalic->isChecked() ? effects::kItalic : 0) |
                     (suiChkUnderline->isChecked() ? effects::kUnderline : 0) |
                     (suiChkStrikeOut->isChecked() ? effects::kStrikeOut : 0));
    f.Color = suiColorBoxcmb->Color();
    return f;
}

void TfrmWaterMark::btnAddTextClick() {
    // The hook stays off until the row is appended and selected.
    SetHook(false);
    edt1->hide();
    TWmItemRow row;
    row.Text = "Add Text";
    row.Item.Kind = effects::kTextItem;
    row.Item.Font = FontFromControls();
    row.Item.BackColor = suiColorBoxbackground->Color();
    row.Item.HasBackground = rb1->isChecked();
    const effects::TSecondRange seconds = effects::NewItemSeconds(duration_);
    row.Item.StartSecond = seconds.Start;
    row.Item.EndSecond = seconds.End;
    row.Opacity = trcTextTran->value();
    // The new text's box is measured with the controls' font and centred on the viewport's centre.
    row.Location =
        effects::CentredOn(NewItemCentre(), QSizeF(effects::MeasureText(effects::ItemOf(row))));
    AppendRow(row, QImage());
    lsbox->setFocus();
    SelectListRow(lsbox->count() - 1);
    SetHook(true);
    EnablePositionSliders(true);
    lsboxClick();
    // The in-place editor opens at once, so the placeholder "Add Text" can be typed over.
    lsboxDblClick();
}

void TfrmWaterMark::btnAddImageClick() {
    SetHook(false);
    edt1->hide();
    // Only the first chosen file is used.
    const QStringList files = prompts_.OpenFiles("Bitmap files (*.bmp)");
    if (files.isEmpty()) {
        SetHook(true);
        return;
    }
    QString error;
    const QImage picture = effects::LoadItemPicture(files.first(), &error);
    // The hook is turned back on before the error text is thrown, so a failed load leaves playback
    // drawing as before.
    if (picture.isNull()) {
        SetHook(true);
        throw std::runtime_error(error.toStdString());
    }
    TWmItemRow row;
    row.Text = files.first();
    row.Item.Kind = effects::kImageItem;
    row.Item.ImageFile = files.first();
    const effects::TSecondRange seconds = effects::NewItemSeconds(duration_);
    row.Item.StartSecond = seconds.Start;
    row.Item.EndSecond = seconds.End;
    row.Opacity = trcTextTran->value();
    // A picture item's box has the picture's own size, centred like a new text item.
    row.Location = effects::CentredOn(NewItemCentre(), QSizeF(picture.size()));
    AppendRow(row, picture);
    lsbox->setFocus();
    SelectListRow(lsbox->count() - 1);
    SetHook(true);
    lsboxClick();
}

void TfrmWaterMark::EnableTextControls(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             rb1, rb2, suiColorBoxbackground, suiColorBoxcmb, suiFontCmb, suiFontSizeCmb,
             suiChkBold, suiChkItalic, suiChkUnderline, suiChkStrikeOut})
        w->setEnabled(on);
}

void TfrmWaterMark::EnablePositionSliders(bool on) {
    trcTextHoriz->setEnabled(on);
    trcTextVert->setEnabled(on);
}

void TfrmWaterMark::EnableItemControls(bool on) {
    EnablePositionSliders(on);
    trcTextTran->setEnabled(on);
    // The range bar and its buttons need a known length as well as `on`.
    const bool range = on && duration_ > 0;
    trcRange->setEnabled(range);
    for (QToolButton* b : {btnStartUp1, btnStartUpStartDown, btnStartUpEndUp, btnStartUpEndDown})
        b->setEnabled(range);
    EnableTextControls(on);
}

void TfrmWaterMark::ShowRange(const TWmItemRec& item) {
    auto text = [](int32_t second) {
        // `kEndOfSource` shows as "end"; every other second shows as a clock time.
        return second == effects::kEndOfSource ? QStringLiteral("end") : SecondsToClock(second);
    };
    edtStart->setText(text(item.StartSecond));
    edtEnd->setText(text(item.EndSecond));
}

// The controls show the row's item; setting them changes nothing of it.
void TfrmWaterMark::LoadControlsFromRow(int row) {
    TItemLayer* layer = RowLayer(row);
    if (!layer) return;
    // The guard keeps every handler for these controls from writing back into the layer while they
    // are filled in.
    const TLoading loading(loading_);
    trcTextHoriz->setValue(effects::RoundToPixel(layer->Location.left()));
    trcTextVert->setValue(effects::RoundToPixel(layer->Location.top()));
    edtTextHoriz->setText(QString::number(trcTextHoriz->value()));
    edtTextVert->setText(QString::number(trcTextVert->value()));
    trcTextTran->setValue(layer->Opacity);
    edtTextTran->setText(QString::number(trcTextTran->value()));
    trcRange->SetPositions(layer->Item.StartSecond, layer->Item.EndSecond);
    ShowRange(layer->Item);
    EnableItemControls(true);
    // Every kind except the image kind is treated as text and loads the font controls.
    const bool text = layer->Item.Kind != effects::kImageItem;
    if (text) {
        const effects::TWmFont& f = layer->Item.Font;
        suiColorBoxbackground->SetColor(layer->Item.BackColor);
        suiColorBoxcmb->SetColor(f.Color);
        suiFontSizeCmb->setCurrentText(QString::number(f.Size));
        suiFontCmb->setCurrentFont(QFont(f.Name));
        suiChkBold->setChecked(f.Style & effects::kBold);
        suiChkItalic->setChecked(f.Style & effects::kItalic);
        suiChkUnderline->setChecked(f.Style & effects::kUnderline);
        suiChkStrikeOut->setChecked(f.Style & effects::kStrikeOut);
        (layer->Item.HasBackground ? rb1 : rb2)->setChecked(true);
        // The background colour box can be used only when the item has a background.
        suiColorBoxbackground->setEnabled(layer->Item.HasBackground);
    } else {
        EnableTextControls(false);
    }
}

void TfrmWaterMark::lsboxClick() {
    const int row = CurrentRow();
    if (row < 0) return;
    // The view's selection follows the list's current row.
    ImgView->SetSelected(RowLayer(row));
    LoadControlsFromRow(row);
}

// The selected row's layer when its item is a text; null otherwise.
TfrmWaterMark::TItemLayer* TfrmWaterMark::SelectedTextItem() const {
    TItemLayer* layer = RowLayer(CurrentRow());
    return layer && layer->Item.Kind != effects::kImageItem ? layer : nullptr;
}

void TfrmWaterMark::lsboxDblClick() {
    TItemLayer* layer = SelectedTextItem();
    if (!layer) return;
    const QRect r = lsbox->visualItemRect(lsbox->currentItem());
    // Places the editor over the current list row: 21 pixels in, 2 below the row's top, 25
    // narrower than the list and 20 high.
    edt1->setGeometry(21, r.top() + 2, lsbox->width() - 25, 20);
    edt1->setText(layer->Text);
    edt1->show();
    edt1->setFocus();
    edt1->selectAll();
}

void TfrmWaterMark::edt1Change() {
    // Each keystroke renames the list row, updates its tooltip and redraws the text item.
    TItemLayer* layer = SelectedTextItem();
    if (!layer) return;
    layer->Text = edt1->text();
    lsbox->currentItem()->setText(layer->Text);
    lsbox->currentItem()->setToolTip(layer->Text);
    Rerender(layer);
}

void TfrmWaterMark::edt1Exit() {
    edt1->hide();
}

// A text item drawn again with its row's font: its box fits the text once
// more (a box stretched with the rubber band returns to the text's own
// size). A blank text keeps its box.
void TfrmWaterMark::Rerender(TItemLayer* layer) {
    // Measures with the layer's own font and keeps the box's top-left corner.
    ImgView->SetSelected(layer);
    if (!layer->Text.trimmed().isEmpty()) {
        const QSize size = effects::MeasureText(effects::ItemOf(layer->Row()));
        layer->Location = QRectF(layer->Location.topLeft(), QSizeF(size));
    }
    ImgView->LayerChanged();
}

// A change of a text control goes into the selected text item, which is
// then drawn again; without one only the control changes.
bool TfrmWaterMark::ChangeTextItem(const std::function<void(TWmItemRec&)>& change) {
    // Returns false when no text item is selected, so callers know nothing was changed.
    TItemLayer* layer = SelectedTextItem();
    if (!layer) return false;
    change(layer->Item);
    Rerender(layer);
    return true;
}

void TfrmWaterMark::PlaceFromSlider(bool horizontal) {
    TViewLayer* layer = ImgView->Selected();
    QSlider* slider = horizontal ? trcTextHoriz : trcTextVert;
    (horizontal ? edtTextHoriz : edtTextVert)->setText(QString::number(slider->value()));
    // The number box follows the slider even while loading. The layer moves only when the user
    // moves the slider.
    if (!layer || loading_) return;
    const double edge = horizontal ? layer->Location.left() : layer->Location.top();
    const auto moved =
        effects::EdgeFromSlider(edge, slider->value(), slider->minimum(), slider->maximum());
    // When `EdgeFromSlider` gives no edge, the layer stays where it is.
    if (!moved) return;
    if (horizontal)
        layer->Location.moveLeft(*moved);
    else
        layer->Location.moveTop(*moved);
    ImgView->LayerChanged();
}

void TfrmWaterMark::trcTextHorizChange() {
    PlaceFromSlider(true);
}

void TfrmWaterMark::trcTextVertChange() {
    PlaceFromSlider(false);
}

// Opacity applies to any selected layer, picture items included.
void TfrmWaterMark::trcTextTranChange() {
    edtTextTran->setText(QString::number(trcTextTran->value()));
    if (loading_) return;
    if (TViewLayer* layer = ImgView->Selected()) {
        layer->Opacity = trcTextTran->value();
        ImgView->LayerChanged();
    }
}

// Both ends of the range are stored on every change, and the boxes show the new range.
void TfrmWaterMark::trcRangeChange() {
    if (loading_) return;
    TItemLayer* layer = RowLayer(CurrentRow());
    if (!layer) return;
    layer->Item.StartSecond = trcRange->Lower();
    layer->Item.EndSecond = trcRange->Upper();
    ShowRange(layer->Item);
}

// Moves the range's start or end by one second.
void TfrmWaterMark::btnStartUp1Click() {
    trcRange->SetLower(trcRange->Lower() + 1);
}
void TfrmWaterMark::btnStartUpStartDownClick() {
    trcRange->SetLower(trcRange->Lower() - 1);
}
void TfrmWaterMark::btnStartUpEndUpClick() {
    trcRange->SetUpper(trcRange->Upper() + 1);
}
void TfrmWaterMark::btnStartUpEndDownClick() {
    trcRange->SetUpper(trcRange->Upper() - 1);
}

void TfrmWaterMark::rb1Click() {
    suiColorBoxbackground->setEnabled(true);
    ChangeTextItem([](TWmItemRec& item) { item.HasBackground = true; });
}

void TfrmWaterMark::rb2Click() {
    suiColorBoxbackground->setEnabled(false);
    ChangeTextItem([](TWmItemRec& item) { item.HasBackground = false; });
}

void TfrmWaterMark::suiColorBoxbackgroundChange() {
    const QRgb colour = suiColorBoxbackground->Color();
    ChangeTextItem([&](TWmItemRec& item) { item.BackColor = colour; });
}

void TfrmWaterMark::suiColorBoxcmbChange() {
    const QRgb colour = suiColorBoxcmb->Color();
    ChangeTextItem([&](TWmItemRec& item) { item.Font.Color = colour; });
}

void TfrmWaterMark::suiFontCmbChange() {
    const QString face = suiFontCmb->currentFont().family();
    ChangeTextItem([&](TWmItemRec& item) { item.Font.Name = face; });
}

// A new size moves the item to the horizontal slider again.
void TfrmWaterMark::suiFontSizeCmbChange() {
    bool ok = false;
    const int size = suiFontSizeCmb->currentText().toInt(&ok);
    if (!ok || size <= 0) return;
    // The item is moved again only when a text item took the new size.
    if (ChangeTextItem([&](TWmItemRec& item) { item.Font.Size = size; })) PlaceFromSlider(true);
}

void TfrmWaterMark::FontStyleClick(quint8 bit, bool on) {
    // Sets or clears just `bit`. Clearing italic from bold plus italic leaves only bold.
    ChangeTextItem([&](TWmItemRec& item) {
        item.Font.Style = quint8(on ? (item.Font.Style | bit) : (item.Font.Style & ~bit));
    });
}

// ---------------------------------------------------------------- view mouse

void TfrmWaterMark::ImgViewMouseDown(TViewLayer* layer) {
    // Only the Watermark page takes clicks on the view.
    if (pgc->currentIndex() != 0) return;
    if (!layer) return;  // the view took the selection away
    // The layer's index in the view is its list row.
    const int row = ImgView->IndexOf(layer);
    if (row < 0) return;
    SelectListRow(row);
    LoadControlsFromRow(row);
}

void TfrmWaterMark::ImgViewMouseMove() {
    TViewLayer* layer = ImgView->Selected();
    if (pgc->currentIndex() != 0 || !layer) return;
    // The sliders follow a dragged layer under the guard, so `PlaceFromSlider` does not move the
    // layer back.
    const TLoading loading(loading_);
    trcTextHoriz->setValue(effects::RoundToPixel(layer->Location.left()));
    trcTextVert->setValue(effects::RoundToPixel(layer->Location.top()));
    edtTextHoriz->setText(QString::number(trcTextHoriz->value()));
    edtTextVert->setText(QString::number(trcTextVert->value()));
}

// ---------------------------------------------------------------- delete, up, down

void TfrmWaterMark::btnDeleteClick() {
    edt1->hide();
    {
        // The lock keeps the hook path out while a layer and its row are removed together.
        std::lock_guard lock(busy_);
        const int row = CurrentRow();
        if (row >= 0) {
            ImgView->SetSelected(nullptr);
            // The layer is removed before its list row, so `RowLayer(row)` still finds it.
            ImgView->RemoveLayer(RowLayer(row));
            const TLoading loading(loading_);
            delete lsbox->takeItem(row);
            // `RowAfterDelete` picks the new current row from the deleted index and the rows left.
            lsbox->setCurrentRow(effects::RowAfterDelete(row, lsbox->count()));
            // No item is selected now: the controls that showed the deleted
            // one wait for the next selection.
            lsbox->clearSelection();
            EnableItemControls(false);
        }
    }
    lsbox->setFocus();
}

void TfrmWaterMark::btnUpClick() {
    TViewLayer* layer = ImgView->Selected();
    const int row = ImgView->IndexOf(layer);
    // The first row, or no selection at all, cannot move up.
    if (!layer || row <= 0) return;
    const TLoading loading(loading_);
    // The list row and the layer are moved together under the guard, so list rows and layers keep
    // the same order.
    lsbox->insertItem(row - 1, lsbox->takeItem(row));
    lsbox->setCurrentRow(row - 1);
    ImgView->MoveLayer(layer, row - 1);
}

void TfrmWaterMark::btnDownClick() {
    TViewLayer* layer = ImgView->Selected();
    const int row = ImgView->IndexOf(layer);
    // The last row, or no selection at all, cannot move down.
    if (!layer || row < 0 || row >= lsbox->count() - 1) return;
    const TLoading loading(loading_);
    lsbox->insertItem(row + 1, lsbox->takeItem(row));
    lsbox->setCurrentRow(row + 1);
    ImgView->MoveLayer(layer, row + 1);
}

}  // namespace fw
