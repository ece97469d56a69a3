/*
 * Builds the modal progress window from child widgets at fixed positions and runs its life cycle.
 * PrepareBatch stores the durations and parallelism. Each show resets the controls, starts the 100
 * ms timer and the run clock, rebuilds the batch tracker and starts the encoder's tasks. The timer
 * only copies the owner's preview image into TPreviewImage when it has changed. Cancel, Escape and
 * the close button all reach closeEvent, which stops the tasks unless CloseAfterRun has marked the
 * run as ended.
 */
#include "jobs/WinProgress.h"

#include "engine/Encoder.h"
#include "jobs/Snapshot.h"
#include "settings/FitRect.h"
#include "widgets/WinErrorHandler.h"
#include "widgets/WinFormControls.h"
#include "widgets/WinPlacement.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace fw {

// ---------------------------------------------------------------- preview image

TPreviewImage::TPreviewImage(QWidget* parent) : QWidget(parent) {
    setObjectName("imgPreview");
    // Paint fills the whole widget before drawing, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPreviewImage::SetPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void TPreviewImage::ClearPicture() {
    picture_ = QImage();
    update();
}

QRect TPreviewImage::PictureRect() const {
    if (picture_.width() <= 0 || picture_.height() <= 0) return {};
    // A picture with a zero side yields an empty rectangle instead of a fit.
    return FitRect(picture_.size(), rect());
}

QImage TPreviewImage::DisplayedImage() const {
    // The image starts uninitialised, and Paint overwrites every pixel with the ground before
    // drawing the picture. This gives what the screen shows without grabbing the widget.
    QImage image(size(), QImage::Format_BGR888);
    QPainter p(&image);
    Paint(p);
    return image;
}

void TPreviewImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Paint(p);
}

void TPreviewImage::Paint(QPainter& p) const {
    p.fillRect(rect(), Background());
    if (picture_.width() > 0 && picture_.height() > 0) {
        // Smooth filtering, because the picture is drawn at the fitted size rather than its own.
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(PictureRect(), picture_);
    }
}

// ---------------------------------------------------------------- window

namespace {

QLabel* Caption(const QString& text, const QRect& geometry, QWidget* parent) {
    return MakeLabel(text, geometry, parent, Qt::AlignRight | Qt::AlignVCenter);
}

QLabel* Value(const char* name, const QRect& geometry, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

}  // namespace

TfrmProgress::TfrmProgress(engine::TFFmpegEncoder& encoder, const QImage& previewPicture,
                           QWidget* parent)
    : QDialog(parent), encoder_(encoder), previewPicture_(previewPicture) {
    setObjectName("frmProgress");
    setWindowTitle("Progress");
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // The child geometries below are absolute positions inside this fixed 420x460 window.
    setFixedSize(420, 460);

    imgPreview = new TPreviewImage(this);
    imgPreview->setGeometry(24, 14, 372, 210);

    // Four rows of labels: the earliest running task's time, length, size and
    // file, then the batch's time left and its counts over the whole width.
    Caption("Current Time:", QRect(20, 234, 88, 20), this);
    lblTime = Value("lblTime", QRect(114, 234, 96, 20), this);
    Caption("Length:", QRect(214, 234, 70, 20), this);
    lblLength = Value("lblLength", QRect(290, 234, 110, 20), this);
    Caption("File Size:", QRect(20, 256, 88, 20), this);
    lblSize = Value("lblSize", QRect(114, 256, 96, 20), this);
    Caption("Time Left:", QRect(214, 256, 70, 20), this);
    lblTimeLeft = Value("lblTimeLeft", QRect(290, 256, 110, 20), this);
    Caption("File:", QRect(20, 278, 88, 20), this);
    lblOutput = Value("lblOutput", QRect(114, 278, 283, 20), this);
    // Value labels get a bold font; the file name goes back to the window's normal font.
    lblOutput->setFont(font());
    Caption("Progress:", QRect(20, 300, 88, 20), this);
    lblProgress = Value("lblProgress", QRect(114, 300, 283, 20), this);

    progbarFile = new QProgressBar(this);
    progbarFile->setObjectName("progbarFile");
    progbarFile->setGeometry(24, 328, 372, 20);
    progbarFile->setRange(0, 100);
    progbarFile->setTextVisible(true);

    ckShutDown = new QCheckBox("Shut down computer after conversion", this);
    ckShutDown->setObjectName("ckShutDown");
    ckShutDown->setGeometry(24, 356, 372, 22);
    ckOpen = new QCheckBox("Open the output folder after conversion", this);
    ckOpen->setObjectName("ckOpen");
    ckOpen->setGeometry(24, 378, 372, 22);

    imgbtnSnap = new QToolButton(this);
    imgbtnSnap->setObjectName("imgbtnSnap");
    imgbtnSnap->setToolTip("Save snapshot picture");
    imgbtnSnap->setIcon(QIcon(":/icons/snapshot.png"));
    imgbtnSnap->setIconSize(QSize(24, 24));
    imgbtnSnap->setGeometry(24, 404, 36, 32);

    btnPause = new QPushButton("Pause", this);
    btnPause->setObjectName("btnPause");
    btnPause->setGeometry(150, 406, 78, 28);
    btnResume = new QPushButton("Resume", this);
    btnResume->setObjectName("btnResume");
    btnResume->setGeometry(234, 406, 78, 28);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setGeometry(318, 406, 78, 28);
    btnPause->setAutoDefault(false);
    btnResume->setAutoDefault(false);
    btnCancel->setAutoDefault(false);

    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, [this] { RunGuarded([this] { Timer1Timer(); }); });
    connect(btnPause, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { btnPauseClick(); }); });
    connect(btnResume, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { btnResumeClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { btnCancelClick(); }); });
    connect(imgbtnSnap, &QToolButton::clicked, this,
            [this] { RunGuarded([this] { imgbtnSnapClick(); }); });
}

