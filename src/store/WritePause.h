#pragma once

#include <functional>

namespace store::writepause {

// The points of a write at which a writer can be held up for long (a stopped process, a suspended
// machine, a stalled link) with its next step already decided. Tests hold a writer at each of them
// to prove it writes nothing over what others saved meanwhile.
enum class Point {
    LockChecked,      // the lock was just found to be this writer's own
    PendingComplete,  // the pending file of an in-place write was just made complete
};

// What runs at each point; nothing by default. Set before any write starts.
void setHook(std::function<void(Point)> hook);
void at(Point point);

} // namespace store::writepause
