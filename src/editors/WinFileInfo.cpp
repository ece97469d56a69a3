/*
 * Builds a fixed-size modal dialog of read-only boxes and fills them from one source file each
 * time it is shown. ShowFor calls FormShow to fill the controls and then runs exec. FormShow asks
 * ReadFileInformation, with the dialog's own prober_, for ready-made texts and copies them into
 * the labels and boxes. The texts are filled first; a non-empty Error is then reported through the
 * prompts interface as a warning. When the dialog closes, done detaches the prober before the
 * normal close, so the prober can stay a member between showings.
 */
#include "editors/WinFileInfo.h"

#include "editors/FileInfo.h"
#include "platform/Prompts.h"
#include "widgets/WinErrorHandler.h"
#include "widgets/WinFormControls.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace fw {

namespace {

// Right-aligned, so each caption ends next to the box it names.
QLabel* Caption(const QString& text, const QRect& geometry, QWidget* parent) {
    return MakeLabel(text, geometry, parent, Qt::AlignRight | Qt::AlignVCenter);
}

}  // namespace

TfrmFileInfo::TfrmFileInfo(IPrompts& prompts, QWidget* parent)
    : QDialog(parent), prompts_(prompts) {
    setObjectName("frmFileInfo");
    setWindowTitle("File infomation");
    setModal(true);
    setFixedSize(420, 460);

    Caption("File Name:", QRect(16, 18, 80, 20), this);
    lblSourceName = new QLabel(this);
    lblSourceName->setObjectName("lblSourceName");
    lblSourceName->setGeometry(102, 18, 300, 20);
    Caption("Duration:", QRect(16, 44, 80, 20), this);
    lblFileLength = new QLabel(this);
    lblFileLength->setObjectName("lblFileLength");
    lblFileLength->setGeometry(102, 44, 300, 20);

    auto* video = new QGroupBox("Video ", this);
    video->setGeometry(16, 76, 388, 178);
    const int left = 110, width = 250;
    // Captions span x 10 to 102 inside their group and every box starts at x 110, leaving an
    // 8-pixel gap; both groups share the same left and width.
    Caption("Format:", QRect(10, 24, 92, 22), video);
    edtFormat = MakeReadOnlyBox("edtFormat", QRect(left, 24, width, 22), video);
    Caption("Resloution:", QRect(10, 54, 92, 22), video);
    edtResloution = MakeReadOnlyBox("edtResloution", QRect(left, 54, width, 22), video);
    Caption("Bit Rate:", QRect(10, 84, 92, 22), video);
    edtBitRate = MakeReadOnlyBox("edtBitRate", QRect(left, 84, width, 22), video);
    Caption("Frame Rate:", QRect(10, 114, 92, 22), video);
    edtFrameRate = MakeReadOnlyBox("edtFrameRate", QRect(left, 114, width, 22), video);
    Caption("Total Frame:", QRect(10, 144, 92, 22), video);
    edtTotalFrame = MakeReadOnlyBox("edtTotalFrame", QRect(left, 144, width, 22), video);

    auto* audio = new QGroupBox("Audio", this);
    audio->setGeometry(16, 262, 388, 148);
    Caption("Format:", QRect(10, 24, 92, 22), audio);
    edtAudioForamt = MakeReadOnlyBox("edtAudioForamt", QRect(left, 24, width, 22), audio);
    Caption("Bit Rate:", QRect(10, 54, 92, 22), audio);
    edtAudioBitRate = MakeReadOnlyBox("edtAudioBitRate", QRect(left, 54, width, 22), audio);
    Caption("Sample Rate:", QRect(10, 84, 92, 22), audio);
    edtSampleRate = MakeReadOnlyBox("edtSampleRate", QRect(left, 84, width, 22), audio);
    Caption("Channel:", QRect(10, 114, 92, 22), audio);
    edtChannel = MakeReadOnlyBox("edtChannel", QRect(left, 114, width, 22), audio);

    btn1 = new QPushButton("&Ok", this);
    btn1->setObjectName("btn1");
    btn1->setGeometry(324, 420, 80, 28);
    btn1->setDefault(true);
    // accept ends exec with the accepted result and passes through the overridden done, so the
    // prober is detached on Ok as well.
    connect(btn1, &QPushButton::clicked, this, [this] { RunGuarded([this] { accept(); }); });
}

int TfrmFileInfo::ShowFor(const QString& sourceFile) {
    FormShow(sourceFile);
    return exec();
}

void TfrmFileInfo::FormShow(const QString& sourceFile) {
    setFixedSize(420, 460);
    lblSourceName->clear();
    lblSourceName->setToolTip({});
    lblFileLength->clear();
    // With an empty path only the two labels are cleared before returning; ShowFor still opens the
    // dialog with exec.
    if (sourceFile.isEmpty()) return;
    const TFileInfoText t = ReadFileInformation(prober_, sourceFile);
    // Whatever the file lacks is shown empty: no box keeps an earlier file's value.
    lblSourceName->setText(t.SourceName);
    lblSourceName->setToolTip(sourceFile);
    // A shortened name gets a 270-pixel label instead of 300; the full path stays available in the
    // tooltip set just above.
    lblSourceName->resize(t.NameShortened ? 270 : 300, lblSourceName->height());
    lblFileLength->setText(t.FileLength);
    edtFormat->setText(t.Format);
    edtResloution->setText(t.Resolution);
    edtBitRate->setText(t.BitRate);
    edtFrameRate->setText(t.FrameRate);
    edtTotalFrame->setText(t.TotalFrame);
    edtAudioForamt->setText(t.AudioFormat);
    edtAudioBitRate->setText(t.AudioBitRate);
    edtSampleRate->setText(t.SampleRate);
    edtChannel->setText(t.Channel);
    // Each box is scrolled back to its first character, so a long value shows its beginning rather
    // than its end.
    for (QLineEdit* box : findChildren<QLineEdit*>()) box->setCursorPosition(0);
    if (!t.Error.isEmpty())
        prompts_.MessageBox("Warning", "Cannot read the file information:\n" + t.Error,
                            MsgIcon::Warning, MsgButtons::Ok);
}

// Ok, Escape and the close button all end in QDialog::done, so detaching here covers every way out
// of exec.
void TfrmFileInfo::done(int result) {
    prober_.ProbeDetach();  // the file is not held open while the dialog waits
    QDialog::done(result);
}

}  // namespace fw
