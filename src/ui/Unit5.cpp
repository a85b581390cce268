/*
 * Shows the help text in a fixed-size modal window. The constructor sets up a read-only text box
 * that fills the window, and showHelp() creates the window and waits until the user closes it.
 */
#include "ui/Unit5.h"

#include "ui/Colors.h"
#include "ui/Fonts.h"
#include "ui/FormLook.h"
#include "ui/HelpText.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace umbravue::ui {

namespace {

const QSize ClientSize{642, 436};
constexpr std::uint32_t FormColor = 13367954;
constexpr std::uint32_t MemoColor = 12517245;

}  // namespace

TForm5::TForm5(QWidget* owner) : QDialog(owner), Memo1(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Справка"));
    setAttribute(Qt::WA_DeleteOnClose);
    makeFixedDialog(*this, ClientSize, colorFromBgr(FormColor));

    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // Long lines keep their length and are reached with the horizontal scroll bar.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setFont(fontInPixels(QStringLiteral("Verdana"), 19));
    QPalette palette = Memo1->palette();
    palette.setColor(QPalette::Base, colorFromBgr(MemoColor));
    palette.setColor(QPalette::Text, Qt::black);
    Memo1->setPalette(palette);
    // One line per entry: the joined text ends in a line break, so the empty last line
    // is a line of its own.
    Memo1->setPlainText(helpLines().join(QLatin1Char('\n')));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);

    centreOnScreen(*this);
}

void showHelp(QWidget* owner)
{
    // Made with new because WA_DeleteOnClose has the window deleted once it closes; the pointer
    // must not be used after exec() returns.
    auto* help = new TForm5(owner);
    help->exec();
}

}  // namespace umbravue::ui
