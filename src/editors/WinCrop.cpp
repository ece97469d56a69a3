/*
 * Runs the crop editor. FormShow opens the selected row's source through transport_ and probes its
 * first video stream for the source size and the display size. It then fits that picture into the
 * preview and sets up frame_ from the row's stored margins. While playing, the picture thread's
 * hook copies pictures into frameBuffer_, and Timer draws the newest into imgPreview's canvas.
 * Tracker drags and spin changes both go through frame_, which keeps the rectangle and the four
 * margins in step, while Busy keeps the spins' change signals from feeding back. btnOkClick writes
 * the result to the row, and done stops the timer and the player.
 */
#include "editors/WinCrop.h"

#include "editors/WinRectTracker.h"
#include "engine/EngineLoader.h"
#include "engine/Player.h"
#include "jobs/TaskList.h"
#include "jobs/TimeTexts.h"
#include "settings/FitRect.h"
#include "widgets/WinEngineLibraries.h"
#include "widgets/WinErrorHandler.h"
#include "widgets/WinFormControls.h"
#include "widgets/WinPlacement.h"
#include "widgets/WinPlayerView.h"
#include "widgets/WinResources.h"
#include "widgets/WinTrackBar.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>

namespace fw {

namespace {

// The source name as the label shows it: up to 50 characters whole, else the
// first 44, "..", the extension and two blanks.
QString ShownSourceName(const QString& path, bool* shortened) {
    *shortened = path.size() > 50;
    // Example: a 60-character path ending in ".mkv" becomes its first 44 characters, "..", ".mkv"
    // and two blanks; the flag lets the caller narrow the label.
    if (!*shortened) return path;
    const QString suffix = QFileInfo(path).suffix();
    return path.left(44) + ".." + (suffix.isEmpty() ? QString() : "." + suffix) + "  ";
}

}  // namespace

// ---------------------------------------------------------------- TCropImage

TCropImage::TCropImage(QSize size, QWidget* parent)
    : QWidget(parent), canvas_(size, QImage::Format_RGB32) {
    // paintEvent covers the whole widget with a canvas of the same fixed size, so the background
    // need not be cleared first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(size);
    // A new QImage holds uninitialised pixels, so the canvas is filled before its first paint.
    canvas_.fill(TfrmCrop::kPreviewColour);
}

void TCropImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, canvas_);
}

// ---------------------------------------------------------------- TfrmCrop

// The end of the file goes back to the key frame at the start, and the
// player's pause report that follows leaves the dialog paused there.
TfrmCrop::TfrmCrop(QWidget* parent)
    : QDialog(parent),
      FFPlayer(std::make_unique<engine::TFFPlayer>()),
      transport_(*FFPlayer, {.EndSeeksKeyFrame = true, .FollowPauseReports = true}) {
    // transport_ can be built on *FFPlayer in the initialiser list because FFPlayer is declared
    // before it. The player's events are bound last, after the labels and the bar they write to
    // exist.
    setObjectName("frmCrop");
    setWindowTitle("Crop");
    setModal(true);
    InitWindowResources();
    BuildControls();
    BindPlayerEvents(*FFPlayer, this);
}

TfrmCrop::~TfrmCrop() {
    // Members are destroyed in reverse order, so frameBuffer_, which the hook writes into, would
    // otherwise go before the player.
    FFPlayer.reset();  // no hook call and no picture outlive the dialog
}

