// The effects and watermark editor ("Water Mark"): the picture adjustments
// and the watermark items of one task, placed directly on the playing source.
// The main window creates a fresh one for every use and shows it modally; it
// edits the task's record and writes it back only on "&Ok".
//
// The preview: the dialog's own player plays the source; its hook, on the
// player's picture thread, keeps a copy of the raw picture, draws the crop
// frame and the adjustments into the picture (what the player's own panel
// shows on the Effect page) and hands a copy, with its second of the source,
// to the interface thread. There the item layers are shown or hidden for that
// second and the layered view ImgView draws them into the picture with the
// conversion's own drawing, so an item comes out of a conversion at the
// source pixels where it is shown here.
//
// Threading: everything but FFPlayerHook runs on the interface thread. The
// hook touches no row and no layer; it shares with the interface thread only
// the raw picture and the picture handed over (each behind its own lock), the
// four adjustment values (atomics) and the crop margins (set before the file
// opens), so rows can be deleted and reordered while the player runs. The
// busy lock keeps Play, Pause and Delete from running inside a hook call.
//
// The controls and their places are built in WinWaterMarkLayout.cpp.
#pragma once

#include "editors/CropFrame.h"
#include "effects/WaterMarkItems.h"
#include "widgets/PictureHandOver.h"
#include "widgets/WinColorBox.h"
#include "widgets/WinPreviewTransport.h"

#include <QDialog>
#include <QImage>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace fw {

struct TlvFilesRecord;
class IPrompts;
class TLayerView;
class TPlayerView;
class TRangeBar;
class TViewLayer;

class TfrmWaterMark : public QDialog {
    Q_OBJECT

  public:
    // `record` is the selected row's record; it must outlive the dialog.
    TfrmWaterMark(TlvFilesRecord& record, IPrompts& prompts, QWidget* parent = nullptr);
    ~TfrmWaterMark() override;

    // Opens an address (the manual's section); the main window hands in its
    // opener, which also says when the manual is missing.
    std::function<void(const QString&)> OpenHelp;

    // The rows as they stand: text, item and each row's layer place and opacity.
    QList<effects::TWmItemRow> Rows() const;
    // The picture of the Watermark page at source size: the last picture
    // with the visible items drawn in (what the conversion draws there).
    QImage EditorPicture() const;
    engine::TFFPlayer& Player() { return *FFPlayer; }
    int64_t Duration() const { return duration_; }
    // The raw picture the paused re-render starts from (null when none).
    QImage RawFrame() const;
    // The time of the last picture the view was given, microseconds; -1 before the first.
    int64_t ShownPictureTime() const { return shownTime_; }

    // Event handlers, named after their controls.
    void FormShow();
    void FFPlayerFileOpen(int64_t duration, int frameWidth, int frameHeight, int& screenWidth,
                          int& screenHeight);
    void FFPlayerPosition(int64_t pts);
    void FFPlayerState(engine::TPlayState state);
    void FFPlayerHook(QImage& picture, int64_t pts);  // the player's picture thread
    void spdBtnPlayClick();
    void spdBtnPauseClick();
    void trcPreviewMouseUp();
    void btnOkClick();
    void btnCancelClick();
    void btnHelpClick();
    void btnResetClick();
    void EffectSliderChange();
    void pgcChange(int page);
    void RestoreItems();
    void SaveItems();
    void btnAddTextClick();
    void btnAddImageClick();
    void btnDeleteClick();
    void btnUpClick();
    void btnDownClick();
    void lsboxClick();
    void lsboxDblClick();
    void edt1Change();
    void edt1Exit();
    void trcTextHorizChange();
    void trcTextVertChange();
    void trcTextTranChange();
    void trcRangeChange();
    void btnStartUp1Click();
    void btnStartUpStartDownClick();
    void btnStartUpEndUpClick();
    void btnStartUpEndDownClick();
    void rb1Click();
    void rb2Click();
    void suiColorBoxbackgroundChange();
    void suiColorBoxcmbChange();
    void suiFontCmbChange();
    void suiFontSizeCmbChange();
    void FontStyleClick(quint8 bit, bool on);
    void ImgViewMouseDown(TViewLayer* layer);
    void ImgViewMouseMove();

