/*
 * Texts of fileops, read as UTF-8, go to the Prompts service in use or back to the caller.
 */
#include "ui/services/OutcomeMessage.h"

#include "ui/services/Prompts.h"

namespace umbravue::ui {

namespace {

QString fromText(std::string_view text)
{
    // A string_view need not end in a null, so its length goes along.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

void showOutcome(QWidget* owner, fileops::Outcome outcome)
{
    const std::string_view text = fileops::messageFor(outcome);
    if (!text.empty()) prompts().showMessage(owner, fromText(text));
}

QString formatMark(cipher::PhotoFormat format)
{
    return fromText(fileops::formatMarkOf(format));
}

}  // namespace umbravue::ui
