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

} // namespace ui