    // Controls, named as the program names them.
    QTabWidget* pgc = nullptr;  // "Watermark" (page 0), "Effect" (page 1)
    QGroupBox* grpPreview = nullptr;
    TLayerView* ImgView = nullptr;
    TPlayerView* imgPreview = nullptr;
    QToolButton* spdBtnPlay = nullptr;
    QToolButton* spdBtnPause = nullptr;
    TTrackBar* trcPreview = nullptr;
    QLabel* lblPTS = nullptr;
    QLabel* lblLength = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnHelp = nullptr;
    // Effect page
    QSlider* trcBrightness = nullptr;
    QSpinBox* spedtBrightness = nullptr;
    QSlider* trcContrast = nullptr;
    QSpinBox* spedtContrast = nullptr;
    QSlider* trcSaturation = nullptr;
    QSpinBox* spedtSaturation = nullptr;
    QSlider* trcExposure = nullptr;
    QSpinBox* spedtExposure = nullptr;
    QPushButton* btnReset = nullptr;
    QCheckBox* chkProcessText = nullptr;   // hidden
    QCheckBox* chkProcessImage = nullptr;  // hidden
    // Watermark page
    QPushButton* btnAddText = nullptr;
    QPushButton* btnAddImage = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnUp = nullptr;
    QPushButton* btnDown = nullptr;
    QListWidget* lsbox = nullptr;
    QLineEdit* edt1 = nullptr;
    QSlider* trcTextHoriz = nullptr;
    QLineEdit* edtTextHoriz = nullptr;
    QSlider* trcTextVert = nullptr;
    QLineEdit* edtTextVert = nullptr;
    QSlider* trcTextTran = nullptr;
    QLineEdit* edtTextTran = nullptr;
    TRangeBar* trcRange = nullptr;
    QLineEdit* edtStart = nullptr;
    QLineEdit* edtEnd = nullptr;
    QToolButton* btnStartUp1 = nullptr;
    QToolButton* btnStartUpStartDown = nullptr;
    QToolButton* btnStartUpEndUp = nullptr;
    QToolButton* btnStartUpEndDown = nullptr;
    QRadioButton* rb1 = nullptr;
    QRadioButton* rb2 = nullptr;
    TColorBox* suiColorBoxbackground = nullptr;
    TColorBox* suiColorBoxcmb = nullptr;
    QFontComboBox* suiFontCmb = nullptr;
    QComboBox* suiFontSizeCmb = nullptr;
    QCheckBox* suiChkBold = nullptr;
    QCheckBox* suiChkItalic = nullptr;
    QCheckBox* suiChkUnderline = nullptr;
    QCheckBox* suiChkStrikeOut = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

  private:
    class TItemLayer;
    void BuildControls();
    QWidget* BuildEffectPage();
    QWidget* BuildWatermarkPage();
    void ShowTransport();
    void ReleaseRows();
    void ShowHookedPicture();
    void RerenderPaused();
    void SetItemControlDefaults();
    TItemLayer* RowLayer(int row) const;
    int CurrentRow() const;
    void SelectListRow(int row);
    void AppendRow(const effects::TWmItemRow& row, const QImage& picture);
    void LoadControlsFromRow(int row);
    void EnableTextControls(bool on);
    void EnablePositionSliders(bool on);
    // What shows the selected item: its place, opacity, time range and face.
    void EnableItemControls(bool on);
    void ShowWithoutSource();
    void ShowRange(const effects::TWmItemRec& item);
    TItemLayer* SelectedTextItem() const;
    bool ChangeTextItem(const std::function<void(effects::TWmItemRec&)>& change);
    void Rerender(TItemLayer* layer);
    void PlaceFromSlider(bool horizontal);
    effects::TWmFont FontFromControls() const;
    QPointF NewItemCentre() const;
    void SetHook(bool on);

    TlvFilesRecord& record_;
    IPrompts& prompts_;
    std::unique_ptr<engine::TFFPlayer> FFPlayer;
    TPreviewTransport transport_;
    TTransportControls controls_;
    bool shown_ = false;
    bool opened_ = false;  // OnFileOpen came (the items were restored there)
    int loading_ = 0;      // > 0: controls are being set, not changed by the user
    int64_t duration_ = 0;

    // Shared with the hook.
    mutable std::mutex busy_;    // the busy lock
    TPictureHandOver rawFrame_;  // the newest picture as decoded
    TPictureHandOver handOver_;  // the newest finished picture, for the view
    std::atomic<int> brightness_{255}, contrast_{0}, saturation_{255}, exposure_{0};
    TSourceCrop crop_;  // set before the file opens
    std::atomic<int64_t> shownTime_{-1};
};

}  // namespace fw
