/*
 * Runs the trim dialog: a preview player with a seek bar, where the user sets start and end marks
 * on the selected task's source file and "Ok" stores them in that task's record. ShowFor resets
 * everything, opens the selected row through transport_, which drives FFPlayer, and loads the
 * marks from the record. Player callbacks report the duration, position and state. The bar's press
 * and release switch Dragging, so position reports don't move the thumb under the user's drag.
 * Closing by any route passes through done, which closes the transport.
 */
#include "editors/WinTrim.h"

#include "editors/TrimRange.h"
#include "engine/EngineLoader.h"
#include "engine/Player.h"
#include "jobs/TaskList.h"
#include "jobs/TimeTexts.h"
#include "widgets/WinEngineLibraries.h"
#include "widgets/WinErrorHandler.h"
#include "widgets/WinFormControls.h"
#include "widgets/WinPlacement.h"
#include "widgets/WinPlayerView.h"
#include "widgets/WinResources.h"
#include "widgets/WinTrackBar.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace fw {

TfrmTrim::TfrmTrim(QWidget* parent)
    : QDialog(parent), FFPlayer(std::make_unique<engine::TFFPlayer>()), transport_(*FFPlayer) {
    setObjectName("frmTrim");
    setWindowTitle("Trim");
    setModal(true);
    InitWindowResources();
    BuildControls();
    // Binding comes after BuildControls, so the controls the callbacks write to already exist.
    BindPlayerEvents(*FFPlayer, this);
}

TfrmTrim::~TfrmTrim() {
    FFPlayer.reset();  // its threads end before the panel goes
}

void TfrmTrim::BuildControls() {
    setFixedSize(kWidth, kHeight);
    imgPreview = new TPlayerView(this);
    imgPreview->setObjectName("imgPreview");
    imgPreview->setGeometry(17, 12, 564, 275);
    QPalette black = imgPreview->palette();
    black.setColor(QPalette::Window, Qt::black);
    imgPreview->setPalette(black);

    trcPreview = new TTrackBar(this);
    trcPreview->setObjectName("trcPreview");
    trcPreview->setGeometry(15, 294, 568, 22);
    trcPreview->setPageStep(1);
    connect(trcPreview, &TTrackBar::leftPressed, this,
            [this] { RunGuarded([this] { trcPreviewMouseDown(); }); });
    BindSeekingBar(trcPreview, this, [this] { trcPreviewMouseUp(); });
    // A release away from the bar ends the drag too, without a seek.
    connect(trcPreview, &QSlider::sliderReleased, this, [this] { Dragging = false; });

    imgbtnPlay =
        MakePlayerButton("imgbtnPlay", "play", ":/icons/play.png", QRect(17, 322, 28, 26), this);
    imgbtnpause =
        MakePlayerButton("imgbtnpause", "pause", ":/icons/pause.png", QRect(49, 322, 28, 26), this);
    OnClicked(imgbtnPlay, this, [this] { imgbtnPlayClick(); });
    OnClicked(imgbtnpause, this, [this] { imgbtnpauseClick(); });
    // controls_ groups the two buttons and the bar so ShowTransport can set them all from one
    // transport state.
    controls_ = {.Play = imgbtnPlay, .Pause = imgbtnpause, .Bar = trcPreview};

    lblPTS = new QLabel("Play Time", this);
    lblPTS->setObjectName("lblPTS");
    lblPTS->setGeometry(90, 322, 240, 26);
    lblLength = new QLabel("Length", this);
    lblLength->setObjectName("lblLength");
    lblLength->setGeometry(341, 322, 240, 26);
    lblLength->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The start box stands left of its button (the arrow points at it), the
    // end box right of its button.
    edtStart = MakeReadOnlyBox("edtStart", QRect(17, 366, 120, 26), this, Qt::AlignCenter);
    btnSetStart = MakeButton("btnSetStart", "<- &Set Start", QRect(143, 364, 110, 30), this);
    btnSetEnd = MakeButton("btnSetEnd", "Set &End ->", QRect(345, 364, 110, 30), this);
    edtTrimLength =
        MakeReadOnlyBox("edtTrimLength", QRect(461, 366, 120, 26), this, Qt::AlignCenter);
    OnClicked(btnSetStart, this, [this] { btnSetStartClick(); });
    OnClicked(btnSetEnd, this, [this] { btnSetEndClick(); });

    btnDefault = MakeButton("btnDefault", "&Reset", QRect(17, 416, 90, 30), this);
    btnOk = MakeButton("btnOk", "Ok", QRect(395, 416, 90, 30), this);
    btnCancel = MakeButton("btnCancel", "Cancel", QRect(491, 416, 90, 30), this);
    btnOk->setDefault(true);
    OnClicked(btnDefault, this, [this] { btnDefaultClick(); });
    OnClicked(btnOk, this, [this] { btnOkClick(); });
    OnClicked(btnCancel, this, [this] { reject(); });
}