void TfrmCrop::BuildControls() {
    setFixedSize(kWidth, kHeight);
    imgPreview = new TCropImage(QSize(370, 253), this);
    imgPreview->setObjectName("imgPreview");
    imgPreview->move(12, 12);

    // The note covers the preview's rectangle and stays hidden until a file cannot be played or
    // has no video.
    lblNote = MakeLabel({}, QRect(12, 12, 370, 253), this, Qt::AlignCenter);
    lblNote->setObjectName("lblNote");
    lblNote->setWordWrap(true);
    lblNote->hide();

    RectTracker = new TRectTracker(this);
    RectTracker->setGeometry(imgPreview->geometry());
    // The tracker stays hidden and disabled until FormShow finds a picture to crop.
    RectTracker->hide();
    RectTracker->setEnabled(false);
    connect(RectTracker, &TRectTracker::mouseMove, this,
            [this](QPoint pos) { RunGuarded([&] { RectTrackerMouseMove(pos); }); });

    // The player's own output: a small panel kept out of sight; the preview
    // shows the pictures the hook hands over.
    pan1 = new TPlayerView(this);
    pan1->setObjectName("pan1");
    pan1->setGeometry(560, 300, 33, 41);
    pan1->hide();

    trcPreview = new TTrackBar(this);
    trcPreview->setObjectName("trcPreview");
    trcPreview->setGeometry(9, 272, 376, 22);
    // A drag seeks once, when the button comes up; keys seek at once.
    BindSeekingBar(trcPreview, this, [this] { trcPreviewChange(); });

    imgbtnPlay =
        MakePlayerButton("imgbtnPlay", "play", ":/icons/play.png", QRect(12, 300, 28, 26), this);
    imgbtnpause =
        MakePlayerButton("imgbtnpause", "pause", ":/icons/pause.png", QRect(44, 300, 28, 26), this);
    // The buttons stay disabled until ShowTransport sets them from the transport's state.
    imgbtnPlay->setEnabled(false);
    imgbtnpause->setEnabled(false);
    OnClicked(imgbtnPlay, this, [this] { imgbtnPlayClick(); });
    OnClicked(imgbtnpause, this, [this] { imgbtnpauseClick(); });
    // The bar stays enabled throughout; without a duration it seeks nowhere.
    controls_ = {.Play = imgbtnPlay, .Pause = imgbtnpause};

    MakeLabel("Time:", QRect(84, 300, 40, 26), this);
    lblPTS = MakeLabel({}, QRect(124, 300, 80, 26), this);
    lblPTS->setObjectName("lblPTS");
    MakeLabel("Length:", QRect(212, 300, 52, 26), this);
    lblLength = MakeLabel({}, QRect(264, 300, 120, 26), this);
    lblLength->setObjectName("lblLength");

    MakeLabel("Source File:", QRect(12, 340, 78, 22), this);
    lblSourceName = MakeLabel({}, QRect(92, 340, 510, 22), this);
    lblSourceName->setObjectName("lblSourceName");

    grpCropSize = new QGroupBox("Crop Size", this);
    grpCropSize->setObjectName("grpCropSize");
    grpCropSize->setGeometry(398, 12, 205, 253);
    // Each spin gets a centred caption 20 pixels above it, starts disabled, and reports its own
    // edge to spedChange.
    auto spin = [&](const char* name, const QString& caption, int left, int top, TCropEdge edge) {
        MakeLabel(caption, QRect(left, top - 20, 70, 18), grpCropSize, Qt::AlignCenter);
        auto* s = new QSpinBox(grpCropSize);
        s->setObjectName(name);
        s->setGeometry(left, top, 70, 26);
        s->setRange(-1, 99999);  // a step below 0 is caught and put back at 0
        s->setSingleStep(1);
        s->setAlignment(Qt::AlignRight);
        s->setEnabled(false);
        connect(s, &QSpinBox::valueChanged, this,
                [this, edge] { RunGuarded([&] { spedChange(edge); }); });
        return s;
    };
    // Up on top, Left and Right in the middle, Down below: the margins sit where they cut.
    spedUp = spin("spedUp", "Up", 68, 48, TCropEdge::Up);
    spedLeft = spin("spedLeft", "Left", 14, 108, TCropEdge::Left);
    spedRight = spin("spedRight", "Right", 121, 108, TCropEdge::Right);
    spedDown = spin("spedDown", "Down", 68, 168, TCropEdge::Down);
    btnReset = MakeButton("btnReset", "Reset", QRect(58, 210, 90, 28), grpCropSize);
    OnClicked(btnReset, this, [this] { btnResetClick(); });

    cmbZoom = new QComboBox(this);
    cmbZoom->setObjectName("cmbZoom");
    cmbZoom->addItems({"Full screen", "Letterbox"});
    cmbZoom->setGeometry(398, 272, 205, 24);
    // The zoom box is never shown, yet FormShow sets it from the record and "Ok" reads it back, so
    // the stored mode passes through it.
    cmbZoom->hide();

    btnDefault = MakeButton("btnDefault", "&Default", QRect(12, 392, 90, 30), this);
    btnOk = MakeButton("btnOk", "Ok", QRect(417, 392, 90, 30), this);
    btnCancel = MakeButton("btnCancel", "Cancel", QRect(513, 392, 90, 30), this);
    btnOk->setDefault(true);
    // Default does the same as Reset.
    OnClicked(btnDefault, this, [this] { btnResetClick(); });
    OnClicked(btnOk, this, [this] { btnOkClick(); });
    OnClicked(btnCancel, this, [this] { reject(); });

    Timer = new QTimer(this);
    Timer->setObjectName("Timer");
    Timer->setInterval(100);
    connect(Timer, &QTimer::timeout, this, [this] { RunGuarded([this] { TimerTimer(); }); });
}

