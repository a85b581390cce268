/*
 * Checks the question asked before a photo is deleted: its texts, what each answer returns and
 * what becomes of the file on disk. The fixture writes a small photo into a temporary folder, and
 * askAndThen opens the window through DeleteConfirmation::ask while a queued timer hands the open
 * window to the test's own action. That action must end the window, because ask blocks until then.
 * Messages go to a ScriptedPrompts object, so a test can compare them with the state of the file.
 */
#include "ui/dialogs/DeleteConfirmation.h"

#include "ui/support/ScriptedPrompts.h"
#include "ui/widgets/PanelButton.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace umbravue::ui;

namespace {

// photo is built from folder and installed refers to script, so each pair must stay declared in
// this order.
struct DeleteFixture : ::testing::Test {
    QTemporaryDir folder;
    QString photo = folder.filePath(QStringLiteral("IMG_7 отпуск.jpg"));
    ScriptedPrompts script;
    ScopedPrompts installed{script};

    // Opening for writing creates the file or empties an existing one, so a test may call this
    // again to bring back a photo that was deleted.
    void SetUp() override
    {
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("jpeg");
    }

    // Opens the confirmation modally and lets act answer it from inside its loop.
    std::optional<DeleteConfirmation::Answer>
    askAndThen(const std::function<void(DeleteConfirmation&)>& act)
    {
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<DeleteConfirmation*>(QApplication::activeModalWidget());
            // Reports the failure and leaves, since act would otherwise get a reference made from
            // a null pointer.
            if (!form) {
                ADD_FAILURE() << "no confirmation window is shown";
                return;
            }
            act(*form);
        });
        return DeleteConfirmation::ask(nullptr, photo);
    }
};

TEST_F(DeleteFixture, ShowsTheQuestionAndTheFileName)
{
    // Built directly and never shown, so no modal loop runs and the labels can be read at once.
    DeleteConfirmation form(nullptr, photo);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Подтверждение удаления файла"));
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("questionLabel"))->text(),
              QStringLiteral("Вы действительно хотите удалить файл"));
    auto* label2 = form.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    // Only the file name appears, in quotes, without the folder that photo also holds.
    EXPECT_EQ(label2->text(), QStringLiteral("\"IMG_7 отпуск.jpg\""));
    EXPECT_EQ(label2->size(), QSize(361, 65));
    EXPECT_EQ(form.findChild<PanelButton*>(QStringLiteral("yesButton"))->caption(),
              QStringLiteral("Да"));
    EXPECT_EQ(form.findChild<PanelButton*>(QStringLiteral("noButton"))->caption(),
              QStringLiteral("Нет"));
}

TEST_F(DeleteFixture, EachAnswerDoesWhatItSays)
{
    struct Case {
        const char* name;
        std::function<void(DeleteConfirmation&)> act;
        DeleteConfirmation::Answer answer;
        bool fileLeft;
    };
    const Case cases[] = {
        {"Да",
         [](DeleteConfirmation& f) {
             QTest::mouseClick(f.findChild<PanelButton*>("yesButton"), Qt::LeftButton);
         },
         DeleteConfirmation::Answer::Yes, false},
        {"Нет",
         [](DeleteConfirmation& f) {
             QTest::mouseClick(f.findChild<PanelButton*>("noButton"), Qt::LeftButton);
         },
         DeleteConfirmation::Answer::No, true},
        {"close box", [](DeleteConfirmation& f) { f.close(); }, DeleteConfirmation::Answer::Closed,
         true},
    };
    for (const auto& c : cases) {
        // The "Да" case deletes the photo. Without writing it again, the cases after it would find
        // no file and their fileLeft check would fail.
        SetUp();
        EXPECT_EQ(askAndThen(c.act), c.answer) << c.name;
        EXPECT_EQ(QFile::exists(photo), c.fileLeft) << c.name;
        // The open state is shared by all confirmations, so each way of ending the window must
        // clear it or the next ask would be refused.
        EXPECT_FALSE(DeleteConfirmation::isOpen()) << c.name;
    }
    EXPECT_TRUE(script.messages().isEmpty());
}

TEST_F(DeleteFixture, EscapeDoesNotAnswer)
{
    const auto answer = askAndThen([](DeleteConfirmation& form) {
        QTest::keyClick(&form, Qt::Key_Escape);
        // A QDialog normally closes on Escape, but this window must stay. The test then closes it
        // itself, as ask would not return otherwise.
        EXPECT_TRUE(form.isVisible());
        form.close();
    });
    EXPECT_EQ(answer, DeleteConfirmation::Answer::Closed);
    EXPECT_TRUE(QFile::exists(photo));
}

TEST_F(DeleteFixture, PhotoGoneMeanwhileShowsNoFile)
{
    const auto answer = askAndThen([&](DeleteConfirmation& form) {
        // Removes the photo while the question is already on screen, so the answer meets a file
        // that has gone.
        QFile::remove(photo);
        QTest::mouseClick(form.findChild<PanelButton*>("yesButton"), Qt::LeftButton);
    });
    // The result tells what the user chose and not whether a file was deleted; the failure is told
    // by the message alone.
    EXPECT_EQ(answer, DeleteConfirmation::Answer::Yes);
    EXPECT_EQ(script.messages(), QStringList{QStringLiteral("Нет файла.")});
}

TEST_F(DeleteFixture, AFolderOfThatNameIsNotDeleted)
{
    QFile::remove(photo);
    // A folder takes the photo's name, so a check for mere existence would not be enough to tell
    // them apart.
    ASSERT_TRUE(QDir().mkdir(photo));
    askAndThen([](DeleteConfirmation& form) {
        QTest::mouseClick(form.findChild<PanelButton*>("yesButton"), Qt::LeftButton);
    });
    EXPECT_TRUE(QFileInfo(photo).isDir());
    EXPECT_EQ(script.messages(), QStringList{QStringLiteral("Нет файла.")});
}

TEST_F(DeleteFixture, OnlyOneConfirmationAtATime)
{
    // Starts with a real answer, so the empty value checked below can only come from the inner
    // call.
    std::optional<DeleteConfirmation::Answer> second = DeleteConfirmation::Answer::Yes;
    askAndThen([&](DeleteConfirmation& form) {
        EXPECT_TRUE(DeleteConfirmation::isOpen());
        // Must return at once without a window of its own. If it opened one, its loop would hold
        // up the click that answers the first.
        second = DeleteConfirmation::ask(nullptr, photo);
        QTest::mouseClick(form.findChild<PanelButton*>("noButton"), Qt::LeftButton);
    });
    EXPECT_EQ(second, std::nullopt);
    EXPECT_TRUE(QFile::exists(photo));
}

TEST_F(DeleteFixture, RefusedDeletionShowsTheSystemsReason)
{
    // A file that the system refuses to delete to everyone, the superuser included.
    photo = QStringLiteral("/proc/self/status");
    askAndThen([](DeleteConfirmation& form) {
        QTest::mouseClick(form.findChild<PanelButton*>("yesButton"), Qt::LeftButton);
    });
    EXPECT_TRUE(QFile::exists(photo));
    // Exactly one message is needed before the line below may index it.
    ASSERT_EQ(script.messages().size(), 1);
    // The system's refusal (EPERM) in the window's language.
    EXPECT_EQ(script.messages()[0], QStringLiteral("/proc/self/status: Действие не разрешено"));
}

}  // namespace
