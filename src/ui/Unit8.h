#pragma once
// The delete confirmation: asks whether the viewer's current photo is to be deleted and,
// on "Да", deletes it. Answered with the mouse only; at most one exists at a time.
#include <QDialog>
#include <optional>

class QLabel;

namespace umbravue::ui {

class PanelButton;

class TForm8 : public QDialog {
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

    TForm8(QWidget* owner, const QString& path);
    ~TForm8() override;

    Answer answer() const { return answer_; }

    QLabel* Label1;
    QLabel* Label2;
    PanelButton* Panel1;
    PanelButton* Panel2;

    void done(int result) override;

signals:
    void answered(umbravue::ui::TForm8::Answer answer);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Panel1Click();
    void Panel2Click();

    QString path_;
    Answer answer_ = Answer::Closed;
};

}  // namespace umbravue::ui
