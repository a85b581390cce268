#include "ui/services/FileDialogColumns.h"

#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QTreeView>

#include <algorithm>
#include <array>
#include <cmath>

namespace umbravue::ui {

namespace {

constexpr int NameColumn = 0;
constexpr int SizeColumn = 1;
constexpr int TypeColumn = 2;
constexpr int DateColumn = 3;
// Room for the cell's margins and the header's sort arrow.
constexpr int CellRoom = 24;

const QLocale& russian()
{
    static const QLocale Russian(QLocale::Russian, QLocale::Russia);
    return Russian;
}

// "байт" after 1, 5-20, 21...; "байта" after 2-4, 22-24...
QString bytesWord(qint64 count)
{
    const qint64 lastTwo = count % 100;
    const qint64 last = count % 10;
    const bool few = last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14);
    return few ? QStringLiteral("байта") : QStringLiteral("байт");
}

// A text with every digit made the widest digit of the font: the longest any such text reads.
int widestWidth(const QFontMetrics& metrics, QString text)
{
    QChar widest = QLatin1Char('0');
    for (char digit = '0'; digit <= '9'; ++digit)
        if (metrics.horizontalAdvance(QLatin1Char(digit)) > metrics.horizontalAdvance(widest))
            widest = QLatin1Char(digit);
    for (QChar& c : text)
        if (c.isDigit()) c = widest;
    return metrics.horizontalAdvance(text);
}

// The name column takes the width the size and date columns leave, down to room for about
// twenty characters: the view shows all three without scrolling sideways whenever it can.
class NameColumnFit : public QObject {
public:
    NameColumnFit(QHeaderView& header, QObject* parent) : QObject(parent), header_(header) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            const int left = static_cast<QWidget*>(watched)->width() -
                             header_.sectionSize(SizeColumn) - header_.sectionSize(DateColumn);
            header_.resizeSection(NameColumn,
                                  std::max(left, 20 * header_.fontMetrics().averageCharWidth()));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QHeaderView& header_;
};

}  // namespace

QString russianFileSize(qint64 bytes)
{
    if (bytes < 1024) return russian().toString(bytes) + QLatin1Char(' ') + bytesWord(bytes);
    static const std::array<QString, 5> Units{QStringLiteral("КБ"), QStringLiteral("МБ"),
                                              QStringLiteral("ГБ"), QStringLiteral("ТБ"),
                                              QStringLiteral("ПБ")};
    double value = double(bytes) / 1024;
    std::size_t unit = 0;
    // Compared as shown, to one decimal: 1023.96 KB reads "1,0 МБ", not "1 024,0 КБ".
    while (std::round(value * 10) >= 1024 * 10 && unit + 1 < Units.size()) {
        value /= 1024;
        ++unit;
    }
    return russian().toString(value, 'f', 1) + QLatin1Char(' ') + Units[unit];
}

QVariant RussianSizes::data(const QModelIndex& index, int role) const
{
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || index.column() != SizeColumn || !files)
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    if (files->isDir(source)) return QString();
    return russianFileSize(files->size(source));
}

void prepareDetailColumns(QFileDialog& dialog)
{
    dialog.setProxyModel(new RussianSizes(&dialog));
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view) return;
    QHeaderView* header = view->header();
    header->setSectionHidden(TypeColumn, true);
    const QFontMetrics metrics = view->fontMetrics();

    // The widest size: "1 023 байта", or a number of three digits and a decimal in any unit.
    int sizeWidth = widestWidth(metrics, russianFileSize(1023));
    for (qint64 unit = 1024; unit <= (qint64(1) << 50); unit <<= 10)
        sizeWidth = std::max(sizeWidth, widestWidth(metrics, russianFileSize(unit * 1000)));
    // The date as the model writes it, in the month whose name reads longest.
    int dateWidth = 0;
    for (int month = 1; month <= 12; ++month)
        dateWidth = std::max(
            dateWidth, widestWidth(metrics, QLocale::system().toString(
                                                QDateTime(QDate(2000, month, 28), QTime(20, 58)),
                                                QLocale::ShortFormat)));
    header->resizeSection(SizeColumn,
                          std::max(header->sectionSizeHint(SizeColumn), sizeWidth + CellRoom));
    header->resizeSection(DateColumn,
                          std::max(header->sectionSizeHint(DateColumn), dateWidth + CellRoom));
    view->viewport()->installEventFilter(new NameColumnFit(*header, view));
}

}  // namespace umbravue::ui