QSpinBox* TfrmCrop::SpinOf(TCropEdge edge) const {
    switch (edge) {
        case TCropEdge::Up:
            return spedUp;
        case TCropEdge::Down:
            return spedDown;
        case TCropEdge::Left:
            return spedLeft;
        case TCropEdge::Right:
            return spedRight;
    }
    // Reached only for a value outside the four edges.
    return spedUp;
}

int TfrmCrop::ShowFor(TaskListModel& tasks) {
    FormShow(tasks);
    // FormShow fills the dialog before exec shows it and waits.
    return exec();
}

void TfrmCrop::FormShow(TaskListModel& tasks) {
    setFixedSize(kWidth, kHeight);
    lblSourceName->clear();
    lblPTS->clear();
    lblLength->clear();
    tasks_ = &tasks;
    // Every per-showing value is cleared first, so a row that is missing or fails to open leaves
    // nothing from an earlier call.
    row_ = -1;
    opened_ = false;
    hasVideo_ = false;
    ShownSize = QSize();
    lblNote->hide();
    RectTracker->hide();
    RectTracker->setEnabled(false);

    // An empty list leaves no row: the dialog shows empty, and "Ok" writes nothing.
    if (tasks.Selected() < 0 && !tasks.IsEmpty()) tasks.Select(0);
    const int row = tasks.Selected();
    if (row >= 0 && row < tasks.Count()) {
        row_ = row;
        const TlvFilesRecord& rec = tasks.Row(row).Record;
        sourceFile_ = rec.SourceFile;
        cmbZoom->setCurrentIndex(ZoomItemOf(rec.ZoomMode));  // 2 and 3 leave no item
        // The preview is blanked before opening, so no earlier picture shows through.
        FillPreview();

        EnsureEngineLibraries();  // without them the player refuses the file
        const bool ok = transport_.Open(sourceFile_, pan1);
        // The buttons are refreshed even when opening fails, so they show the failed state.
        ShowTransport();
        if (!ok) {
            // Nothing to crop and nothing stored: the note says why.
            lblNote->setText("Cannot play this file.\n" + (engine::EngineLibrariesLoaded()
                                                               ? FFPlayer->LastError()
                                                               : engine::EngineLoadError()));
            lblNote->show();
            return;
        }
        opened_ = true;

        engine::TAVProbe& prober = FFPlayer->PlayerProber();
        // Only the first video stream is probed; a file with none keeps hasVideo_ false.
        if (prober.ProbeVideoCount() >= 1) {
            const engine::TVideoStreamInfo info = prober.ReadVideoInfo(prober.ProbeFirstVideo());
            SourceWidth = info.Width;
            SourceHeight = info.Height;
            // The picture on screen gives the fit; before the first one, the
            // stream's size has the same aspect.
            const QImage grab = FFPlayer->GrabCurrentFrame();
            // Example: before the first picture arrives, a 1920 by 1080 stream uses 1920 by 1080
            // as the frame size.
            const QSize frameSize = grab.isNull() ? QSize(SourceWidth, SourceHeight) : grab.size();
            if (SourceWidth <= 0 || SourceHeight <= 0) {
                SourceWidth = frameSize.width();
                SourceHeight = frameSize.height();
            }
            // A display size from the player wins over the frame size, so non-square pixels are
            // fitted by their displayed shape.
            ShownSize = FFPlayer->DisplaySize().isEmpty() ? frameSize : FFPlayer->DisplaySize();
            if (!grab.isNull()) DrawIntoPreview(grab);
            const TPictureArea area = PictureAreaOf(ShownSize, imgPreview->geometry());
            frame_.Setup(area,
                         {rec.CropSpinUp, rec.CropSpinDown, rec.CropSpinLeft, rec.CropSpinRight});
            // The limits are the fitted picture area, so the rectangle cannot be dragged off the
            // picture.
            RectTracker->SetLimits(area.Rect());
            // A crop needs both a picture area in the preview and a positive source size.
            hasVideo_ = !area.IsEmpty() && SourceWidth > 0 && SourceHeight > 0;
        }
        if (hasVideo_) {
            lblNote->hide();
            ShowTracker();
            RectTracker->setEnabled(true);
            RectTracker->show();
            RectTracker->raise();
            for (QSpinBox* s : {spedUp, spedDown, spedLeft, spedRight}) s->setEnabled(true);
            ShowSpins();
        } else {
            RectTracker->setEnabled(false);
            RectTracker->hide();
            // Busy stays set while the spins are zeroed, so spedChange ignores these changes.
            Busy = true;
            for (QSpinBox* s : {spedUp, spedDown, spedLeft, spedRight}) {
                s->setEnabled(false);
                s->setValue(0);
            }
            Busy = false;
            lblNote->setText("This file has no video: there is no picture to crop.");
            lblNote->show();
        }

        bool shortened = false;
        lblSourceName->setText(ShownSourceName(sourceFile_, &shortened));
        lblSourceName->setToolTip(sourceFile_);
        if (shortened) lblSourceName->resize(290, lblSourceName->height());
        // A negative probed duration is shown as 0.
        lblLength->setText(MicrosToSeconds(std::max<int64_t>(0, prober.ReadFileInfo().Duration)) +
                           " Second");
        prober.ProbeDetach();  // playback goes on
        // The timer runs only for a file that opened.
        Timer->start();
    }
    // The margins change by the arrows only.
    for (QSpinBox* s : {spedUp, spedDown, spedLeft, spedRight})
        if (auto* text = s->findChild<QLineEdit*>()) text->setReadOnly(true);
    RectTracker->update();
}

