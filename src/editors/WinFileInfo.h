// The file information dialog ("File infomation"): the container, duration and
// first video and audio stream of the selected task's source file. Created on
// first use and kept; shown modally.
#pragma once

#include "engine/AVProbe.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace fw {

class IPrompts;

class TfrmFileInfo : public QDialog {
    Q_OBJECT

  public:
    explicit TfrmFileInfo(IPrompts& prompts, QWidget* parent = nullptr);

    // Shows the dialog modally for a source file (empty: the list is empty).
    int ShowFor(const QString& sourceFile);
    // Fills the controls for a source file; what showing does before exec.
    void FormShow(const QString& sourceFile);

    QLabel* lblSourceName = nullptr;
    QLabel* lblFileLength = nullptr;
    QLineEdit* edtFormat = nullptr;
    QLineEdit* edtResloution = nullptr;
    QLineEdit* edtBitRate = nullptr;
    QLineEdit* edtFrameRate = nullptr;
    QLineEdit* edtTotalFrame = nullptr;
    QLineEdit* edtAudioForamt = nullptr;
    QLineEdit* edtAudioBitRate = nullptr;
    QLineEdit* edtSampleRate = nullptr;
    QLineEdit* edtChannel = nullptr;
    QPushButton* btn1 = nullptr;

  protected:
    void done(int result) override;

  private:
    IPrompts& prompts_;
    engine::TAVProbe prober_;
};

}  // namespace fw
