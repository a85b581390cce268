#pragma once
// The program's real dialogs: Qt's own file dialog (never the desktop's, which would add
// every chosen file to the desktop's recent-files list) and a plain message box.
#include "ui/services/Prompts.h"

namespace umbravue::ui {

class QtPrompts : public Prompts {
public:
    void showMessage(QWidget* parent, const QString& text) override;
    std::optional<QStringList> openFiles(QWidget* parent, const OpenFileRequest& request) override;
    bool openWebPage(const QString& address) override;
    std::optional<QString> saveFile(QWidget* parent, const SaveFileRequest& request) override;
};

}  // namespace umbravue::ui
