/*
 * Runs the handler on each QTimer tick only while enabled and while the OneThread guard is not
 * busy, holding a guard scope around the call. A single-shot phase timer may delay the start, and
 * tickSoon retries until a tick runs.
 */
#include "ui/Timer.h"

#include <QRandomGenerator>

namespace ui {

Timer::Timer(QObject* parent, const QString& name, int intervalMs, OneThread& guard, bool automatic,
             std::function<void()> handler)
    : QObject(parent), guard_(guard), automatic_(automatic), handler_(std::move(handler))
{
    setObjectName(name);
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &Timer::tick);
    phase_.setSingleShot(true);
    // When the phase timer ends it starts the repeating timer, so the first tick comes one
    // interval after the random delay.
    connect(&phase_, &QTimer::timeout, &timer_, qOverload<>(&QTimer::start));
}

void Timer::setEnabled(bool enabled)
{
    enabled_ = enabled && !guard_.stopped();
    phase_.stop();
    timer_.stop();
    if (!enabled_ || !automatic_)
        return;
    if (randomPhase_)
        phase_.start(int(QRandomGenerator::global()->bounded(qMax(1, timer_.interval()))));
    else
        timer_.start();
}

bool Timer::tick()
{
    if (!enabled_ || guard_.busy())
        return false;
    OneThread::Scope scope(guard_);
    handler_();
    return true;
}

void Timer::tickSoon()
{
    // Work that waits for the store lets events in, so a change can be noticed while it runs.
    constexpr int lookAgainMs = 20;
    if (tick() || !enabled_ || guard_.stopped() || !automatic_ || tickWaiting_)
        return;
    tickWaiting_ = true;
    QTimer::singleShot(lookAgainMs, this, [this] {
        tickWaiting_ = false;
        tickSoon();
    });
}

} // namespace ui
