/*
 * Checks the help window in two ways: built directly, for its title, size and read-only text line
 * by line, and opened through showHelp, for being modal and leaving nothing behind once closed.
 */
#include "ui/dialogs/HelpWindow.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTimer>
#include <gtest/gtest.h>

using umbravue::ui::HelpWindow;

namespace {

QString line(const QPlainTextEdit& memo, int number)
{
    return memo.document()->findBlockByNumber(number - 1).text();
}

TEST(HelpWindow, HoldsTheHelpTextLineByLine)
{
    HelpWindow help(nullptr);
    auto* memo = help.findChild<QPlainTextEdit*>(QStringLiteral("helpTextView"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(help.windowTitle(), QStringLiteral("Справка"));
    EXPECT_EQ(help.size(), QSize(642, 436));
    EXPECT_TRUE(memo->isReadOnly());

    ASSERT_EQ(memo->document()->blockCount(), 54);
    // Trailing spaces belong to the quoted lines and are compared too.
    const std::pair<int, const char*> quoted[] = {
        {1, "Программа предназначена для просмотра зашифрованного "},
        {2, "фото Программа не требует установки, работает с флешки. "},
        {7, "Для того чтобы программа заработала необходимо ввести "},
        {8, "код, который состоит от 1 до 8000 символов, с помощью "},
        {9, "этого кода будет шифроваться фото."},
        {11, "Чтобы остановить шифровку фото, необходимо "},
        {12, "удерживать в нажатом состояние клавишу - Ctrl."},
        {13, "При утери кода данные дешифровать будет не возможно."},
        {53, "Операционная система - Windows 7."},
        {54, ""},
    };
    for (const auto& [number, text] : quoted)
        EXPECT_EQ(line(*memo, number), QString::fromUtf8(text)) << "line " << number;
}

TEST(HelpWindow, ShownModallyAndGoneAfterClosing)
{
    QWidget owner;
    QPointer<HelpWindow> shown;
    QTimer::singleShot(0, [&] {
        shown = qobject_cast<HelpWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->parentWidget(), &owner);
        shown->close();
    });
    umbravue::ui::showHelp(&owner);
    // Delivers any deferred delete still pending before the test checks that the window is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());
    EXPECT_EQ(owner.findChild<HelpWindow*>(), nullptr);
}

}  // namespace
