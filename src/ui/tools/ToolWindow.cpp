/*
 * Carries the shared behaviour of the tool dialogs: a click on the run button goes through runOnce
 * to the tool's own run(), which can pick its input and output with the helpers here. One photo is
 * worked on at once by runOneFile and reported by finishOneFile. A whole list goes to
 * runIntoFolder, which starts a job and returns; finishRun reports when that job has ended. run_
 * ties this together: while its job works, further run clicks are dropped and a close request
 * becomes a stop request.
 */
#include "ui/tools/ToolWindow.h"

#include "base/Folders.h"
#include "base/SafeOutputFile.h"
#include "browse/PhotoList.h"
#include "browse/VideoRecognition.h"
#include "fileops/FileCommands.h"
#include "fileops/FileMessages.h"
#include "fileops/TargetRules.h"
#include "imaging/FilePaths.h"
#include "tools/OutputNames.h"
#include "tools/RunFolder.h"
#include "tools/ToolMessages.h"
#include "ui/services/BusyCursor.h"
#include "ui/services/ProgressRun.h"
#include "ui/services/Prompts.h"
#include "ui/services/RunCommand.h"
#include "ui/widgets/ClickableLabel.h"
#include "ui/widgets/Colors.h"
#include "ui/widgets/PanelButton.h"
#include "ui/widgets/WindowLook.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QStringList>
#include <algorithm>
#include <memory>

