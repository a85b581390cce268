/*
 * Keeps the watched number fields read-only and opens one only for a press of an accepted key,
 * closing it again on release; the filter sees each event before the field does, so the flag is
 * already right when the key is handled.
 */
#include "ui/tools/DigitKeyFilter.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace umbravue::ui {

namespace {

bool acceptedKey(const QKeyEvent& key)
{
    if (key.modifiers().testFlag(Qt::KeypadModifier)) return false;
    const int code = key.key();
    return (code >= Qt::Key_0 && code <= Qt::Key_9) || code == Qt::Key_Delete ||
           code == Qt::Key_Backspace;
}

}  // namespace

void DigitKeyFilter::watch(QLineEdit* field)
{
    field->setReadOnly(true);
    field->setAcceptDrops(false);
    field->setContextMenuPolicy(Qt::NoContextMenu);
    field->installEventFilter(this);
}

bool DigitKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (!field) return false;
    if (event->type() == QEvent::KeyPress)
        field->setReadOnly((locked_ && locked_()) || !acceptedKey(*static_cast<QKeyEvent*>(event)));
    else if (event->type() == QEvent::KeyRelease)
        field->setReadOnly(true);
    // The event is passed on in every case; the read-only flag alone decides whether it edits.
    return false;
}

}  // namespace umbravue::ui