void TfrmCrop::showEvent(QShowEvent* event) {
    CentreOnOwner(this, parentWidget());
    QDialog::showEvent(event);
}

void TfrmCrop::done(int result) {
    // Closes on "Ok", Cancel and the title-bar close alike. The timer stops first so it draws
    // nothing more. The transport close waits for the hook, and only then is the buffer emptied,
    // so no picture is left in it.
    Timer->stop();
    transport_.Close(true);  // waits for a hook call in progress
    frameBuffer_.Clear();
    QDialog::done(result);
}

// ---------------------------------------------------------------- the preview

void TfrmCrop::FillPreview() {
    imgPreview->Canvas().fill(kPreviewColour);
    imgPreview->update();
}

void TfrmCrop::DrawIntoPreview(const QImage& picture) {
    QImage& canvas = imgPreview->Canvas();
    QPainter p(&canvas);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Only the fitted rectangle is painted; the canvas outside it keeps the colour from
    // FillPreview.
    p.drawImage(FitRect(ShownSize.isEmpty() ? picture.size() : ShownSize, canvas.rect()), picture);
    p.end();
    imgPreview->update();
}

void TfrmCrop::TimerTimer() {
    const QImage picture = frameBuffer_.Newest();
    // A null picture leaves the canvas as it was.
    if (!picture.isNull()) DrawIntoPreview(picture);
}

// Picture thread: a copy of each picture while playing; a paused preview
// keeps its last one.
void TfrmCrop::FFPlayerHook(QImage& picture, int64_t pts) {
    // The check keeps a paused preview on its last picture, since nothing new is put into the
    // buffer.
    if (transport_.IsPlaying()) frameBuffer_.Put(picture, pts);
}

// ---------------------------------------------------------------- player events

void TfrmCrop::FFPlayerFileOpen(int64_t duration, int, int, int&, int&) {
    // The screen size is left to the player: the panel's own.
    Duration = duration;
    // Duration is kept for the bar's positions and seeks; the screen size arguments are left
    // untouched.
    lblLength->setText(SecondsToClock(NearestSecond(duration)));
    lblPTS->setText("0.0");
    PrepareBar(trcPreview, duration);
    trcPreview->setTickInterval(5);
}

