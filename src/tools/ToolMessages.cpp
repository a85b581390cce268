/*
 * Builds the Russian texts for run results and rejected input. Fixed wording is filled in here,
 * while lines about files are laid out by fileops, so reasons cross over as UTF-8 std::string and
 * the finished text returns as QString. The functions share no state.
 */
#include "tools/ToolMessages.h"

#include "fileops/FileMessages.h"

namespace umbravue::tools {

QString notConvertedMessage(const QString& canonical)
{
    return QStringLiteral("Этот файл не преобразуются в формат %1 типа").arg(canonical);
}

QString noneConvertedMessage(const QString& canonical)
{
    return QStringLiteral("Эти файлы не преобразуются в формат") + canonical +
           QStringLiteral("типа");
}

QString notWholeNumberMessage(const QString& text)
{
    // A single arg call does not rescan what it inserts, so typed text such as "%1" appears
    // literally.
    return QStringLiteral("«%1» — не целое число.").arg(text);
}

QString notNumberMessage(const QString& text)
{
    return QStringLiteral("«%1» — не число.").arg(text);
}

QString passedOverText(PassReason reason)
{
    switch (reason) {
    case PassReason::NameTaken:
        return QStringLiteral("пропущено: имя занято");
    case PassReason::FileGone:
        return QString::fromUtf8(fileops::GonePassedOver);
    case PassReason::SizeOutOfRange:
        return QStringLiteral("пропущено: размер вне пределов");
    case PassReason::Video:
        return QString::fromUtf8(VideoPassedOver);
    }
    // Reached only by a value without a case above; the reason is then empty.
    return {};
}

QString unwrittenMessage(const RunReport& report)
{
    std::vector<fileops::UnwrittenFile> files;
    files.reserve(report.failures.size() + report.passedOver.size());
    // Failures go in first, so a list cut at its limit drops passed-over photos before them.
    for (const FileFailure& failure : report.failures)
        files.push_back({failure.source, failure.reason.toStdString()});
    for (const PassedOver& passed : report.passedOver)
        files.push_back({passed.source, passedOverText(passed.reason).toStdString()});
    return QString::fromStdString(fileops::unwrittenFilesText(files));
}

QString stoppedMessage(int written)
{
    return QStringLiteral("Остановлено клавишей Ctrl. Записано файлов: %1").arg(written);
}

QString oneFileFailureMessage(const QString& toolText, const FileFailure& failure)
{
    return toolText + QLatin1Char('\n') +
           QString::fromStdString(
               fileops::unwrittenFileLine({failure.source, failure.reason.toStdString()}));
}

}  // namespace umbravue::tools
