#pragma once

#include "ui/Dialogs.h"

namespace ui {

// For work that repeats (on a timer, or at every visit to a room): a failure is shown once and then
// kept quiet until the work has succeeded again, so a lost share never stacks a message box per tick.
class FailureReport {
public:
    explicit FailureReport(Dialogs& dialogs, Icon icon = Icon::Critical) : dialogs_(dialogs), icon_(icon) {}

    void failed(const QString& message)
    {
        if (reported_)
            return;
        reported_ = true;
        dialogs_.message(message, Buttons::Ok, icon_);
    }
    void succeeded() { reported_ = false; }

private:
    Dialogs& dialogs_;
    Icon icon_;
    bool reported_ = false;
};

} // namespace ui
