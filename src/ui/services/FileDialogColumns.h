#pragma once
// The detailed view of Qt's own file dialogs as a Russian program shows it: sizes read in
// Russian ("512 байт", "1,4 МБ"), the file type column (which names most photos "unknown")
// hidden, and the size and date columns wide enough for their longest texts.
#include <QIdentityProxyModel>

class QFileDialog;

namespace umbravue::ui {

// A file's size as the dialogs show it: whole bytes below one kilobyte, else one decimal of
// the largest binary unit that keeps the number at 1 or more.
QString russianFileSize(qint64 bytes);

// A dialog's file system model with the size column written by russianFileSize; a folder
// has no size. Sorting stays the model's own, by the sizes themselves.
class RussianSizes : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override;
};

// Before the dialog is given a folder or a name: the proxy model is set first.
void prepareDetailColumns(QFileDialog& dialog);

}  // namespace umbravue::ui
