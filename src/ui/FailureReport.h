#pragma once

#include "ui/Dialogs.h"

namespace ui {

// For work that repeats on a timer: a failure is shown once and then kept quiet until the work has
// succeeded again, so a lost share never stacks a message box per tick.
class FailureReport {
public:
    explicit FailureReport(Dialogs& dialogs) : dialogs_(dialogs) {}

    void failed(const QString& message)
    {
        if (reported_)
            return;
        reported_ = true;
        dialogs_.message(message, Buttons::Ok, Icon::Critical);
    }
    void succeeded() { reported_ = false; }

private:
    Dialogs& dialogs_;
    bool reported_ = false;
};

} // namespace ui
