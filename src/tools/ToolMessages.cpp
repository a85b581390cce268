#include "tools/ToolMessages.h"

#include <QFile>

namespace umbravue::tools {

QString notConvertedMessage(const QString& canonical)
{
    return QStringLiteral("Этот файл не преобразуются в формат") + canonical +
           QStringLiteral("типа");
}

QString noneConvertedMessage(const QString& canonical)
{
    return QStringLiteral("Эти файлы не преобразуются в формат") + canonical +
           QStringLiteral("типа");
}

QString notWholeNumberMessage(const QString& text)
{
    return QStringLiteral("«%1» — не целое число.").arg(text);
}

QString notNumberMessage(const QString& text)
{
    return QStringLiteral("«%1» — не число.").arg(text);
}

QString failuresMessage(const std::vector<FileFailure>& failures)
{
    if (failures.empty()) return {};
    QString text = QStringLiteral("Не удалось записать файлов: %1").arg(failures.size());
    int listed = 0;
    for (const FileFailure& failure : failures) {
        if (listed++ == MaxListedFailures) {
            text += QStringLiteral("\nи ещё %1").arg(int(failures.size()) - MaxListedFailures);
            break;
        }
        const QString name =
            QFile::decodeName(QByteArray::fromStdString(failure.source.filename().native()));
        text += QStringLiteral("\n%1 — %2").arg(name, failure.reason);
    }
    return text;
}

}  // namespace umbravue::tools
