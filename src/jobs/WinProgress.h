// The progress window of a conversion run: modal while the batch converts,
// with the live preview picture, time, length, size and file of the earliest
// running task, how many tasks are done, running and waiting, a bar over the
// whole batch (by duration) with its speed and time left, the after-batch
// choices and Pause, Resume and Cancel (which act on every running task).
// The main window's encoder event handlers fill the task's controls; the
// window keeps the batch's picture (Batch()) and shows it.
#pragma once

#include "jobs/BatchProgress.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QImage>

class QCheckBox;
class QPainter;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;

namespace fw {

class IPrompts;

namespace engine {
class TFFmpegEncoder;
}

// The preview image: the picture stretched into the largest rectangle of its
// proportions, centred on a light blue ground.
class TPreviewImage : public QWidget {
    Q_OBJECT

  public:
    explicit TPreviewImage(QWidget* parent = nullptr);
    void SetPicture(const QImage& picture);
    void ClearPicture();
    const QImage& Picture() const { return picture_; }
    // Where the picture is drawn (empty while there is none).
    QRect PictureRect() const;
    // The image as displayed: the ground with the fitted picture, at the widget's size.
    QImage DisplayedImage() const;

    static QColor Background() { return QColor(166, 202, 240); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void Paint(QPainter& p) const;
    QImage picture_;
};

class TfrmProgress : public QDialog {
    Q_OBJECT

  public:
    // previewPicture: the main window's conversion preview picture, which the
    // timer draws.
    TfrmProgress(engine::TFFmpegEncoder& encoder, const QImage& previewPicture,
                 QWidget* parent = nullptr);

    TPreviewImage* imgPreview = nullptr;
    QLabel* lblTime = nullptr;
    QLabel* lblLength = nullptr;
    QLabel* lblSize = nullptr;
    QLabel* lblTimeLeft = nullptr;  // the batch's time left and speed
    QLabel* lblProgress = nullptr;  // how many tasks are done, running and waiting
    QLabel* lblOutput = nullptr;
    QProgressBar* progbarFile = nullptr;  // the whole batch, by duration
    QCheckBox* ckShutDown = nullptr;
    QCheckBox* ckOpen = nullptr;
    QPushButton* btnPause = nullptr;
    QPushButton* btnResume = nullptr;
    QPushButton* btnCancel = nullptr;
    QToolButton* imgbtnSnap = nullptr;
    QTimer* Timer1 = nullptr;
    // Answers the snapshot folder's warning; set by the owner.
    IPrompts* Prompts = nullptr;

    // Before the window shows: what each task will last (us, 0 unknown) and
    // how many tasks convert at once.
    void PrepareBatch(const QList<int64_t>& durations, int simultaneous);
    TBatchProgress& Batch() { return batch_; }
    int Simultaneous() const { return simultaneous_; }
    // Milliseconds since the run started.
    int64_t Now() const;
    // The counts, the bar and its speed and time left, as the batch stands.
    void ShowBatch();

    // The batch has ended (the encoder's last event): close without stopping.
    void CloseAfterRun();
    bool RunEnded() const { return runEnded_; }

    void FormShow();
    void Timer1Timer();
    void btnPauseClick();
    void btnResumeClick();
    void btnCancelClick();
    // Saves the conversion preview picture and the preview as displayed.
    void imgbtnSnapClick();
    // Stops every task and waits for them; true: the window may close.
    bool FormCloseQuery();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    engine::TFFmpegEncoder& encoder_;
    const QImage& previewPicture_;
    bool runEnded_ = false;
    TBatchProgress batch_;
    QList<int64_t> durations_;
    int simultaneous_ = 1;
    QElapsedTimer clock_;
};

}  // namespace fw
