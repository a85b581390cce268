// A file handed to the program at start (`umbravue FILE`, a file manager's "open with").
#include "ui/main/MainWindow.h"

#include "browse/GivenFile.h"
#include "cipher/KeyTables.h"
#include "imaging/FilePaths.h"
#include "ui/services/Prompts.h"

namespace umbravue::ui {

void MainWindow::openGivenFile(const QString& path)
{
    switch (browse::classifyGivenFile(toFsPath(path))) {
    case browse::GivenFileKind::EncryptedPhoto:
        // As a dropped photo: without a code the code window comes first and the photo waits
        // for the next Open action. The user asked for this photo by name, so once the code
        // window gives a code the photo opens at once.
        dropFile(path);
        if (dropPending() && cipher::programKeyTables().codeEntered) openPhoto();
        return;
    case browse::GivenFileKind::PlainPhoto:
        if (!plainViewer_) openPlainViewer();
        plainViewer_->dropFile(path);
        return;
    case browse::GivenFileKind::NotOpenable:
        prompts().showMessage(this, NoSuchFileMessage);
        return;
    }
}

}  // namespace umbravue::ui
