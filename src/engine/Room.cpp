#include "engine/Room.h"

#include "engine/FolderWatch.h"
#include "store/Backends.h"

#include "store/Paths.h"
#include "store/RoomFiles.h"
#include "store/Store.h"
#include "store/StoreError.h"
#include "store/Text.h"

#include <QElapsedTimer>

#include <memory>

namespace engine {

Room::Room(store::Store& store, QObject* parent) : QObject(parent), store_(store)
{
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    clock_ = [started] { return started->elapsed(); };
}

bool Room::exists()
{
    return store::rooms::roomExists(store_, seat_.server, seat_.room);
}

QByteArray Room::enter()
{
    const QByteArray transcript = store_.read(store::paths::roomTranscript(seat_.server, seat_.room));
    keepTranscript(transcript);
    forgetMembers();
    return transcript;
}

void Room::join()
{
    store::rooms::addMember(store_, seat_.server, seat_.room, store::rooms::memberEntry(seat_.nickname, seat_.loginName));
    addLine(store::rooms::joinedLine(seat_.nickname));
}

void Room::post(const QString& text)
{
    addLine(store::rooms::messageLine(seat_.nickname, store::text::asOneLine(text)));
}

void Room::clear()
{
    store::rooms::clearTranscript(store_, seat_.server, seat_.room);
}

void Room::sayLeft()
{
    addLine(store::rooms::leftLine(seat_.nickname));
}

void Room::addLine(const QString& line)
{
    // Noted before writing: a write that fails may still have put the line in. Only the latest
    // few are kept, so lines that never came back cannot pile up.
    constexpr qsizetype ownLinesKept = 32;
    ownLines_.append(store_.codec().encodeLine(line));
    if (ownLines_.size() > ownLinesKept)
        ownLines_.removeFirst();
    store::rooms::addTranscriptLine(store_, seat_.server, seat_.room, line);
}

QStringList Room::othersLines(const QByteArray& head)
{
    const QList<QByteArray> newestFirst = store::text::lines(head);
    QStringList lines;
    for (auto line = newestFirst.crbegin(); line != newestFirst.crend(); ++line) {
        if (!ownLines_.removeOne(*line))
            lines.append(store_.codec().decodeLine(*line));
    }
    return lines;
}

void Room::removeMember(const QString& scratchFolder)
{
    store::rooms::removeMember(store_, seat_.server, seat_.room,
                               store::rooms::memberEntry(seat_.nickname, seat_.loginName), scratchFolder);
}

void Room::watchChanges(const store::RootReach& reach)
{
    if (watch_ && watchedServer_ == seat_.server)
        return;
    stopWatching();
    watchedServer_ = seat_.server;
    watch_ = new FolderWatch(reach, {store::paths::roomsFolder(seat_.server).relative,
                                     store::paths::listsFolder(seat_.server).relative}, this);
    connect(watch_, &FolderWatch::changed, this, &Room::changed);
    // What changed before the watch began is looked at as soon as it has.
    connect(watch_, &FolderWatch::watchingChanged, this, [this](bool watching) {
        if (!watching)
            return;
        emit transcriptNoticed();
        emit membersNoticed();
    });
}

void Room::stopWatching()
{
    delete watch_;
    watch_ = nullptr;
    watchedServer_.clear();
}

bool Room::watchingChanges() const
{
    return watch_ && watch_->watching();
}

void Room::changed(const QString& folder, const QString& fileName)
{
    // Files are found whatever their letter case, so a name that differs only in case is this one.
    const auto concerns = [&](const store::StorePath& file) {
        return fileName.isEmpty() || file.relative.endsWith(QLatin1Char('\\') + fileName, Qt::CaseInsensitive);
    };
    try {
        if (folder == store::paths::roomsFolder(watchedServer_).relative &&
            concerns(store::paths::roomTranscript(watchedServer_, seat_.room)))
            emit transcriptNoticed();
        else if (folder == store::paths::listsFolder(watchedServer_).relative &&
                 concerns(store::paths::memberList(watchedServer_, seat_.room)))
            emit membersNoticed();
    } catch (const store::StoreError&) {
        // A room name the store refuses has no files to watch.
    }
}

void Room::keepTranscript(const QByteArray& transcript)
{
    keep(transcript);
    // Read elsewhere, without a stamp: the next poll reads again.
    lastRead_[Transcript] = {};
}

void Room::keep(const QByteArray& transcript)
{
    transcript_ = transcript;
    seen_ = store::text::Seen::of(transcript);
    transcriptKept_ = true;
}

void Room::forgetTranscript()
{
    transcript_.clear();
    seen_ = {};
    transcriptKept_ = false;
    lastRead_[Transcript] = {};
}

void Room::forgetMembers()
{
    membersKept_ = false;
    lastRead_[Members] = {};
}

bool Room::unchangedSince(const LastRead& last, const store::FileStamp& now) const
{
    return last.known && now.exists && now == last.stamp && clock_() - last.atMs < fullReadEveryMs;
}

void Room::noteRead(LastRead& last, const store::Poll& poll, qint64 startedMs)
{
    if (poll.state != store::PollState::Read) {
        last = {};
        return;
    }
    // The stamp the read itself saw, not a later look: a change made after the read is news.
    last = {true, poll.stamp, startedMs};
}

void Room::folderStillThere(const store::StorePath& file, const store::StorePath& folder)
{
    if (!store_.folderExists(folder))
        throw store::StoreError::unreachable(QStringLiteral("find"), store_.display(file),
                                             QStringLiteral("its folder is gone too, so the share may be lost"));
}

void Room::pollFailed(Which which, const store::StoreError& error)
{
    bool& reported = error.shareUnreachable() ? reported_.share : reported_.poll[which];
    if (reported)
        return;
    reported = true;
    emit failed(error.message(), error.shareUnreachable());
}

void Room::pollSucceeded(Which which)
{
    reported_.poll[which] = false;
    reported_.share = false;
}

void Room::pollTranscript()
{
    store::Poll poll;
    try {
        const store::StorePath transcript = store::paths::roomTranscript(seat_.server, seat_.room);
        const store::FileStamp now = store_.stamp(transcript);
        if (unchangedSince(lastRead_[Transcript], now)) {
            pollSucceeded(Transcript);
            return;
        }
        const qint64 startedMs = clock_();
        if (now.exists)
            poll = store_.poll(transcript);
        noteRead(lastRead_[Transcript], poll, startedMs);
        if (poll.state == store::PollState::Missing)
            folderStillThere(transcript, store::paths::roomsFolder(seat_.server));
    } catch (const store::StoreError& error) {
        // The room is still there as far as anybody knows: stay in it and try at the next poll.
        pollFailed(Transcript, error);
        return;
    }
    pollSucceeded(Transcript);
    switch (poll.state) {
    case store::PollState::Missing:
        emit roomGone();
        break;
    case store::PollState::Unsettled:
        break;  // another client is writing: the next poll sees the whole file
    case store::PollState::Read:
        readTranscript(poll.bytes);
        break;
    }
}

void Room::readTranscript(const QByteArray& transcript)
{
    using Kind = store::text::TranscriptChange::Kind;
    store::text::TranscriptChange change = store::text::compare(seen_, transcript);
    if (change.kind == Kind::Unchanged) {
        // The comparison looks at the beginning only; the whole of the old text is at hand, and an
        // edit deep inside that kept the size is news too.
        if (!transcriptKept_ || transcript == transcript_)
            return;
        change = {Kind::Replaced};
    }
    keep(transcript);
    emit transcriptChanged(transcript, change);
}

void Room::pollMembers()
{
    store::Poll poll;
    try {
        const store::StorePath memberList = store::paths::memberList(seat_.server, seat_.room);
        const store::FileStamp now = store_.stamp(memberList);
        if (unchangedSince(lastRead_[Members], now)) {
            pollSucceeded(Members);
            return;
        }
        if (!now.exists) {
            folderStillThere(memberList, store::paths::listsFolder(seat_.server));
            // A list that went missing is made again, empty; the next poll shows it.
            if (store::rooms::ensureMemberList(store_, seat_.server, seat_.room)) {
                pollSucceeded(Members);
                return;
            }
        }
        const qint64 startedMs = clock_();
        poll = store_.poll(memberList);
        noteRead(lastRead_[Members], poll, startedMs);
    } catch (const store::StoreError& error) {
        pollFailed(Members, error);
        return;
    }
    pollSucceeded(Members);
    if (poll.state != store::PollState::Read)
        return;
    const QString text = store_.codec().decode(poll.bytes);
    if (membersKept_ && text == membersText_)
        return;
    membersText_ = text;
    membersKept_ = true;
    // Both the comparison and the entries come from one read, so they always agree.
    emit membersChanged(store::rooms::parseList(poll.bytes, store_.codec()).items, text);
}

} // namespace engine
