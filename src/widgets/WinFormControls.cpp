/*
 * Creates Qt controls at fixed geometries as children of the given parent, and wires click
 * handlers through RunGuarded so their exceptions reach the application error handler.
 */
#include "widgets/WinFormControls.h"

#include "widgets/WinErrorHandler.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace fw {

QPushButton* MakeButton(const char* name, const QString& caption, const QRect& geometry,
                        QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    b->setAutoDefault(false);
    return b;
}

QLabel* MakeLabel(const QString& text, const QRect& geometry, QWidget* parent,
                  Qt::Alignment align) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(geometry);
    l->setAlignment(align);
    return l;
}

QLineEdit* MakeReadOnlyBox(const char* name, const QRect& geometry, QWidget* parent,
                           Qt::Alignment align) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(geometry);
    e->setReadOnly(true);
    e->setAlignment(align);
    return e;
}

void OnClicked(QAbstractButton* button, QObject* context, const std::function<void()>& handler) {
    // The handler is copied into the lambda, so the caller's function object may go away; passing
    // context makes Qt drop the connection when context is destroyed.
    QObject::connect(button, &QAbstractButton::clicked, context,
                     [handler] { RunGuarded(handler); });
}

}  // namespace fw
