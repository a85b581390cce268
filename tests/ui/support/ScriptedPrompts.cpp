/*
 * Stands in for the real prompts in tests: each dialog request is logged, then answered from one
 * queue that open and save dialogs share. Messages and web addresses are only recorded.
 */
#include "ui/support/ScriptedPrompts.h"

namespace umbravue::ui {

void ScriptedPrompts::showMessage(QWidget*, const QString& text)
{
    // Recorded before the callback runs, so the callback can already find the text in messages().
    messages_ << text;
    if (onMessage) onMessage(text);
}

bool ScriptedPrompts::openWebPage(const QString& address)
{
    webPages_ << address;
    return hasBrowser;
}

std::optional<ScriptedPrompts::Answer> ScriptedPrompts::take(Kind kind, const char* dialog)
{
    // An answer of the other kind stays in front and blocks those behind it until a dialog of its
    // own kind takes it.
    if (answers_.empty() || answers_.front().kind != kind) {
        problems_ << QStringLiteral("%1 dialog shown without a scripted answer")
                         .arg(QLatin1String(dialog));
        return std::nullopt;
    }
    Answer answer = answers_.front();
    answers_.pop_front();
    return answer;
}

std::optional<QStringList> ScriptedPrompts::openFiles(QWidget*, const OpenFileRequest& request)
{
    openRequests_.push_back(request);
    const auto answer = take(Kind::Open, "open");
    if (!answer || answer->cancelled) return std::nullopt;
    return answer->paths;
}

std::optional<QString> ScriptedPrompts::saveFile(QWidget*, const SaveFileRequest& request)
{
    saveRequests_.push_back(request);
    const auto answer = take(Kind::Save, "save");
    if (!answer || answer->cancelled) return std::nullopt;
    return withDefaultExtension(answer->paths.value(0), request.defaultExtension);
}

}  // namespace umbravue::ui
