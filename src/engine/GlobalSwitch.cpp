#include "engine/GlobalSwitch.h"

#include "store/Settings.h"
#include "store/Store.h"

namespace engine {

GlobalSwitch::GlobalSwitch(store::Store& store) : store_(store), clock_(steadyClock()) {}

QString GlobalSwitch::enabledLine(const QString& server)
{
    if (server != server_) {
        server_ = server;
        last_ = {};
    }
    const store::StorePath path = store::paths::globalSettings(server);
    if (last_.recent(clock_()) && last_.stillHolds(store_.stamp(path), clock_()))
        return line_;
    last_ = {};
    const qint64 startedMs = clock_();
    store::Poll poll = store_.poll(path);
    if (poll.state == store::PollState::Missing && store::global::ensure(store_, server))
        poll = store_.poll(path);
    if (poll.state != store::PollState::Read) {
        // Being written, or gone again: read as a step that must find it, with its retries.
        line_ = store::global::enabledLine(store_, server);
        return line_;
    }
    last_ = {true, poll.stamp, startedMs};
    line_ = store::global::enabledLineOf(poll.bytes, store_.codec());
    return line_;
}

} // namespace engine