namespace umbravue::ui {

// The list is kept by reference, so it must outlive the window; only a run over all photos takes
// its own copy.
ToolWindow::ToolWindow(QWidget* owner, const browse::PhotoList& list, QSize clientSize)
    : QDialog(owner),
      runButton_(new PanelButton(QStringLiteral("runButton"), QStringLiteral("Выполнить"), this)),
      closeButton_(new PanelButton(QStringLiteral("closeButton"), QStringLiteral("Закрыть"), this)),
      doneLabel_(new ClickableLabel(QStringLiteral("doneLabel"), QString::fromUtf8(tools::DoneText),
                                    this)),
      progressBar_(new QProgressBar(this)), allFilesCheckBox_(new QCheckBox(this)), list_(list)
{
    // An accepted close deletes the window, so it has to live on the heap and no pointer to it may
    // be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    makeFixedDialog(*this, clientSize, ToolBackground);

    doneLabel_->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    doneLabel_->hide();
    doneLabel_->onClick = [this] { hideDoneLabel(); };

    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setTextVisible(false);
    progressBar_->setRange(0, 1);
    progressBar_->setValue(0);
    allFilesCheckBox_->setObjectName(QStringLiteral("allFilesCheckBox"));

    // runOnce runs the tool through the command boundary itself.
    connect(runButton_, &PanelButton::clicked, this, &ToolWindow::runOnce);
    connect(closeButton_, &PanelButton::clicked, this, &QWidget::close);
}

void ToolWindow::runOnce()
{
    // run_ is set by runIntoFolder alone, so this guard concerns all-photos jobs; one-photo work
    // holds this thread until it is done.
    if (runInProgress()) return;
    // The label of an earlier run goes first, or a run that fails or is cancelled would still look
    // finished.
    hideDoneLabel();
    runCommand(this, [this] { run(); });
}

void ToolWindow::hideDoneLabel()
{
    doneLabel_->hide();
}

void ToolWindow::closeEvent(QCloseEvent* event)
{
    if (runInProgress()) {
        // The run stops after the photos in progress; the window closes once it has ended.
        closing_ = true;
        // Only a request: the job still needs this window for its progress and its end callback,
        // so the close is refused below and asked for again by the ended signal.
        run_->requestStop();
        // The user may press close several times while the job winds down; the unique connection
        // keeps that to one close() call.
        connect(run_, &WindowJob::ended, this, &QWidget::close, Qt::UniqueConnection);
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ToolWindow::showEvent(QShowEvent* event)
{
    // Each tool adds its controls after the shared ones: the order is set once all exist.
    orderTabsByPlace(*this);
    QDialog::showEvent(event);
}

void ToolWindow::say(const QString& text)
{
    prompts().showMessage(this, text);
}

std::optional<std::filesystem::path> ToolWindow::currentPhoto()
{
    const std::filesystem::path photo = list_.currentPath();
    if (!fileops::photoFileExists(photo)) {
        say(QString::fromUtf8(fileops::NoFileMessage));
        return std::nullopt;
    }
    return photo;
}

std::optional<std::filesystem::path> ToolWindow::currentPhotoToWorkOn()
{
    std::optional<std::filesystem::path> photo = currentPhoto();
    // An empty result means currentPhoto has already shown its message, so it passes through
    // without a second one.
    if (photo && browse::isVideoFile(*photo)) {
        say(QString::fromUtf8(tools::VideoNotProcessedMessage));
        return std::nullopt;
    }
    return photo;
}

std::optional<std::filesystem::path> ToolWindow::askOutputFile(const std::filesystem::path& photo,
                                                               std::string_view extension)
{
    const std::optional<QString> chosen =
        outputDialog_.ask(this, fromFsPath(photo.filename()), std::nullopt, photo);
    if (!chosen) return std::nullopt;
    const std::filesystem::path out = tools::oneFileOutput(toFsPath(*chosen), photo, extension);
    // Checked on the name after the extension rule, since that is the file to be written and it
    // can differ from the one chosen in the dialog.
    if (fileops::entryExists(out)) {
        say(QString::fromUtf8(fileops::TargetExistsMessage));
        return std::nullopt;
    }
    return out;
}

std::optional<std::filesystem::path> ToolWindow::askRunFolder(const QString& presetName,
                                                              bool cutExtension)
{
    const std::optional<QString> chosen = outputDialog_.ask(
        this, presetName, std::nullopt, list_.currentPath(), ChosenName::NewFolder);
    if (!chosen) return std::nullopt;
    std::filesystem::path folder = toFsPath(*chosen);
    // The cut comes before the folder is made, so the check for an existing entry applies to the
    // final name.
    if (cutExtension) folder = tools::folderWithoutExtension(folder);
    switch (tools::startRunFolder(folder)) {
    case tools::FolderStart::Created:
        return folder;
    case tools::FolderStart::FolderExists:
        say(QString::fromUtf8(tools::FolderExistsMessage));
        return std::nullopt;
    case tools::FolderStart::FileExists:
        return std::nullopt;
    }
    return std::nullopt;
}

void ToolWindow::runIntoFolder(const std::filesystem::path& folder, tools::NameOutput nameOutput,
                               tools::WorkOnFile work, int workers, const QString& noneWrittenText,
                               std::function<void()> afterRun, tools::VideoRule videos)
{
    auto progress = std::make_shared<ProgressRun>(progressHolder_, progressBar_, [this] {
        if (progressHolder_) progressHolder_->show();
    });
    base::LoopHooks hooks = progress->hooks();
    // The run counts up to the list's last position, 0 for a list of one: the bar keeps a
    // range of at least one step instead of turning into a busy indicator.
    hooks.progressMaximum = [showMaximum = hooks.progressMaximum](std::int64_t maximum) {
        // A list of one reports 0 and gets 1; a list of five reports 4 and keeps it.
        showMaximum(std::max<std::int64_t>(maximum, 1));
    };
    // Shared by the work, which fills it, and the end callback, which reads it after this function
    // has long returned.
    auto report = std::make_shared<tools::RunReport>();
    // The run alone holds its folder: left empty, it goes once the run ends.
    auto madeFolder =
        std::make_shared<base::OutputFolder>(base::OutputFolder::madeByCommand(folder));
    // The window goes on meanwhile: the run keeps to the list it started with.
    run_ = startProgressJob(
        this, progress, hooks,
        [list = list_, madeFolder, nameOutput = std::move(nameOutput), work = std::move(work),
         workers, videos, report](const base::LoopHooks& runHooks) {
            // Declared ahead of the run so that its destructor comes after the last photo, also
            // when the run throws.
            const base::FolderSyncAtEnd syncNames(madeFolder->path());
            *report = tools::runAllFiles(list, nameOutput, work, runHooks, workers, videos);
        },
        [this, report, noneWrittenText, afterRun = std::move(afterRun)] {
            // Runs before finishRun, so the tool's own follow-up is done by the time a message
            // appears.
            if (afterRun) afterRun();
            finishRun(*report, noneWrittenText);
        });
}

tools::FileResult ToolWindow::runOneFile(const std::filesystem::path& source,
                                         const std::filesystem::path& target,
                                         const tools::WorkOnFile& work)
{
    // Locals go in reverse order: the folder sync ends first, still under the busy cursor, and
    // both end even if the work throws.
    BusyCursor busy;
    const base::FolderSyncAtEnd syncName(target.parent_path());
    return work(source, target);
}

void ToolWindow::finishOneFile(const tools::FileResult& result, const std::filesystem::path& source,
                               const QString& failureText)
{
    switch (result.kind) {
    case tools::FileResult::Kind::Written:
        doneLabel_->show();
        return;
    // askOutputFile found the name free, but an entry can appear between that check and the write.
    case tools::FileResult::Kind::Skipped:
        say(QString::fromUtf8(fileops::TargetExistsMessage));
        return;
    case tools::FileResult::Kind::Failed:
        if (failureText.isEmpty())
            say(tools::unwrittenMessage({.failures = {{source, result.reason}}, .passedOver = {}}));
        else
            say(tools::oneFileFailureMessage(failureText, {source, result.reason}));
        return;
    }
}

void ToolWindow::finishRun(const tools::RunReport& report, const QString& noneWrittenText)
{
    // Partial success counts: with 3 photos written and 2 failed, the label shows and the message
    // below still lists the failures.
    if (report.written > 0) doneLabel_->show();
    // Empties the bar, which would otherwise keep the ended run's position until the next one.
    progressBar_->setValue(0);
    QStringList parts;
    // Stopped with Ctrl once it had begun on the photos (a stop before the first one leaves
    // nothing to tell); a user who closed the window is not held up by a message.
    const bool begun = report.written > 0 || !report.failures.empty() || !report.passedOver.empty();
    if (report.stopped && begun && !closing_) parts << tools::stoppedMessage(report.written);
    if (report.written == 0 && !noneWrittenText.isEmpty()) parts << noneWrittenText;
    if (const QString unwritten = tools::unwrittenMessage(report); !unwritten.isEmpty())
        parts << unwritten;
    // The parts are joined by line breaks into one message, so the user dismisses a single box; a
    // run with nothing to tell shows none.
    if (!parts.isEmpty()) say(parts.join(QLatin1Char('\n')));
}

}  // namespace umbravue::ui
