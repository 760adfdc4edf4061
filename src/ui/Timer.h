#pragma once

#include "ui/OneThread.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace ui {

// A screen's timer. It ticks only while enabled and only when no other work runs (OneThread).
// A timer made without `automatic` never ticks by itself: tests tick it by calling tick().
class Timer : public QObject {
    Q_OBJECT
public:
    Timer(QObject* parent, const QString& name, int intervalMs, OneThread& guard, bool automatic,
          std::function<void()> handler);

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    int interval() const { return timer_.interval(); }
    void setInterval(int ms) { timer_.setInterval(ms); }

    // Timers of many clients started at the same moment would all look at the share at once:
    // with a random phase, an enabled timer waits a random part of its period before it starts.
    void setRandomPhase(bool random) { randomPhase_ = random; }

    // One tick, as the clock gives it: runs the handler unless disabled or busy. True when it ran.
    bool tick();
    // For work that cannot wait for the clock, such as a change just noticed: one tick now or,
    // while other work runs, as soon as it is done (a timer that ticks by itself only).
    void tickSoon();

private:
    QTimer timer_;
    QTimer phase_;
    bool randomPhase_ = false;
    OneThread& guard_;
    bool automatic_;
    bool enabled_ = false;
    bool tickWaiting_ = false;
    std::function<void()> handler_;
};

} // namespace ui
