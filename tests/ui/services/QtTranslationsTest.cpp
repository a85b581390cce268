/*
 * Installs Qt's Russian translations while the default locale is US English, then checks that
 * buttons in Qt's own dialogs read in Russian. The default locale and the translator are
 * process-wide, so the test puts both back after its last check.
 */
#include "ui/services/QtTranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

namespace umbravue::ui {
namespace {

TEST(QtTranslations, QtsOwnDialogsSpeakRussianUnderAnEnglishLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTranslator* translator = installRussianQtTranslations(*qApp);
    ASSERT_NE(translator, nullptr) << "Qt's Russian translations are not installed";

    QFileDialog dialog(nullptr, QStringLiteral("Открыть"));
    // Only Qt's widget-based dialog has a button box that findChild can reach.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));

    QMessageBox box(QMessageBox::Question, QStringLiteral("Вопрос"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No);
    // The text may carry a mnemonic mark: "&Нет" compares as "Нет".
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove(u'&'), QStringLiteral("Нет"));

    qApp->removeTranslator(translator);
    delete translator;
    QLocale::setDefault(before);
}

}  // namespace
}  // namespace umbravue::ui
