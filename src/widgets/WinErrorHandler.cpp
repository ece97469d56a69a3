/*
 * Routes exceptions that escape Qt event delivery, or a RunGuarded handler, to a message box
 * through the prompts service installed on the running TApplication; with no service the exception
 * is rethrown. The title lives in one function-local static that every caller shares.
 */
#include "widgets/WinErrorHandler.h"

#include "engine/FFmpegException.h"
#include "platform/Prompts.h"
#include "settings/ErrorText.h"

namespace fw {

namespace {
// A function-local static is created on its first use, so it exists before any caller reads it.
QString& TitleText() {
    static QString title;
    return title;
}
}  // namespace

QString TApplication::Title() {
    return TitleText();
}

void TApplication::SetTitle(const QString& title) {
    TitleText() = title;
}

void ShowApplicationError(std::exception_ptr error, IPrompts& prompts) {
    const QString title = TApplication::Title();
    try {
        std::rethrow_exception(error);
    } catch (const engine::FFmpegException& e) {
        prompts.MessageBox(title, ApplicationErrorText(QString::fromUtf8(e.what())),
                           MsgIcon::Exclamation, MsgButtons::Ok);
    } catch (const std::exception& e) {
        prompts.MessageBox(title, ApplicationErrorText(QString::fromUtf8(e.what())), MsgIcon::Error,
                           MsgButtons::Ok);
    } catch (...) {
        prompts.MessageBox(title, ApplicationErrorText("Unknown error"), MsgIcon::Error,
                           MsgButtons::Ok);
    }
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Without an installed service the exception is rethrown out of notify; otherwise the
        // event counts as not handled.
        if (!HandleError(std::current_exception())) throw;
        return false;
    }
}

bool TApplication::HandleError(std::exception_ptr error) {
    if (!prompts_) return false;
    ShowApplicationError(error, *prompts_);
    return true;
}

bool InstallApplicationErrorHandler(IPrompts* prompts) {
    auto* app = qobject_cast<TApplication*>(QCoreApplication::instance());
    if (!app) return false;
    app->SetErrorPrompts(prompts);
    return true;
}

void RunGuarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        auto* app = qobject_cast<TApplication*>(QCoreApplication::instance());
        // Rethrown when the running application is not a TApplication or has no prompts service.
        if (!app || !app->HandleError(std::current_exception())) throw;
    }
}

}  // namespace fw
