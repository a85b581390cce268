#include "ui/Unit8.h"

#include "fileops/FileCommands.h"
#include "ui/Fonts.h"
#include "ui/FormLook.h"
#include "ui/OutcomeMessage.h"
#include "ui/PanelButton.h"
#include "ui/Paths.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <filesystem>

namespace umbravue::ui {

namespace {

const QSize ClientSize{385, 150};

// The one open confirmation; a second delete command finds it and does nothing.
QPointer<TForm8>& openConfirmation()
{
    static QPointer<TForm8> form;
    return form;
}

}  // namespace

std::optional<TForm8::Answer> TForm8::ask(QWidget* owner, const QString& path)
{
    if (isOpen()) return std::nullopt;
    auto* form = new TForm8(owner, path);
    Answer answer = Answer::Closed;
    connect(form, &TForm8::answered, [&answer](Answer given) { answer = given; });
    form->exec();  // the window is destroyed when it closes
    return answer;
}

bool TForm8::isOpen()
{
    return !openConfirmation().isNull();
}

TForm8::TForm8(QWidget* owner, const QString& path)
    : QDialog(owner),
      Label1(new QLabel(QStringLiteral("Вы действительно хотите удалить файл"), this)),
      Label2(new QLabel(this)),
      Panel1(new PanelButton(QStringLiteral("Panel1"), QStringLiteral("Да"), this)),
      Panel2(new PanelButton(QStringLiteral("Panel2"), QStringLiteral("Нет"), this)), path_(path)
{
    openConfirmation() = this;
    setObjectName(QStringLiteral("Form8"));
    setWindowTitle(QStringLiteral("Подтверждение удаления файла"));
    setAttribute(Qt::WA_DeleteOnClose);
    makeFixedDialog(*this, ClientSize, palette().color(QPalette::Window));
    setFont(fontInPoints(QStringLiteral("Tahoma"), 8));

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(12, 10, 361, 18);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(12, 32, 361, 65);
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2->setTextFormat(Qt::PlainText);
    Label2->setText(QLatin1Char('"') + QFileInfo(path).fileName() + QLatin1Char('"'));

    Panel1->setGeometry(100, 108, 75, 27);
    Panel2->setGeometry(210, 108, 75, 27);
    connect(Panel1, &PanelButton::clicked, this, &TForm8::Panel1Click);
    connect(Panel2, &PanelButton::clicked, this, &TForm8::Panel2Click);

    centreOnScreen(*this);
}

TForm8::~TForm8()
{
    if (openConfirmation() == this) openConfirmation() = nullptr;
}

void TForm8::done(int result)
{
    // Once it closes, the window no longer counts as open, although its destruction waits
    // for the event loop.
    if (openConfirmation() == this) openConfirmation() = nullptr;
    emit answered(answer_);
    QDialog::done(result);
}

void TForm8::keyPressEvent(QKeyEvent* event)
{
    // Answered with the mouse or the close box only: Esc does not close it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm8::Panel1Click()
{
    answer_ = Answer::Yes;
    // A file that is gone, or a folder in its place, shows "Нет файла."; a deletion the
    // system refuses reaches the general error box with the system's reason. Either way the
    // window closes.
    try {
        const std::filesystem::path path = toFsPath(path_);
        showOutcome(this, fileops::photoFileExists(path) ? fileops::deletePhoto(path)
                                                         : fileops::Outcome::NoFile);
    } catch (...) {
        close();
        throw;
    }
    close();
}

void TForm8::Panel2Click()
{
    answer_ = Answer::No;
    close();
}

}  // namespace umbravue::ui