void TfrmProgress::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The window is centred on its owner at every show, after the base class has shown it.
    CentreOnOwner(this, parentWidget());
    FormShow();
}

void TfrmProgress::FormShow() {
    setFixedSize(420, 460);
    runEnded_ = false;
    // Every show starts from empty labels. ckOpen is ticked again each time, while ckShutDown
    // keeps its state.
    for (QLabel* l : {lblTime, lblSize, lblLength, lblTimeLeft, lblProgress, lblOutput}) l->clear();
    ckOpen->setChecked(true);
    btnPause->setEnabled(true);
    btnResume->setEnabled(false);
    imgPreview->ClearPicture();
    Timer1->start();
    clock_.start();
    // The tracker is rebuilt from the prepared durations with the clock just started. The
    // encoder's tasks start last, after every control and the tracker have been reset.
    batch_ = TBatchProgress(durations_, simultaneous_, Now());
    ShowBatch();
    encoder_.StartTask(simultaneous_);
}

void TfrmProgress::PrepareBatch(const QList<int64_t>& durations, int simultaneous) {
    durations_ = durations;
    // A count of 0 or less becomes 1, so at least one task converts at a time.
    simultaneous_ = std::max(1, simultaneous);
    batch_ = TBatchProgress(durations_, simultaneous_, 0);
}

int64_t TfrmProgress::Now() const {
    // Before the first show the clock is invalid, and every time reads as 0.
    return clock_.isValid() ? clock_.elapsed() : 0;
}

void TfrmProgress::ShowBatch() {
    lblProgress->setText(batch_.CountsText());
    progbarFile->setValue(batch_.Percent());
    lblTimeLeft->setText(TimeLeftLabelText(batch_, Now()));
}

void TfrmProgress::Timer1Timer() {
    // The owner's image is held by reference, so it must outlive this window, and each new picture
    // the owner assigns is seen here. Equal cache keys skip redrawing an unchanged image, and an
    // empty image leaves the last picture shown.
    if (previewPicture_.width() > 0 && previewPicture_.height() > 0 &&
        previewPicture_.cacheKey() != imgPreview->Picture().cacheKey())
        imgPreview->SetPicture(previewPicture_);
}

void TfrmProgress::btnPauseClick() {
    encoder_.PauseTasks();
    // The encoder and the tracker both record the pause, the tracker at the current run time. The
    // buttons swap so that only one of Pause and Resume is enabled.
    batch_.Pause(Now());
    btnPause->setEnabled(false);
    btnResume->setEnabled(true);
}

void TfrmProgress::btnResumeClick() {
    encoder_.ResumeTasks();
    batch_.Resume(Now());
    btnPause->setEnabled(true);
    btnResume->setEnabled(false);
}

void TfrmProgress::btnCancelClick() {
    // Going through close() routes Cancel into closeEvent, which stops the tasks.
    close();
}

void TfrmProgress::imgbtnSnapClick() {
    // Nothing is saved without a picture, or without Prompts, which SnapshotFolder needs for its
    // warning.
    if (previewPicture_.isNull() || !Prompts) return;
    // The full picture is a deep copy of the owner's image as it is at the click. The small one is
    // the preview exactly as displayed, ground and margins included.
    const QImage full = previewPicture_.copy();
    const QImage small = imgPreview->DisplayedImage();
    SaveSnapshot(full, small, SnapshotFolder(*Prompts), ReadSnapshotSwitches());
}

bool TfrmProgress::FormCloseQuery() {
    // After CloseAfterRun the tasks have ended and are not stopped again; otherwise every task is
    // stopped before the window may close.
    if (!runEnded_) encoder_.StopTasks(true);
    Timer1->stop();
    return true;
}

void TfrmProgress::CloseAfterRun() {
    // runEnded_ is set before done(), so a close path reached afterwards does not stop the
    // finished tasks.
    runEnded_ = true;
    Timer1->stop();
    if (isVisible()) done(QDialog::Accepted);
}

void TfrmProgress::closeEvent(QCloseEvent* event) {
    bool ok = true;
    // If FormCloseQuery throws before returning, ok keeps its initial true and the window still
    // closes.
    RunGuarded([&] { ok = FormCloseQuery(); });
    if (!ok) {
        event->ignore();
        return;
    }
    event->accept();
    // done() is called only while visible, so an already hidden dialog is not finished twice.
    if (isVisible()) done(QDialog::Rejected);
}

// Escape closes the window like its close button: the run is stopped first.
void TfrmProgress::reject() {
    // Without this override Escape would call QDialog::reject directly and skip closeEvent,
    // leaving the tasks running.
    close();
}

}  // namespace fw
