#pragma once
// Prompts for tests: file dialogs are answered from a queue, in order, and every message
// text is recorded. A dialog that finds no answer of its kind in front of the queue is
// treated as cancelled and noted in problems(), so a test can tell a missing answer from a
// cancelled one.
#include "ui/services/Prompts.h"

#include <deque>
#include <functional>

namespace umbravue::ui {

class ScriptedPrompts : public Prompts {
public:
    // Queue answers. A save answer is the name as the user types it: the request's default
    // extension is added as the real dialog adds it.
    void answerOpen(const QStringList& paths) { answers_.push_back({Kind::Open, false, paths}); }
    void answerOpen(const QString& path) { answerOpen(QStringList{path}); }
    void cancelOpen() { answers_.push_back({Kind::Open, true, {}}); }
    void answerSave(const QString& path) { answers_.push_back({Kind::Save, false, {path}}); }
    void cancelSave() { answers_.push_back({Kind::Save, true, {}}); }

    // Called while a message is "shown", before showMessage returns.
    std::function<void(const QString&)> onMessage;

    void showMessage(QWidget* parent, const QString& text) override;
    std::optional<QStringList> openFiles(QWidget* parent, const OpenFileRequest& request) override;
    std::optional<QString> saveFile(QWidget* parent, const SaveFileRequest& request) override;
    // Records the address; answers as a desktop with a browser unless told otherwise.
    bool openWebPage(const QString& address) override;
    bool hasBrowser = true;
    const QStringList& webPages() const { return webPages_; }

    const QStringList& messages() const { return messages_; }
    const std::vector<OpenFileRequest>& openRequests() const { return openRequests_; }
    const std::vector<SaveFileRequest>& saveRequests() const { return saveRequests_; }
    const QStringList& problems() const { return problems_; }
    bool allAnswersUsed() const { return answers_.empty(); }

private:
    enum class Kind { Open, Save };
    struct Answer {
        Kind kind;
        bool cancelled;
        QStringList paths;
    };
    // The answer in front of the queue when it is of the kind asked for.
    std::optional<Answer> take(Kind kind, const char* dialog);

    std::deque<Answer> answers_;
    QStringList messages_;
    QStringList webPages_;
    std::vector<OpenFileRequest> openRequests_;
    std::vector<SaveFileRequest> saveRequests_;
    QStringList problems_;
};

}  // namespace umbravue::ui