void TfrmCrop::FFPlayerPosition(int64_t pts) {
    lblPTS->setText(SecondsToClock(NearestSecond(pts)));
    // The bar follows the playing position as a share of Duration.
    FollowPosition(trcPreview, pts, Duration);
}

void TfrmCrop::FFPlayerState(engine::TPlayState state) {
    // The buttons are redrawn only when the transport reports that the state changed them.
    if (transport_.StateReported(state)) ShowTransport();
}

// ---------------------------------------------------------------- buttons

void TfrmCrop::ShowTransport() {
    controls_.Show(transport_.Buttons());
}

void TfrmCrop::imgbtnPlayClick() {
    // Paused continues; stopped opens the file again from its start; while playing, only the
    // buttons are refreshed.
    if (Paused)
        transport_.Continue();
    else if (Stopped)
        transport_.Open(sourceFile_, pan1);
    ShowTransport();
}

void TfrmCrop::imgbtnpauseClick() {
    transport_.Pause();
    ShowTransport();
}

void TfrmCrop::trcPreviewChange() {
    // Position 0, like a file without a duration, does not seek.
    if (const int64_t target = BarTime(trcPreview, Duration); target > 0) transport_.SeekTo(target);
}

// ---------------------------------------------------------------- the rectangle and the margins

void TfrmCrop::ShowTracker() {
    RectTracker->setGeometry(frame_.Tracker());
}

void TfrmCrop::ShowSpins() {
    // The outer value of Busy is restored because RectTrackerMouseMove calls this with Busy
    // already set, and btnResetClick calls it without.
    const bool busy = Busy;
    Busy = true;
    const TCropSpins s = frame_.Spins();
    spedUp->setValue(s.Up);
    spedDown->setValue(s.Down);
    spedLeft->setValue(s.Left);
    spedRight->setValue(s.Right);
    Busy = busy;
}

void TfrmCrop::RectTrackerMouseMove(QPoint) {
    if (!hasVideo_) return;
    Busy = true;
    // frame_ takes the tracker's geometry after the drag and returns it corrected to the limits
    // and the minimum size. The margins then follow.
    RectTracker->setGeometry(frame_.Dragged(RectTracker->geometry()));
    ShowSpins();
    Busy = false;
}

void TfrmCrop::spedChange(TCropEdge edge) {
    // Busy is set while ShowSpins writes values, so those writes do not come back here.
    if (Busy || !hasVideo_) return;
    QSpinBox* spin = SpinOf(edge);
    const int value = spin->value();
    // frame_ may change the value, as it does with the -1 step below 0. The blocker keeps the
    // corrected value from calling spedChange again.
    const int accepted = frame_.SpinChanged(edge, value);
    if (accepted != value) {
        const QSignalBlocker block(spin);
        spin->setValue(accepted);
    }
    ShowTracker();
}

void TfrmCrop::btnResetClick() {
    frame_.Reset();
    ShowSpins();
    // The margins are reset even without video; the tracker is moved only when it is shown.
    if (hasVideo_) ShowTracker();
}

void TfrmCrop::btnOkClick() {
    // A file that did not open, or a row that is gone, gets nothing written, but the dialog still
    // accepts.
    if (opened_ && tasks_ && row_ >= 0 && row_ < tasks_->Count()) {
        TlvFilesRecord& rec = tasks_->Row(row_).Record;
        // The margins are read back from the spins, which hold what frame_ accepted.
        const TCropSpins spins{spedUp->value(), spedDown->value(), spedLeft->value(),
                               spedRight->value()};
        rec.CropSpinUp = spins.Up;
        rec.CropSpinLeft = spins.Left;
        rec.CropSpinDown = spins.Down;
        rec.CropSpinRight = spins.Right;
        // Without video there is nothing to crop: no margins at all.
        const TSourceCrop crop =
            hasVideo_ ? SourceCropOf(spins, frame_.Area(), QSize(SourceWidth, SourceHeight))
                      : TSourceCrop{};
        rec.CropTop = crop.Top;
        rec.CropLeft = crop.Left;
        rec.CropBottom = crop.Bottom;
        rec.CropRight = crop.Right;
        // A zoom item that maps to no mode keeps the record's mode.
        if (const auto mode = ZoomModeOfItem(cmbZoom->currentIndex())) rec.ZoomMode = *mode;
    }
    accept();
}

}  // namespace fw
