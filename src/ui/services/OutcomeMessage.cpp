/*
 * Shows an outcome's text through the prompt service in use.
 */
#include "ui/services/OutcomeMessage.h"

#include "ui/services/Prompts.h"

namespace umbravue::ui {

void showOutcome(QWidget* owner, fileops::Outcome outcome)
{
    const std::string_view text = fileops::messageFor(outcome);
    // The length is passed along because a string_view need not end in a null.
    if (!text.empty())
        prompts().showMessage(owner, QString::fromUtf8(text.data(), qsizetype(text.size())));
}

}  // namespace umbravue::ui
