/*
 * Builds a fixed-size dialog filled by a read-only text box that holds the help lines, and runs it
 * modally. showHelp blocks in a nested event loop until the user closes the dialog, so the owner's
 * timers keep firing meanwhile.
 */
#include "ui/dialogs/HelpWindow.h"

#include "ui/dialogs/HelpText.h"
#include "ui/widgets/Colors.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/WindowLook.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace umbravue::ui {

namespace {

const QSize ClientSize{642, 436};

}  // namespace

HelpWindow::HelpWindow(QWidget* owner) : QDialog(owner), helpTextView_(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(QStringLiteral("Справка"));
    setAttribute(Qt::WA_DeleteOnClose);
    makeFixedDialog(*this, ClientSize, HelpWindowBackground);

    helpTextView_->setObjectName(QStringLiteral("helpTextView"));
    helpTextView_->setReadOnly(true);
    // Without wrapping each help line stays on one row; a line wider than the window is reached
    // with the horizontal scroll bar.
    helpTextView_->setLineWrapMode(QPlainTextEdit::NoWrap);
    helpTextView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    helpTextView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    helpTextView_->setFont(fontInPixels(QStringLiteral("Verdana"), 19));
    QPalette palette = helpTextView_->palette();
    palette.setColor(QPalette::Base, HelpTextBackground);
    palette.setColor(QPalette::Text, Qt::black);
    helpTextView_->setPalette(palette);
    // One line per entry: the joined text ends in a line break, so the empty last line
    // is a line of its own.
    helpTextView_->setPlainText(helpLines().join(QLatin1Char('\n')));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(helpTextView_);

    centreOnScreen(*this);
}

void showHelp(QWidget* owner)
{
    // Allocated on the heap because WA_DeleteOnClose deletes it: help must not be used once exec
    // has returned.
    auto* help = new HelpWindow(owner);
    help->exec();
}

}  // namespace umbravue::ui
