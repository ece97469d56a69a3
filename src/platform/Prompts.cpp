/*
 * Gives IPrompts a default SaveFile that answers as if cancelled, and implements ScriptedPrompts
 * for tests. Each scripted call records its arguments (SaveFile records none) and takes the next
 * queued answer first in, first out.
 */
#include "platform/Prompts.h"

namespace fw {

IPrompts::~IPrompts() = default;

QString IPrompts::SaveFile(const QString&) {
    return {};
}

MsgResult ScriptedPrompts::MessageBox(const QString& caption, const QString& text, MsgIcon icon,
                                      MsgButtons buttons) {
    messages.append({caption, text, icon, buttons});
    if (!answers.empty()) {
        MsgResult a = answers.front();
        answers.pop_front();
        return a;
    }
    // With no answer queued, a Yes/No box answers Yes and an OK box answers Ok.
    return buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
}

QStringList ScriptedPrompts::OpenFiles(const QString& filter) {
    openFilters.append(filter);
    if (fileAnswers.empty()) return {};
    QStringList f = fileAnswers.front();
    fileAnswers.pop_front();
    return f;
}

QString ScriptedPrompts::ChooseFolder(const QString& start) {
    folderStarts.append(start);
    if (folders.empty()) return {};
    QString f = folders.front();
    folders.pop_front();
    return f;
}

QString ScriptedPrompts::SaveFile(const QString&) {
    if (saveFiles.empty()) return {};
    QString f = saveFiles.front();
    saveFiles.pop_front();
    return f;
}

}  // namespace fw
