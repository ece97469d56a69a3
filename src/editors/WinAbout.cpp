/*
 * Builds the About dialog and its link label. TUrlLabel shows an address underlined in blue, turns
 * red under the pointer, and emits clicked with the stored address on a left release. The dialog
 * passes that address to its OpenAddress callback, when one is set. The constructor places the
 * controls at fixed pixels. FormShow, run from showEvent before centring, fills in the name,
 * version and address from the global object on every showing.
 */
#include "editors/WinAbout.h"

#include "settings/GlobalUnit.h"
#include "widgets/WinPlacement.h"

#include <QIcon>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

namespace fw {

TUrlLabel::TUrlLabel(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
    SetColour(QColor(0, 0, 255));
}

// A web address is shown as it is; the manual installed with the program is
// named rather than shown as a long file path the label would cut.
void TUrlLabel::SetAddress(const QString& address) {
    // The address is kept apart from the text because the text may be the manual's caption, while
    // a click must hand over the real address.
    address_ = address;
    const bool localPage = QUrl(address).isLocalFile();
    setText(localPage ? QStringLiteral("Manual (installed with the program)") : address);
    setToolTip(address);
}

void TUrlLabel::SetColour(const QColor& colour) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    setPalette(p);
    QFont f = font();
    // Each colour change sets the underline again, so the link stays underlined in every state.
    f.setUnderline(true);
    setFont(f);
}

void TUrlLabel::enterEvent(QEnterEvent* event) {
    SetColour(QColor(255, 0, 0));
    QLabel::enterEvent(event);
}

void TUrlLabel::leaveEvent(QEvent* event) {
    SetColour(QColor(0, 0, 255));
    QLabel::leaveEvent(event);
}

void TUrlLabel::mouseReleaseEvent(QMouseEvent* event) {
    // The release must land inside the label, so pressing and then dragging off it opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked(address_);
    QLabel::mouseReleaseEvent(event);
}

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName("frmAbout");
    setWindowTitle("About");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(330, 177);

    img1 = new QLabel(this);
    img1->setObjectName("img1");
    img1->setGeometry(20, 24, 33, 33);
    img1->setPixmap(QIcon(":/icons/framewright.png").pixmap(33, 33));

    lblAppNameVer = new QLabel(this);
    lblAppNameVer->setObjectName("lblAppNameVer");
    lblAppNameVer->setGeometry(70, 24, 240, 33);
    QFont f = lblAppNameVer->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    lblAppNameVer->setFont(f);

    auto* lblCopy = new QLabel("A video and audio converter.", this);
    lblCopy->setGeometry(70, 58, 240, 20);

    lblWebSite = new TUrlLabel(this);
    lblWebSite->setObjectName("lblWebSite");
    lblWebSite->setGeometry(70, 84, 240, 20);
    connect(lblWebSite, &TUrlLabel::clicked, this, [this](const QString& address) {
        // Without an OpenAddress callback a click does nothing.
        if (OpenAddress) OpenAddress(address);
    });

    btn1 = new QPushButton("&Ok", this);
    btn1->setObjectName("btn1");
    btn1->setGeometry(230, 134, 80, 28);
    btn1->setDefault(true);
    connect(btn1, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmAbout::showEvent(QShowEvent* event) {
    // FormShow runs before centring so that the dialog is centred at its final fixed size.
    FormShow();
    CentreOnOwner(this, parentWidget());
    QDialog::showEvent(event);
}

void TfrmAbout::FormShow() {
    setFixedSize(330, 177);
    lblAppNameVer->setText(GlobalObject().ProductName() + GlobalObject().VersionText());
    lblWebSite->SetAddress(GlobalObject().WebSiteAddress());
    setWindowTitle("About");
}

}  // namespace fw
