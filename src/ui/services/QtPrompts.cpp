#include "ui/services/QtPrompts.h"

#include "ui/services/FileDialogColumns.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QUrl>

namespace umbravue::ui {

namespace {

// Qt's own save dialog reads a name with a double quote as a list of quoted names and keeps
// the quoted part ("my photo "one".jpg" becomes "one.jpg"), and enters a folder of the name
// given. This one confirms a name with quotes as it stands, and for a new folder gives back
// the name typed even when a folder has it; every other name goes Qt's way (folders
// entered, "..", "~").
class SaveDialog : public QFileDialog {
public:
    SaveDialog(QWidget* parent, bool newFolder) : QFileDialog(parent), newFolder_(newFolder) {}

    // The confirmed path; call after the dialog was accepted.
    QString chosenPath() const
    {
        return literalPath_.isEmpty() ? selectedFiles().value(0) : literalPath_;
    }

    void accept() override
    {
        literalPath_.clear();
        const auto* nameEdit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString typed = nameEdit ? nameEdit->text() : QString();
        const bool asTyped = typed.contains(QLatin1Char('"')) ||
                             (newFolder_ && !typed.isEmpty() && typed != QStringLiteral(".."));
        if (acceptMode() != AcceptSave || !asTyped) {
            QFileDialog::accept();
            return;
        }
        const QString path = directory().absoluteFilePath(typed);
        if (!newFolder_ && QFileInfo(path).isDir()) {
            setDirectory(path);
            return;
        }
        literalPath_ = QDir::cleanPath(path);
        QDialog::accept();
    }

private:
    bool newFolder_;
    QString literalPath_;
};

// Qt's own widgets, and no overwrite question: the commands refuse existing targets with
// their own messages. The filter list shows each description as written, without Qt's
// pattern list appended to it (several descriptions carry their patterns already).
void prepare(QFileDialog& dialog, const QString& title, const QString& filter)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setWindowTitle(title);
    if (!filter.isEmpty()) dialog.setNameFilter(qtFilterFromPairs(filter));
    prepareDetailColumns(dialog);
}

}  // namespace

void QtPrompts::showMessage(QWidget* parent, const QString& text)
{
    // The program's messages break their lines with a line feed and a carriage return; the
    // box would read the pair as two breaks and show a blank line.
    QString shown = text;
    shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Umbravue"), shown, QMessageBox::Ok,
                    parent);
    // Paths, addresses and error texts can be copied from the box.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

bool QtPrompts::openWebPage(const QString& address)
{
    return QDesktopServices::openUrl(QUrl(address));
}

std::optional<QStringList> QtPrompts::openFiles(QWidget* parent, const OpenFileRequest& request)
{
    QFileDialog dialog(parent);
    prepare(dialog, request.title.isEmpty() ? QStringLiteral("Открыть") : request.title,
            request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!request.mustExist)
        dialog.setFileMode(QFileDialog::AnyFile);
    else
        dialog.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles
                                               : QFileDialog::ExistingFile);
    if (!request.folder.isEmpty()) dialog.setDirectory(request.folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles();
}

std::optional<QString> QtPrompts::saveFile(QWidget* parent, const SaveFileRequest& request)
{
    SaveDialog dialog(parent, request.newFolder);
    prepare(dialog, request.title.isEmpty() ? QStringLiteral("Сохранить как") : request.title,
            request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(request.defaultExtension);
    const QFileInfo proposal(request.proposedName);
    if (!request.folder.isEmpty())
        dialog.setDirectory(request.folder);
    else if (proposal.isAbsolute())
        dialog.setDirectory(proposal.absolutePath());
    if (!request.proposedName.isEmpty())
        dialog.selectFile(proposal.isAbsolute() ? proposal.fileName() : request.proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.chosenPath().isEmpty()) return std::nullopt;
    return withDefaultExtension(dialog.chosenPath(), request.defaultExtension);
}

}  // namespace umbravue::ui
