#pragma once

#include "ui/OneThread.h"

#include <QObject>
#include <QWidget>

#include <initializer_list>

namespace ui {

// Runs a screen's procedure when `signal` of `sender` fires, as one piece of work: not at all once the
// program has ended, and with the one-thread guard held so no timer tick works meanwhile.
template <typename Sender, typename Signal, typename Screen>
void connectProcedure(OneThread& guard, Sender* sender, Signal signal, Screen* screen, void (Screen::*procedure)())
{
    QObject::connect(sender, signal, screen, [&guard, screen, procedure] {
        if (guard.stopped())
            return;
        OneThread::Scope scope(guard);
        (screen->*procedure)();
    });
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
