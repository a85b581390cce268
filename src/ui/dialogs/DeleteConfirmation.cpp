#include "ui/dialogs/DeleteConfirmation.h"

#include "fileops/FileCommands.h"
#include "imaging/FilePaths.h"
#include "ui/services/OutcomeMessage.h"
#include "ui/services/RunCommand.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/PanelButton.h"
#include "ui/widgets/WindowLook.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <filesystem>

namespace umbravue::ui {

namespace {

const QSize ClientSize{385, 150};

// The one open confirmation; a second delete command finds it and does nothing.
QPointer<DeleteConfirmation>& openConfirmation()
{
    static QPointer<DeleteConfirmation> open;
    return open;
}

}  // namespace

std::optional<DeleteConfirmation::Answer> DeleteConfirmation::ask(QWidget* owner,
                                                                  const QString& path)
{
    if (isOpen()) return std::nullopt;
    auto* confirmation = new DeleteConfirmation(owner, path);
    Answer answer = Answer::Closed;
    connect(confirmation, &DeleteConfirmation::answered,
            [&answer](Answer given) { answer = given; });
    confirmation->exec();  // the window is destroyed when it closes
    return answer;
}

bool DeleteConfirmation::isOpen()
{
    return !openConfirmation().isNull();
}

DeleteConfirmation::DeleteConfirmation(QWidget* owner, const QString& path)
    : QDialog(owner),
      questionLabel_(new QLabel(QStringLiteral("Вы действительно хотите удалить файл"), this)),
      fileNameLabel_(new QLabel(this)),
      yesButton_(new PanelButton(QStringLiteral("yesButton"), QStringLiteral("Да"), this)),
      noButton_(new PanelButton(QStringLiteral("noButton"), QStringLiteral("Нет"), this)),
      path_(path)
{
    openConfirmation() = this;
    setObjectName(QStringLiteral("deleteConfirmation"));
    setWindowTitle(QStringLiteral("Подтверждение удаления файла"));
    setAttribute(Qt::WA_DeleteOnClose);
    makeFixedDialog(*this, ClientSize, palette().color(QPalette::Window));
    setFont(fontInPoints(QStringLiteral("Tahoma"), 8));

    questionLabel_->setObjectName(QStringLiteral("questionLabel"));
    questionLabel_->setGeometry(12, 10, 361, 18);
    fileNameLabel_->setObjectName(QStringLiteral("fileNameLabel"));
    fileNameLabel_->setGeometry(12, 32, 361, 65);
    fileNameLabel_->setWordWrap(true);
    fileNameLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    fileNameLabel_->setTextFormat(Qt::PlainText);
    fileNameLabel_->setText(QLatin1Char('"') + QFileInfo(path).fileName() + QLatin1Char('"'));

    yesButton_->setGeometry(100, 108, 75, 27);
    noButton_->setGeometry(210, 108, 75, 27);
    connect(yesButton_, &PanelButton::clicked, this, &DeleteConfirmation::confirm);
    connectCommand(noButton_, &PanelButton::clicked, this, &DeleteConfirmation::decline);

    // The window holds the focus itself when it opens: a key still held from the command
    // that opened it answers nothing. Tab reaches "Да" and "Нет", which Space or Return then
    // press.
    setFocus();
    centreOnScreen(*this);
}

DeleteConfirmation::~DeleteConfirmation()
{
    if (openConfirmation() == this) openConfirmation() = nullptr;
}

void DeleteConfirmation::done(int result)
{
    // Once it closes, the window no longer counts as open, although its destruction waits
    // for the event loop.
    if (openConfirmation() == this) openConfirmation() = nullptr;
    emit answered(answer_);
    QDialog::done(result);
}

void DeleteConfirmation::keyPressEvent(QKeyEvent* event)
{
    // Answered with the mouse or the close box only: Esc does not close it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void DeleteConfirmation::confirm()
{
    answer_ = Answer::Yes;
    // A file that is gone, or a folder in its place, shows "Нет файла."; a deletion the
    // system refuses shows the system's reason in the error box. Either way the window
    // closes.
    runCommand(this, [this] {
        const std::filesystem::path path = toFsPath(path_);
        showOutcome(this, fileops::photoFileExists(path) ? fileops::deletePhoto(path)
                                                         : fileops::Outcome::NoFile);
    });
    close();
}

void DeleteConfirmation::decline()
{
    answer_ = Answer::No;
    close();
}

}  // namespace umbravue::ui
