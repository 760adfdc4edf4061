#include "store/StoreThread.h"

#include <QEventLoop>
#include <QThread>

#include <cstdio>
#include <exception>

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
    struct State {
        bool done = false;
        std::exception_ptr error;
    };
    auto state = std::make_shared<State>();
    QEventLoop loop;
    QPointer<QEventLoop> waiter(&loop);
    // The caller waits until the job is done, so the job may use what the caller holds.
    queue([this, &job, state, waiter] {
        try {
            job();
        } catch (...) {
            state->error = std::current_exception();
        }
        QMetaObject::invokeMethod(this, [state, waiter] {
            state->done = true;
            if (waiter)
                waiter->quit();
        }, Qt::QueuedConnection);
    });
    ++waiting_;
    while (!state->done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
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