int TfrmTrim::ShowFor(TaskListModel& tasks) {
    FormShow(tasks);
    return exec();
}

void TfrmTrim::FormShow(TaskListModel& tasks) {
    setFixedSize(kWidth, kHeight);
    setWindowTitle("Trim");
    lblPTS->clear();
    lblLength->clear();
    // tasks_, row_ and opened_ are what btnOkClick checks; they are reset before opening, so a
    // failed open writes nothing.
    tasks_ = &tasks;
    row_ = -1;
    opened_ = false;
    // Nothing of an earlier showing stays on view.
    MarkStart = MarkEnd = Duration = 0;
    edtStart->clear();
    edtTrimLength->clear();
    RewindBar(trcPreview);
    imgPreview->ClearPicture();

    // With no selection the first row is selected. An empty list returns here with the dialog
    // blank, and exec still shows it.
    if (tasks.Selected() < 0 && !tasks.IsEmpty()) tasks.Select(0);
    const int row = tasks.Selected();
    if (row < 0 || row >= tasks.Count()) return;
    row_ = row;

    EnsureEngineLibraries();  // without them the player refuses the file
    // FFPlayerFileOpen reads the screen size from DisplayPanel, so it is set before the file is
    // opened.
    DisplayPanel = imgPreview;
    const bool playable = transport_.Open(tasks.Row(row).Caption, imgPreview);
    ShowTransport();
    if (!playable) {
        // The panel stays empty; the label says why, and "Ok" writes nothing.
        lblPTS->setText("Cannot play the file.");
        lblPTS->setToolTip(engine::EngineLibrariesLoaded() ? FFPlayer->LastError()
                                                           : engine::EngineLoadError());
        return;
    }
    opened_ = true;
    lblPTS->setToolTip({});
    const TlvFilesRecord& rec = tasks.Row(row).Record;
    setWindowTitle(TrimTitle(rec.SourceFile));
    // TrimMarksOfRecord turns the record's stored start and length into marks, judged against
    // Duration.
    const TTrimMarks marks = TrimMarksOfRecord(rec.TrimStart, rec.TrimLength, Duration);
    MarkStart = marks.Start;
    MarkEnd = marks.End;
    ShowMarks();
}

void TfrmTrim::ShowMarks() {
    edtStart->setText(MicrosToClock(MarkStart));
    edtTrimLength->setText(MicrosToClock(MarkEnd));
    // Bar positions are times scaled to the bar's maximum, the range PrepareBar set.
    const int max = trcPreview->maximum();
    trcPreview->SetSelection(TrimBarPosition(MarkStart, Duration, max),
                             TrimBarPosition(MarkEnd, Duration, max));
}

void TfrmTrim::ShowTransport() {
    controls_.Show(transport_.Buttons());
}

void TfrmTrim::showEvent(QShowEvent* event) {
    CentreOnOwner(this, parentWidget());
    QDialog::showEvent(event);
}

void TfrmTrim::done(int result) {
    transport_.Close(false);
    Dragging = false;
    QDialog::done(result);
}

// ---------------------------------------------------------------- player events

void TfrmTrim::FFPlayerFileOpen(int64_t duration, int, int, int& screenWidth, int& screenHeight) {
    // With no panel set, the out sizes are left as the player passed them.
    if (DisplayPanel) {
        const QSize area = DisplayPanel->ScreenSize();
        screenWidth = area.width();
        screenHeight = area.height();
    }
    Duration = duration;
    edtStart->setText("0");
    edtTrimLength->setText("0");
    MarkStart = 0;
    MarkEnd = 0;
    lblLength->setText("Duration:    " + MicrosToClock(duration));
    lblPTS->setText("0.0");
    PrepareBar(trcPreview, duration);
}

