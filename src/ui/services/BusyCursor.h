#pragma once
// The busy cursor for as long as the object lives, also when the command ends by an error.
#include <QCursor>
#include <QGuiApplication>

namespace umbravue::ui {

class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace umbravue::ui
