#pragma once

#include "store/FileSystem.h"

#include <QElapsedTimer>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace engine {

// Milliseconds on a clock that never goes back; tests put a clock of their own in place.
using Clock = std::function<qint64()>;

// The milliseconds since this clock was made.
inline Clock steadyClock()
{
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    return [started] { return started->elapsed(); };
}

// What a poll last read of a file: its stamp then, and when. A poll reads a file only when its
// stamp changed, and at least every fullReadEveryMs whatever the stamp says: a change that kept
// size and modification time is seen this late at the latest. A tick that comes up to readEarlyMs
// before that reads too, so jitter of the timers cannot put another whole period between reads.
struct LastRead {
    static constexpr qint64 fullReadEveryMs = 30000;
    static constexpr qint64 readEarlyMs = 1000;

    bool known = false;
    store::FileStamp stamp;
    qint64 atMs = 0;

    // Recent enough to trust its stamp; otherwise the next poll reads without looking at it.
    bool recent(qint64 nowMs) const { return known && nowMs - atMs < fullReadEveryMs - readEarlyMs; }
    // The file looks as at this read, and the read is recent enough to trust.
    bool stillHolds(const store::FileStamp& now, qint64 nowMs) const
    {
        return recent(nowMs) && now.exists && now == stamp;
    }
};

} // namespace engine
