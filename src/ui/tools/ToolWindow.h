#pragma once
// What the three photo tool windows share: the "Выполнить" and "Закрыть" buttons, the done
// label, the progress bar, the "all files" check box and the output dialog, the one-photo and
// all-photos runs with their messages, and what happens to clicks while a run works:
// "Выполнить" waits for the run to end, "Закрыть" stops it after the photos in progress and
// then closes. Each tool is modal, centred, and destroyed when it closes.
#include "tools/AllFilesRun.h"
#include "ui/services/SaveTarget.h"
#include "ui/services/WindowJob.h"

#include <QDialog>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

class QCheckBox;
class QLabel;
class QProgressBar;

namespace umbravue::browse {
class PhotoList;
}

namespace umbravue::ui {

class ClickableLabel;
class PanelButton;

class ToolWindow : public QDialog {
    Q_OBJECT
public:
    ToolWindow(QWidget* owner, const browse::PhotoList& list, QSize clientSize);

    bool runInProgress() const { return WindowJob::isRunning(run_); }
    // "Выполнить": ignored while a run works.
    void runOnce();
    void hideDoneLabel();

protected:
    // The tool's own run; every failure it throws is shown by the error box.
    virtual void run() = 0;

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

    // The current photo, or nothing after "Нет файла.".
    std::optional<std::filesystem::path> currentPhoto();
    // The current photo for a tool's work on it alone: nothing after "Нет файла." and after
    // "Видео не обрабатывается" for a video.
    std::optional<std::filesystem::path> currentPhotoToWorkOn();
    // The one-photo output: the dialog preset to the photo's file name, the chosen name given
    // `extension` by the output-name rule; nothing when cancelled or after the existing-file
    // message.
    std::optional<std::filesystem::path> askOutputFile(const std::filesystem::path& photo,
                                                       std::string_view extension);
    // The all-photos folder, made new: the dialog preset to `presetName`; with
    // cutExtension the chosen name's extension is cut. Nothing when cancelled, when a file
    // has the name (no message) or after "Папка с этим именем уже существует".
    std::optional<std::filesystem::path> askRunFolder(const QString& presetName, bool cutExtension);
    // Starts a run over every photo of the list into the folder, as a job with the busy
    // cursor and the progress; once it has ended, removes the folder again when nothing was
    // written into it, runs afterRun and ends as finishRun does. The names and the work run
    // on other threads: they hold what they need by value.
    void runIntoFolder(const std::filesystem::path& folder, tools::NameOutput nameOutput,
                       tools::WorkOnFile work, int workers, const QString& noneWrittenText = {},
                       std::function<void()> afterRun = {},
                       tools::VideoRule videos = tools::VideoRule::PassOver);
    // One photo's work on this thread.
    tools::FileResult runOneFile(const std::filesystem::path& source,
                                 const std::filesystem::path& target,
                                 const tools::WorkOnFile& work);
    // Ends a one-photo run: "ГОТОВО" when written; the existing-file message when the name
    // was taken meanwhile; on failure failureText followed by the photo's name and the
    // reason, or without a failureText the list of photos not written, of this one photo.
    void finishOneFile(const tools::FileResult& result, const std::filesystem::path& source,
                       const QString& failureText = {});
    void say(const QString& text);

    const browse::PhotoList& photoList() const { return list_; }
    // A widget shown only while an all-photos run works (the compress tool's progress panel).
    void setProgressHolder(QWidget* holder) { progressHolder_ = holder; }

    PanelButton* runButton_;
    PanelButton* closeButton_;
    ClickableLabel* doneLabel_;
    QProgressBar* progressBar_;
    QCheckBox* allFilesCheckBox_;
    WindowSaveDialog outputDialog_;

private:
    const browse::PhotoList& list_;
    QWidget* progressHolder_ = nullptr;
    QPointer<WindowJob> run_;  // the all-photos run under way
    bool closing_ = false;  // "Закрыть" stopped the run: the window goes once it has ended

    // Ends an all-photos run: "ГОТОВО" when something was written; a message that it was
    // stopped and how many were written when Ctrl stopped it, noneWrittenText when nothing
    // was written (when the tool has one), and every photo taken on and not written.
    void finishRun(const tools::RunReport& report, const QString& noneWrittenText);
};

}  // namespace umbravue::ui
