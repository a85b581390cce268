#pragma once
// A desktop for window tests: it names itself as configured and records every setting it is
// asked to change, answering yes unless told to refuse.
#include "ui/desktop/DesktopCalls.h"

namespace umbravue::ui {

class RecordingDesktop final : public DesktopCalls {
public:
    QStringList desktops;  // empty: a desktop the program knows no way to reach
    bool refuse = false;
    QStringList calls;

    QStringList currentDesktops() override { return desktops; }
    bool hasGSetting(const QString&, const QString&) override { return true; }
    bool setGSetting(const QString& schema, const QString& key, const QString& value) override
    {
        calls << QStringList{schema, key, value}.join(' ');
        return !refuse;
    }
    bool evaluatePlasmaScript(const QString& script) override
    {
        calls << script;
        return !refuse;
    }
    std::optional<QString> runProgram(const QString&, const QStringList&) override
    {
        return std::nullopt;
    }
};

}  // namespace umbravue::ui