void TfrmTrim::FFPlayerPosition(int64_t pts) {
    lblPTS->setText("Time:    " + MicrosToClock(pts));
    // While the user drags, reports leave the thumb alone so it doesn't jump back under the
    // pointer.
    if (!Dragging) trcPreview->setValue(TrimBarPosition(pts, Duration, trcPreview->maximum()));
}

// At the end: back to the start, paused; the marks stay.
void TfrmTrim::FFPlayerState(engine::TPlayState state) {
    // StateReported decides whether this state needs the rewind; otherwise nothing on screen
    // changes here.
    if (!transport_.StateReported(state)) return;
    RewindBar(trcPreview);
    ShowTransport();
    lblPTS->setText("00:00:00");
    lblLength->setText("00:00:00");
}

// ---------------------------------------------------------------- buttons

void TfrmTrim::imgbtnPlayClick() {
    transport_.Continue();
    ShowTransport();
}

void TfrmTrim::imgbtnpauseClick() {
    transport_.Pause();
    ShowTransport();
}

// The mark set goes where the thumb is; a mark it pushed along goes where its
// time lies on the bar.
void TfrmTrim::btnSetStartClick() {
    const int64_t p = FFPlayer->CurrentPosition();
    // A position of zero or less sets no mark.
    if (p <= 0) return;
    const TTrimMarks marks = MarksWithStart({MarkStart, MarkEnd}, p, Duration);
    const bool endMoved = marks.End != MarkEnd;
    MarkStart = marks.Start;
    MarkEnd = marks.End;
    edtStart->setText(MicrosToClock(MarkStart));
    edtTrimLength->setText(MicrosToClock(MarkEnd));
    // The band's start is the thumb's own bar value; its end is recomputed only if the end mark
    // moved.
    trcPreview->SetSelection(trcPreview->value(),
                             endMoved ? TrimBarPosition(MarkEnd, Duration, trcPreview->maximum())
                                      : trcPreview->SelEnd());
}

void TfrmTrim::btnSetEndClick() {
    const int64_t p = FFPlayer->CurrentPosition();
    if (p <= 0) return;
    const TTrimMarks marks = MarksWithEnd({MarkStart, MarkEnd}, p);
    const bool startMoved = marks.Start != MarkStart;
    MarkStart = marks.Start;
    MarkEnd = marks.End;
    edtStart->setText(MicrosToClock(MarkStart));
    edtTrimLength->setText(MicrosToClock(MarkEnd));
    // A start mark moved by the new end is drawn from bar position 0, and the band ends at the
    // thumb.
    trcPreview->SetSelection(startMoved ? 0 : trcPreview->SelStart(), trcPreview->value());
}

void TfrmTrim::btnDefaultClick() {
    MarkStart = 0;
    // Reset selects the whole file: start at 0, end at Duration.
    MarkEnd = Duration;
    edtStart->setText("00:00:00");
    edtTrimLength->setText(MicrosToClock(Duration));
    trcPreview->SetSelection(0, trcPreview->maximum());
}

void TfrmTrim::btnOkClick() {
    // Only a file that opened, on a row still inside the list, gets written; otherwise Ok just
    // closes.
    if (opened_ && tasks_ && row_ >= 0 && row_ < tasks_->Count()) {
        TTaskRow& row = tasks_->Row(row_);
        const TTrimStore store = ResolveTrimRange(MarkStart, MarkEnd, Duration);
        row.Record.TrimStart = store.TrimStart;
        row.Record.TrimLength = store.TrimLength;
        // TrimmedLength changes only when ResolveTrimRange gives a seconds value.
        if (store.TrimmedSeconds) row.TrimmedLength = QString::number(*store.TrimmedSeconds);
    }
    accept();
}

// ---------------------------------------------------------------- seeking

void TfrmTrim::trcPreviewMouseDown() {
    Dragging = true;
}

// Playback moves the thumb again at once: the player reports no position of
// the place it left, so the next report is where the picture really is.
void TfrmTrim::trcPreviewMouseUp() {
    Dragging = false;
    // TrimSeekTarget scales the thumb's bar position back to a time against Duration; the seek
    // happens only on release, not during the drag.
    transport_.SeekTo(TrimSeekTarget(trcPreview->value(), trcPreview->maximum(), Duration));
}

}  // namespace fw
