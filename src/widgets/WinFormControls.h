// Small builders for the fixed-geometry controls the dialogs place by hand.
// Every control is made a child of `parent`, which owns it; main thread only.
#pragma once

#include <QRect>
#include <QString>
#include <Qt>

#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QObject;
class QPushButton;
class QWidget;

namespace fw {

// A push button that never becomes the dialog's default by getting the focus.
QPushButton* MakeButton(const char* name, const QString& caption, const QRect& geometry,
                        QWidget* parent);

QLabel* MakeLabel(const QString& text, const QRect& geometry, QWidget* parent,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);

QLineEdit* MakeReadOnlyBox(const char* name, const QRect& geometry, QWidget* parent,
                           Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);

// Runs `handler` on every click, with its exceptions reported like any
// other handler's; the connection ends with `context`.
void OnClicked(QAbstractButton* button, QObject* context, const std::function<void()>& handler);

}  // namespace fw
