// The trim editor ("Trim"): plays the selected task's source file in its own
// player, marks a start and an end at the playing position and stores the
// range in the row's record (TrimStart, TrimLength) and its "Trimmed Length"
// column. Only "Ok" writes; Cancel and the title-bar close write nothing.
// The marks never turn over: a mark set past the other one takes that one
// along (TrimRange.h).
//
// Created by the main window on first use and kept; shown modally. Every
// showing opens the file afresh and reloads the marks from the record. A
// showing whose file could not be opened writes nothing on "Ok", so a row
// never gets another file's marks or zeros over its own.
//
// Interface thread only; the player's events arrive on it (the dialog sets
// no hook on its player).
#pragma once

#include "widgets/WinPreviewTransport.h"

#include <QDialog>

#include <cstdint>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace fw {

class TaskListModel;
class TPlayerView;

class TfrmTrim : public QDialog {
    Q_OBJECT

  public:
    explicit TfrmTrim(QWidget* parent = nullptr);
    ~TfrmTrim() override;

    // Showing for the list's selected row (the first row when none is
    // selected), then the modal wait.
    int ShowFor(TaskListModel& tasks);
    // What showing does before the dialog waits.
    void FormShow(TaskListModel& tasks);

    engine::TFFPlayer& Player() { return *FFPlayer; }
    // The row this showing edits, -1 for none; false when its file did not open.
    int EditedRow() const { return row_; }
    bool FileOpened() const { return opened_; }

    // Event handlers, named after their controls.
    void FFPlayerFileOpen(int64_t duration, int frameWidth, int frameHeight, int& screenWidth,
                          int& screenHeight);
    void FFPlayerPosition(int64_t pts);
    void FFPlayerState(engine::TPlayState state);
    void imgbtnPlayClick();
    void imgbtnpauseClick();
    void btnSetStartClick();
    void btnSetEndClick();
    void btnDefaultClick();
    void btnOkClick();
    void trcPreviewMouseDown();
    void trcPreviewMouseUp();

    // Editor state.
    int64_t MarkStart = 0;
    int64_t MarkEnd = 0;
    int64_t Duration = 0;
    TPlayerView* DisplayPanel = nullptr;
    bool Dragging = false;

    static constexpr int kWidth = 598;
    static constexpr int kHeight = 460;

    // Controls, named as the program names them.
    TPlayerView* imgPreview = nullptr;
    TTrackBar* trcPreview = nullptr;
    QLabel* lblPTS = nullptr;
    QLabel* lblLength = nullptr;
    QToolButton* imgbtnPlay = nullptr;
    QToolButton* imgbtnpause = nullptr;
    QPushButton* btnSetStart = nullptr;
    QLineEdit* edtStart = nullptr;
    QPushButton* btnSetEnd = nullptr;
    QLineEdit* edtTrimLength = nullptr;
    QPushButton* btnDefault = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

  private:
    void BuildControls();
    void ShowMarks();
    void ShowTransport();

    std::unique_ptr<engine::TFFPlayer> FFPlayer;
    TPreviewTransport transport_;
    TTransportControls controls_;
    TaskListModel* tasks_ = nullptr;
    int row_ = -1;
    bool opened_ = false;
};

}  // namespace fw
