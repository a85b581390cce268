#pragma once
// Every message box and file dialog of the program goes through one Prompts service. The
// program runs with Qt's own dialogs (QtPrompts); tests install ScriptedPrompts, which
// answers the dialogs from a queue and records every message.
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace umbravue::ui {

struct OpenFileRequest {
    QString title;   // empty: "Открыть"
    QString filter;  // "description|pattern|description|pattern"; empty: all files
    QString folder;  // empty: where the dialog was last
    bool multiSelect = false;
    bool mustExist = true;  // only existing files can be chosen
};

struct SaveFileRequest {
    QString title;         // empty: "Сохранить как"
    QString folder;        // empty: where the dialog was last, or the proposal's folder
    QString proposedName;  // a file name, or a full path that also gives the folder
    QString filter;
    QString defaultExtension;  // without the dot; added to a name typed without extension
    // The name is a folder to make: a folder of that name is given back (the command refuses
    // it with its message), never entered.
    bool newFolder = false;
};

class Prompts {
public:
    virtual ~Prompts() = default;

    virtual void showMessage(QWidget* parent, const QString& text) = 0;
    // The chosen paths, or nothing when the user cancels.
    virtual std::optional<QStringList> openFiles(QWidget* parent,
                                                 const OpenFileRequest& request) = 0;
    // The confirmed path, or nothing when the user cancels. The service does not ask
    // before naming an existing file: the commands test their targets themselves.
    virtual std::optional<QString> saveFile(QWidget* parent, const SaveFileRequest& request) = 0;
    // Hands an address to the desktop's web browser; false when none took it.
    virtual bool openWebPage(const QString& address) = 0;
};

// The service in use. Unless one is installed, the Qt dialogs.
Prompts& prompts();
// Installs a service (not owned); nullptr goes back to the Qt dialogs.
void setPrompts(Prompts* service);

// Installs a service for the lifetime of the object and restores the previous one.
class ScopedPrompts {
public:
    explicit ScopedPrompts(Prompts& service);
    ~ScopedPrompts();
    ScopedPrompts(const ScopedPrompts&) = delete;
    ScopedPrompts& operator=(const ScopedPrompts&) = delete;

private:
    Prompts* previous_;
};

// "Текстовые файлы|*.txt|Все|*.*" becomes "Текстовые файлы (*.txt);;Все (*.*)"; several
// patterns of one entry are separated by ';' in the first form and by spaces in Qt's.
QString qtFilterFromPairs(const QString& filter);

// The name as a save dialog confirms it: defaultExtension appended when the file name has
// no extension of its own.
QString withDefaultExtension(const QString& path, const QString& defaultExtension);

}  // namespace umbravue::ui
