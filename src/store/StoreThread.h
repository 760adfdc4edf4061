#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class QThread;

namespace store {

// The one thread that does a store's work, so that a share that answers slowly or not at all never
// holds up the thread that made it (the windows'). Work runs on it one job at a time, in the order
// asked for; libsmbclient is used from this thread alone.
//  - call(): the caller's thread waits for the job in an event loop that keeps painting and runs
//    timers but takes no user input, as a modal dialog would; what the job throws is thrown here.
//  - post(): the caller goes on at once; the job's `done` comes back to the owner's thread in the
//    order posted, and only when the gate lets it in (never while a call() waits).
class StoreThread : public QObject {
public:
    // Runs `done` and returns true, or returns false when the owner is busy and it must wait; it
    // may also drop `done` and return true, once the owner wants no more results.
    using Gate = std::function<bool(const std::function<void()>& done)>;

    StoreThread();
    // Waits a little for queued work (see finish()); a job still stuck after that is left running
    // and this thread object with it, rather than destroyed under it.
    ~StoreThread() override;
    StoreThread(const StoreThread&) = delete;
    StoreThread& operator=(const StoreThread&) = delete;

    bool onWorker() const;
    void setGate(Gate gate) { gate_ = std::move(gate); }

    void call(const std::function<void()>& job);

    // `done` is dropped when `context` is gone by the time it could run.
    void post(std::function<void()> job, QObject* context, std::function<void()> done);

    // Waits, handling events, until the work queued so far is done or `ms` have passed; true when
    // it is done.
    bool finish(int ms);

private:
    struct Result {
        QPointer<QObject> context;
        std::function<void()> done;
    };

    void queue(std::function<void()> job);
    void arrived(Result result);
    void deliver();

    QThread* thread_;
    QObject* worker_;  // lives on thread_: jobs are queued calls to it
    Gate gate_;
    std::deque<Result> results_;
    QTimer retry_;
    int waiting_ = 0;  // call()s waiting on this thread
    bool delivering_ = false;
};

} // namespace store
