#include "app/WinPrompts.h"

#include "editors/directory.h"
#include "platform/FileNames.h"
#include "widgets/WinPlacement.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QUrl>

namespace fw {

namespace {

// A message box lays itself out when shown, after Qt has placed it; it is
// centred on its owner once it has its final size.
class TCentredMessageBox : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

  protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        CentreOnOwner(this, parentWidget());
    }
};

}  // namespace

TQtPrompts::TQtPrompts() = default;
TQtPrompts::~TQtPrompts() = default;

MsgResult TQtPrompts::MessageBox(const QString& caption, const QString& text, MsgIcon icon,
                                 MsgButtons buttons) {
    QMessageBox::Icon qicon = QMessageBox::NoIcon;
    switch (icon) {
        case MsgIcon::Information:
            qicon = QMessageBox::Information;
            break;
        case MsgIcon::Warning:
        case MsgIcon::Exclamation:
            qicon = QMessageBox::Warning;
            break;
        case MsgIcon::Question:
            qicon = QMessageBox::Question;
            break;
        case MsgIcon::Error:
            qicon = QMessageBox::Critical;
            break;
        case MsgIcon::None:
            break;
    }
    const auto qbuttons =
        buttons == MsgButtons::YesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok;
    TCentredMessageBox box(qicon, caption, text, qbuttons, DialogOwner());
    const int answer = box.exec();
    if (buttons == MsgButtons::Ok) return MsgResult::Ok;
    return answer == QMessageBox::Yes ? MsgResult::Yes : MsgResult::No;
}

QStringList TQtPrompts::OpenFiles(const QString& filter) {
    // As URLs: a dialog of the desktop hands names over as their bytes,
    // which need not be UTF-8.
    QStringList files;
    for (const QUrl& url : QFileDialog::getOpenFileUrls(DialogOwner(), "Open", QUrl(), filter))
        if (const QString file = platform::FileNameOfUrl(url); !file.isEmpty()) files << file;
    return files;
}

QString TQtPrompts::SaveFile(const QString& filter) {
    QFileDialog dialog(DialogOwner(), "Save", QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets the filter's first one.
    const QRegularExpressionMatch ext = QRegularExpression("\\*\\.(\\w+)").match(filter);
    if (ext.hasMatch()) dialog.setDefaultSuffix(ext.captured(1));
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString TQtPrompts::ChooseFolder(const QString& start) {
    if (!directory_) directory_ = std::make_unique<TfmDirectory>(*this);
    return directory_->Choose(start);
}

}  // namespace fw
