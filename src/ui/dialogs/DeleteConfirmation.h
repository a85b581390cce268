#pragma once
// The delete confirmation: asks whether the viewer's current photo is to be deleted and,
// on "Да", deletes it. It has no keys of its own: it is answered with the mouse, or with
// Space or Return on the button Tab has reached. At most one exists at a time.
#include <QDialog>
#include <optional>

class QLabel;

namespace umbravue::ui {

class PanelButton;

class DeleteConfirmation : public QDialog {
    Q_OBJECT
public:
    enum class Answer {
        Yes,     // "Да": the file was deleted, or it had gone ("Нет файла." was shown)
        No,      // "Нет"
        Closed,  // the close box
    };

    // Shows the confirmation for path, owned by owner, and waits for it to close. Nothing
    // when a confirmation is already open.
    static std::optional<Answer> ask(QWidget* owner, const QString& path);
    static bool isOpen();

    DeleteConfirmation(QWidget* owner, const QString& path);
    ~DeleteConfirmation() override;

    Answer answer() const { return answer_; }

    void done(int result) override;

signals:
    void answered(umbravue::ui::DeleteConfirmation::Answer answer);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void confirm();
    void decline();

    QLabel* questionLabel_;
    QLabel* fileNameLabel_;
    PanelButton* yesButton_;
    PanelButton* noButton_;
    QString path_;
    Answer answer_ = Answer::Closed;
};

}  // namespace umbravue::ui
