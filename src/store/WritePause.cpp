/*
 * Holds one process-wide hook that at() calls with each pause point; at() does nothing while no
 * hook is set.
 */
#include "store/WritePause.h"

namespace store::writepause {

namespace {

std::function<void(Point)>& hook()
{
    static std::function<void(Point)> installed;
    return installed;
}

} // namespace

void setHook(std::function<void(Point)> installed)
{
    hook() = std::move(installed);
}

void at(Point point)
{
    if (hook())
        hook()(point);
}

} // namespace store::writepause
