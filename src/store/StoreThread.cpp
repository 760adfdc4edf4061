#include "store/StoreThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>

namespace store {

namespace {

// How long a result held back by a busy owner waits before it is offered again.
constexpr int retryMs = 20;
// How long the destructor gives queued work.
constexpr int finishOnDestructionMs = 30000;

} // namespace

StoreThread::StoreThread() : thread_(new QThread), worker_(new QObject)
{
    thread_->setObjectName(QStringLiteral("store"));
    worker_->moveToThread(thread_);
    thread_->start();
    retry_.setSingleShot(true);
    retry_.setInterval(retryMs);
    connect(&retry_, &QTimer::timeout, this, &StoreThread::deliver);
}

StoreThread::~StoreThread()
{
    gate_ = [](const std::function<void()>&) { return true; };  // nothing more is delivered
    if (!finish(finishOnDestructionMs)) {
        // Destroying a running QThread ends the process; a job stuck in a share that never answers
        // is left to the process's end instead.
        std::fputs("parlo: the store's work did not finish; it is left behind\n", stderr);
        return;
    }
    thread_->quit();
    thread_->wait();
    delete worker_;
    delete thread_;
}

bool StoreThread::onWorker() const
{
    return QThread::currentThread() == thread_;
}

void StoreThread::queue(std::function<void()> job)
{
    QMetaObject::invokeMethod(worker_, std::move(job), Qt::QueuedConnection);
}

void StoreThread::call(const std::function<void()>& job)
{
    if (onWorker())
        return job();
    // Done is told twice: to the waiting event loop, and to a plain wait for when no event loop runs
    // any more (the application is quitting: every event loop started then returns at once).
    struct State {
        std::mutex mutex;
        std::condition_variable doneChanged;
        bool done = false;
        std::exception_ptr error;

        bool isDone()
        {
            std::lock_guard<std::mutex> lock(mutex);
            return done;
        }
        void waitDone(int ms)
        {
            std::unique_lock<std::mutex> lock(mutex);
            doneChanged.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done; });
        }
    };
    auto state = std::make_shared<State>();
    QEventLoop loop;
    QPointer<QEventLoop> waiter(&loop);
    // The caller waits until the job is done, so the job may use what the caller holds.
    queue([this, &job, state, waiter] {
        std::exception_ptr error;
        try {
            job();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->error = error;
            state->done = true;
        }
        state->doneChanged.notify_all();
        QMetaObject::invokeMethod(this, [waiter] {
            if (waiter)
                waiter->quit();
        }, Qt::QueuedConnection);
    });
    ++waiting_;
    constexpr auto flags = QEventLoop::ExcludeUserInputEvents;
    while (!state->isDone()) {
        if (loop.exec(flags) < 0) {
            // No event loop runs any more: wait without one, still handling what comes in now and
            // then (a job may need the windows' thread, as a share's login dialog does).
            constexpr int handleEventsEveryMs = 10;
            QCoreApplication::processEvents(flags);
            state->waitDone(handleEventsEveryMs);
        }
    }
    --waiting_;
    if (!results_.empty())
        retry_.start();
    if (state->error)
        std::rethrow_exception(state->error);
}

void StoreThread::post(std::function<void()> job, QObject* context, std::function<void()> done)
{
    Result result{context, std::move(done)};
    queue([this, job = std::move(job), result = std::move(result)]() mutable {
        try {
            job();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "parlo: work of the store failed: %s\n", error.what());
        }
        QMetaObject::invokeMethod(this, [this, result = std::move(result)]() mutable { arrived(std::move(result)); },
                                  Qt::QueuedConnection);
    });
}

void StoreThread::arrived(Result result)
{
    results_.push_back(std::move(result));
    deliver();
}

void StoreThread::deliver()
{
    // One result at a time, first come first: one that opens a dialog holds back the ones after it.
    if (delivering_ || waiting_ > 0) {
        retry_.start();
        return;
    }
    while (!results_.empty()) {
        Result& next = results_.front();
        if (next.context) {
            delivering_ = true;
            const bool ran = gate_ ? gate_(next.done) : (next.done(), true);
            delivering_ = false;
            if (!ran) {
                retry_.start();
                return;
            }
        }
        results_.pop_front();
    }
}

bool StoreThread::finish(int ms)
{
    if (onWorker())
        return false;
    auto finished = std::make_shared<bool>(false);
    QEventLoop loop;
    QPointer<QEventLoop> waiter(&loop);
    queue([this, finished, waiter] {
        QMetaObject::invokeMethod(this, [finished, waiter] {
            *finished = true;
            if (waiter)
                waiter->quit();
        }, Qt::QueuedConnection);
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    if (!*finished)
        loop.exec();
    return *finished;
}

} // namespace store
