#pragma once
// The code window: the user types or loads the code, saves it to a text file, opens the
// help, and accepts the code with "Просмотр" (or F1), which builds the key tables and
// closes the window. It is created empty each time, shown modally and destroyed on close;
// closing it any other way leaves the key tables as they were.
#include <QDialog>

class QKeyEvent;
class QPlainTextEdit;
class QPushButton;

namespace umbravue::cipher {
struct KeyTables;
}

namespace umbravue::ui {

class TForm2 : public QDialog {
    Q_OBJECT
public:
    TForm2(QWidget* owner, cipher::KeyTables& tables);
    ~TForm2() override;

    // The open code window, if any: the load and save commands give it the focus back
    // after their dialogs.
    static TForm2* current();

    // True once "Просмотр" built the key tables from this window's text.
    bool codeAccepted() const { return codeAccepted_; }

    QPlainTextEdit* Memo1;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button5;

private:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    bool FormShortCut(QKeyEvent& key);

    cipher::KeyTables& tables_;
    bool codeAccepted_ = false;
};

// Opens the code window owned by owner and waits until it closes. True when the user
// accepted a code, which is then in tables; the command that opened the window ends
// either way and the user repeats it.
bool askForCode(QWidget* owner, cipher::KeyTables& tables);

}  // namespace umbravue::ui
