#pragma once
// The code window: the user types or loads the code, saves it to a text file, opens the
// help, and accepts the code with "Просмотр" (or F1), which builds the key tables, gives the
// sealed key ring the same code, and closes the window. It is created empty each time, shown
// modally and destroyed on close; closing it any other way leaves the key tables as they
// were. Under the buttons the user picks the format the session encrypts in; a click takes
// effect at once, whatever becomes of the code, and the next code window shows it again.
// Beside it, "только надёжные" makes every window refuse photos of the older format for the
// rest of the session (cipher::programReadingMode).
// While the code typed is short, or the system refused to lock key memory, a warning takes
// the hint's line; it never keeps the code from being accepted.
#include "cipher/SealedKeyRing.h"
#include "cipher/SessionWriting.h"

#include <QDialog>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace umbravue::cipher {
struct KeyTables;
}

namespace umbravue::ui {

class CodeWindow : public QDialog {
    Q_OBJECT
public:
    CodeWindow(QWidget* owner, cipher::KeyTables& tables,
               cipher::SealedKeyRing& ring = cipher::programSealedKeyRing(),
               cipher::SessionWriting& writing = cipher::programSessionWriting());
    ~CodeWindow() override;

    // The open code window, if any: the load and save commands give it the focus back
    // after their dialogs.
    static CodeWindow* current();

    // True once "Просмотр" built the key tables from this window's text.
    bool codeAccepted() const { return codeAccepted_; }

private:
    void openHelp();
    void openWebsite();
    void loadCodeFile();
    void saveCodeFile();
    void acceptCode();
    bool handleKey(QKeyEvent& key);
    void buildFormatChoice();
    void chooseFormat(cipher::WritingFormat format);
    void showCodeWarning();

    QPlainTextEdit* codeEdit_;
    QPushButton* helpButton_;
    QPushButton* websiteButton_;
    QPushButton* loadButton_;
    QPushButton* saveButton_;
    QPushButton* acceptButton_;
    QRadioButton* compatibleFormatChoice_;
    QRadioButton* sealedFormatChoice_;
    QLabel* formatHint_;
    QCheckBox* sealedOnlyChoice_;  // "только надёжные": the windows read sealed photos only
    QLabel* codeWarning_;          // in the hint's place while the code is short or not locked
    cipher::KeyTables& tables_;
    cipher::SealedKeyRing& ring_;
    cipher::SessionWriting& writing_;
    bool codeAccepted_ = false;
};

// Opens the code window owned by owner and waits until it closes. True when the user
// accepted a code, which is then in tables and ring; the command that opened the window ends
// either way and the user repeats it.
bool askForCode(QWidget* owner, cipher::KeyTables& tables,
                cipher::SealedKeyRing& ring = cipher::programSealedKeyRing(),
                cipher::SessionWriting& writing = cipher::programSessionWriting());

}  // namespace umbravue::ui
