// The crop editor ("Crop"): a playing preview of the selected task's source
// file with a rectangle over it, and the four margins "Up", "Down", "Left",
// "Right" (preview pixels) kept in step with the rectangle. "Ok" stores the
// margins as entered (CropSpin*, to show them again) and as even source
// pixels (Crop*, which the conversion uses), and the zoom box's mode; Cancel
// and the title-bar close write nothing.
//
// Created anew for every use and shown modally. A showing whose file could
// not be opened writes nothing on "Ok"; a file without video has no
// rectangle and stores no crop.
//
// Threads: the player's OnHook runs on its picture thread and hands a copy
// of each picture over while playing; a 100 ms timer on the interface thread
// draws the newest one. Every other event and control runs on the interface
// thread.
#pragma once

#include "editors/CropFrame.h"
#include "widgets/PictureHandOver.h"
#include "widgets/WinPreviewTransport.h"

#include <QDialog>
#include <QImage>
#include <QTimer>

#include <cstdint>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace fw {

class TaskListModel;
class TPlayerView;
class TRectTracker;

// The preview image: a picture of a fixed size that the dialog draws into.
class TCropImage : public QWidget {
  public:
    TCropImage(QSize size, QWidget* parent = nullptr);
    QImage& Canvas() { return canvas_; }
    const QImage& Canvas() const { return canvas_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage canvas_;
};

class TfrmCrop : public QDialog {
    Q_OBJECT

  public:
    explicit TfrmCrop(QWidget* parent = nullptr);
    ~TfrmCrop() override;

    // Showing for the list's selected row (the first row when none is
    // selected), then the modal wait.
    int ShowFor(TaskListModel& tasks);
    // What showing does before the dialog waits.
    void FormShow(TaskListModel& tasks);

    engine::TFFPlayer& Player() { return *FFPlayer; }
    bool FileOpened() const { return opened_; }
    bool HasVideo() const { return hasVideo_; }
    const TCropFrame& Frame() const { return frame_; }

    // Event handlers, named after their controls.
    void FFPlayerFileOpen(int64_t duration, int frameWidth, int frameHeight, int& screenWidth,
                          int& screenHeight);
    void FFPlayerPosition(int64_t pts);
    void FFPlayerState(engine::TPlayState state);
    void FFPlayerHook(QImage& picture, int64_t pts);
    void TimerTimer();
    void imgbtnPlayClick();
    void imgbtnpauseClick();
    void trcPreviewChange();
    void RectTrackerMouseMove(QPoint pos);
    void spedChange(TCropEdge edge);
    void btnResetClick();
    void btnOkClick();

    // Editor state.
    TPictureArea Area() const { return frame_.Area(); }
    int SourceWidth = 0;  // the upright picture's pixels, which the stored margins count
    int SourceHeight = 0;
    // The shape the picture is shown in (its display size): the preview and
    // the rectangle are fitted to it, so a picture of non-square pixels is
    // cropped as it looks.
    QSize ShownSize;
    int64_t Duration = 0;
    // The playback flags: the transport's state.
    const TTransportFlag Paused{transport_, &TPreviewTransport::IsPaused};
    const TTransportFlag Stopped{transport_, &TPreviewTransport::IsStopped};
    bool Busy = false;

    static constexpr int kWidth = 615;
    static constexpr int kHeight = 435;
    static constexpr QRgb kPreviewColour = 0xFFA6CAF0;  // light blue, the empty preview

    // Controls, named as the program names them.
    TCropImage* imgPreview = nullptr;
    TRectTracker* RectTracker = nullptr;
    TPlayerView* pan1 = nullptr;
    QGroupBox* grpCropSize = nullptr;
    QSpinBox* spedUp = nullptr;
    QSpinBox* spedDown = nullptr;
    QSpinBox* spedLeft = nullptr;
    QSpinBox* spedRight = nullptr;
    QPushButton* btnReset = nullptr;
    QComboBox* cmbZoom = nullptr;
    QLabel* lblSourceName = nullptr;
    QLabel* lblPTS = nullptr;
    QLabel* lblLength = nullptr;
    QLabel* lblNote = nullptr;  // over the preview: why there is nothing to crop
    QToolButton* imgbtnPlay = nullptr;
    QToolButton* imgbtnpause = nullptr;
    TTrackBar* trcPreview = nullptr;
    QPushButton* btnDefault = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QTimer* Timer = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

  private:
    void BuildControls();
    QSpinBox* SpinOf(TCropEdge edge) const;
    void ShowSpins();
    void ShowTracker();
    void DrawIntoPreview(const QImage& picture);
    void FillPreview();
    void ShowTransport();

    std::unique_ptr<engine::TFFPlayer> FFPlayer;
    TPreviewTransport transport_;
    TTransportControls controls_;
    TCropFrame frame_;
    TaskListModel* tasks_ = nullptr;
    int row_ = -1;
    QString sourceFile_;
    bool opened_ = false;
    bool hasVideo_ = false;
    TPictureHandOver frameBuffer_;
};

}  // namespace fw
