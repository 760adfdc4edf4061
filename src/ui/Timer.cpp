#include "ui/Timer.h"

namespace ui {

Timer::Timer(QObject* parent, const QString& name, int intervalMs, OneThread& guard, bool automatic,
             std::function<void()> handler)
    : QObject(parent), guard_(guard), automatic_(automatic), handler_(std::move(handler))
{
    setObjectName(name);
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &Timer::tick);
}

void Timer::setEnabled(bool enabled)
{
    enabled_ = enabled && !guard_.stopped();
    if (enabled_ && automatic_)
        timer_.start();
    else
        timer_.stop();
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
