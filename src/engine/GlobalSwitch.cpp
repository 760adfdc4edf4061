#include "engine/GlobalSwitch.h"

#include "engine/FolderWatch.h"
#include "store/Paths.h"
#include "store/Settings.h"
#include "store/Store.h"

namespace engine {

GlobalSwitch::GlobalSwitch(store::Store& store, QObject* parent)
    : QObject(parent), store_(store), clock_(steadyClock())
{
}

void GlobalSwitch::setWatching(bool on)
{
    watchingOn_ = on;
    if (!on)
        stopWatching();
}

bool GlobalSwitch::watchingChanges() const
{
    return watch_ && watch_->watching();
}

QString GlobalSwitch::enabledLine(const QString& server)
{
    const QString line = readEnabledLine(server);
    // The store has reached the share by now, as a watch of it needs.
    if (watchingOn_)
        watch(server);
    return line;
}

QString GlobalSwitch::readEnabledLine(const QString& server)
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
    } else {
        last_ = {true, poll.stamp, startedMs};
        line_ = store::global::enabledLineOf(poll.bytes, store_.codec());
    }
    return line_;
}

void GlobalSwitch::watch(const QString& server)
{
    if (watch_ && watchedServer_ == server)
        return;
    stopWatching();
    watchedServer_ = server;
    watch_ = new FolderWatch(store_.reach(server), {store::paths::chatFolder(server).relative}, this);
    connect(watch_, &FolderWatch::changed, this, &GlobalSwitch::changed);
    connect(watch_, &FolderWatch::watchingChanged, this, [this](bool watching) {
        emit watchingChanged(watching);
        // What changed before the watch began is looked at as soon as it has.
        if (watching)
            emit noticed();
    });
    // A local folder is watched from the start, before anybody could hear it say so.
    if (watch_->watching())
        emit watchingChanged(true);
}

void GlobalSwitch::stopWatching()
{
    const bool wasWatching = watchingChanges();
    delete watch_;
    watch_ = nullptr;
    watchedServer_.clear();
    if (wasWatching)
        emit watchingChanged(false);
}

void GlobalSwitch::changed(const QString&, const QString& fileName)
{
    if (!FolderWatch::concerns(store::paths::globalSettings(watchedServer_), fileName))
        return;
    // The file is read at the check: a notice may come before the write's last stamp is there.
    last_ = {};
    emit noticed();
}

} // namespace engine
