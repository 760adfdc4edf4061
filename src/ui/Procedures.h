#pragma once

#include "ui/OneThread.h"

#include <QObject>
#include <QTimer>
#include <QWidget>

#include <initializer_list>

namespace ui {

// Runs `procedure` as one piece of work: with the one-thread guard held, so no timer tick works
// meanwhile. Started while other work runs (an access key's delayed click lands while a procedure
// waits for the store or a message box is open), it runs once that work is done, in the order
// started; not at all once the program has ended.
template <typename Screen>
void runProcedure(OneThread& guard, Screen* screen, void (Screen::*procedure)())
{
    // A short wait: the work in the way is usually a store call of a few milliseconds.
    constexpr int lookAgainMs = 20;
    if (guard.stopped())
        return;
    if (guard.busy()) {
        QTimer::singleShot(lookAgainMs, screen, [&guard, screen, procedure] { runProcedure(guard, screen, procedure); });
        return;
    }
    OneThread::Scope scope(guard);
    (screen->*procedure)();
}

// Runs a screen's procedure when `signal` of `sender` fires (see runProcedure).
template <typename Sender, typename Signal, typename Screen>
void connectProcedure(OneThread& guard, Sender* sender, Signal signal, Screen* screen, void (Screen::*procedure)())
{
    QObject::connect(sender, signal, screen, [&guard, screen, procedure] { runProcedure(guard, screen, procedure); });
}

// The keyboard order of a screen's controls, first to last.
inline void setTabOrder(std::initializer_list<QWidget*> order)
{
    QWidget* previous = nullptr;
    for (QWidget* control : order) {
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

} // namespace ui
