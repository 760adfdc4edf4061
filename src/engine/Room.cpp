#include "engine/Room.h"

#include "engine/FolderWatch.h"
#include "store/Backends.h"
#include "store/Paths.h"
#include "store/RoomFiles.h"
#include "store/Store.h"
#include "store/StoreError.h"
#include "store/Text.h"

#include <QTimer>

#include <memory>
#include <optional>
#include <utility>

namespace engine {

Room::Room(store::Store& store, QObject* parent) : QObject(parent), store_(store), clock_(steadyClock()) {}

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

namespace {

void sayLeftAs(store::Store& store, const Seat& seat)
{
    store::rooms::addTranscriptLine(store, seat.server, seat.room, store::rooms::leftLine(seat.nickname));
}

void removeMemberAs(store::Store& store, const Seat& seat, const QString& scratchFolder)
{
    store::rooms::removeMember(store, seat.server, seat.room, store::rooms::memberEntry(seat.nickname, seat.loginName),
                               scratchFolder);
}

} // namespace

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
    removeMemberAs(store_, seat_, scratchFolder);
}

void Room::leave(const QString& scratchFolder, std::function<void(const QStringList& failures)> done)
{
    auto failures = std::make_shared<QStringList>();
    store::Store& store = store_;
    store_.post(
        [&store, seat = seat_, scratchFolder, failures] {
            try {
                sayLeftAs(store, seat);
            } catch (const store::StoreError& error) {
                failures->append(error.message());
            }
            if (scratchFolder.isEmpty())
                return;
            try {
                removeMemberAs(store, seat, scratchFolder);
            } catch (const store::StoreError& error) {
                failures->append(error.message());
            }
        },
        this, [failures, done = std::move(done)] { done(*failures); });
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
    const auto watchingNow = [this](bool watching) {
        emit watchingChanged(watching);
        if (!watching)
            return;
        notice(Transcript);
        notice(Members);
    };
    connect(watch_, &FolderWatch::watchingChanged, this, watchingNow);
    // A local folder is watched from the start, before anybody could hear it say so.
    if (watch_->watching())
        watchingNow(true);
}

void Room::stopWatching()
{
    const bool wasWatching = watchingChanges();
    delete watch_;
    watch_ = nullptr;
    watchedServer_.clear();
    if (wasWatching)
        emit watchingChanged(false);
}

bool Room::watchingChanges() const
{
    return watch_ && watch_->watching();
}

void Room::notice(Which which)
{
    noticed_[which] = true;
    if (which == Transcript)
        emit transcriptNoticed();
    else
        emit membersNoticed();
}

void Room::changed(const QString& folder, const QString& fileName)
{
    // A file read while its writer had the new content pending is read again when the pending
    // copy goes, whether or not the file's own last change is told (FolderWatch::concerns).
    try {
        if (folder == store::paths::roomsFolder(watchedServer_).relative &&
            FolderWatch::concerns(store::paths::roomTranscript(watchedServer_, seat_.room), fileName))
            notice(Transcript);
        else if (folder == store::paths::listsFolder(watchedServer_).relative &&
                 FolderWatch::concerns(store::paths::memberList(watchedServer_, seat_.room), fileName))
            notice(Members);
    } catch (const store::StoreError&) {
        // A room name the store refuses has no files to watch.
    }
}

void Room::keepTranscript(const QByteArray& transcript)
{
    ++generation_[Transcript];
    gone_ = false;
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
    ++generation_[Transcript];
}

void Room::forgetMembers()
{
    membersKept_ = false;
    lastRead_[Members] = {};
    ++generation_[Members];
}

namespace {

void folderStillThere(store::Store& store, const store::StorePath& file, const store::StorePath& folder)
{
    if (!store.folderExists(folder))
        throw store::StoreError::unreachable(QStringLiteral("find"), store.display(file),
                                             QStringLiteral("its folder is gone too, so the share may be lost"));
}

} // namespace

struct Room::Look {
    bool unchanged = false;  // nothing to read: the file looks as at the last read
    bool read = false;       // `poll` is a look at the file, made from `startedMs` on
    store::Poll poll;
    // Only the start of the transcript was read, and it is a new head of this size in front of what
    // was kept; `poll.bytes` is the whole transcript, made of the two.
    qsizetype newHeadSize = 0;
    qint64 startedMs = 0;
    std::optional<store::StoreError> error;
};

void Room::noteRead(LastRead& last, const store::Poll& poll, qint64 startedMs)
{
    if (poll.state != store::PollState::Read) {
        last = {};
        return;
    }
    // The stamp the read itself saw, not a later look: a change made after the read is news.
    last = {true, poll.stamp, startedMs};
}

void Room::pollFailed(Which which, const store::StoreError& error)
{
    if (error.shareUnreachable())
        shareLost_ = true;
    bool& reported = error.shareUnreachable() ? reported_.share : reported_.poll[which];
    if (reported)
        return;
    reported = true;
    emit failed(error.message(), error.shareUnreachable());
}

void Room::pollSucceeded(Which which)
{
    reported_.share = false;
    if (std::exchange(reported_.poll[which], false))
        emit recovered();
}

bool Room::shareAnswers()
{
    if (!shareLost_)
        return true;
    if (lookingForShare_)
        return false;
    lookingForShare_ = true;
    auto found = std::make_shared<bool>(false);
    store::Store& store = store_;
    store_.post(
        [&store, server = seat_.server, found] {
            try {
                *found = store.folderExists(store::paths::roomsFolder(server));
            } catch (const store::StoreError&) {
                // Still lost.
            }
        },
        this,
        [this, found] {
            lookingForShare_ = false;
            if (!*found || !shareLost_)
                return;
            shareLost_ = false;
            emit shareBack();
        });
    // Without a thread of its own the look is over already, and the poll goes on if it found the share.
    return !shareLost_;
}

void Room::poll(Which which)
{
    if (gone_)
        return;
    if (polling_[which]) {
        again_[which] = true;
        return;
    }
    if (!shareAnswers())
        return;
    polling_[which] = true;
    again_[which] = false;
    const bool noticed = std::exchange(noticed_[which], false);
    const Seat seat = seat_;
    const int generation = generation_[which];
    auto look = std::make_shared<Look>();
    store::Store& store = store_;
    store_.post(
        [&store, clock = clock_, seat, last = lastRead_[which], noticed, kept = Kept{seen_, transcript_}, look, which] {
            *look = which == Transcript ? lookAtTranscript(store, clock, seat, last, noticed, kept)
                                        : lookAtMembers(store, clock, seat, last, noticed);
        },
        this,
        [this, seat, generation, look, which] {
            polling_[which] = false;
            // Left, gone elsewhere, compared with something else since, or the room is gone: of no use
            // any more.
            if (seat.server != seat_.server || seat.room != seat_.room || generation != generation_[which] || gone_)
                return;
            if (which == Transcript)
                transcriptLooked(*look);
            else
                membersLooked(*look);
            // Asked for again meanwhile (a change noticed while this one read): one more look.
            if (again_[which] && generation == generation_[which])
                poll(which);
        });
}

void Room::pollTranscript()
{
    poll(Transcript);
}

void Room::pollMembers()
{
    poll(Members);
}

Room::Look Room::lookAtTranscript(store::Store& store, const Clock& clock, const Seat& seat, const LastRead& last,
                                  bool noticed, const Kept& kept)
{
    using Kind = store::text::TranscriptChange::Kind;
    const store::text::Seen& seen = kept.seen;
    Look look;
    try {
        const store::StorePath transcript = store::paths::roomTranscript(seat.server, seat.room);
        // A read that is due anyway, or a change just noticed, needs no look at the stamp first.
        if (last.recent(clock()) && !noticed) {
            const store::FileStamp now = store.stamp(transcript);
            if (last.stillHolds(now, clock())) {
                look.unchanged = true;
                return look;
            }
        }
        look.startedMs = clock();
        look.read = true;
        // Writers only put lines in front, so with the old beginning kept the rest of the file is
        // known: only a new head and the old beginning after it are read. Anything else is read
        // whole, unless that first read was whole already.
        if (last.recent(clock()) && seen.size >= 0) {
            look.poll = store.pollStart(transcript, seen.size - seen.prefix.size());
            if (look.poll.state == store::PollState::Unsettled)
                return look;
            if (look.poll.state == store::PollState::Missing) {
                folderStillThere(store, transcript, store::paths::roomsFolder(seat.server));
                return look;
            }
            const qsizetype size = look.poll.stamp.size;
            const store::text::TranscriptChange change = store::text::compare(seen, look.poll.bytes, size);
            if (change.kind == Kind::NewHead) {
                // Put together here rather than on the window's thread: a huge transcript takes a
                // while to copy.
                look.poll.bytes = change.head(look.poll.bytes) + kept.transcript;
                look.newHeadSize = change.headSize;
                return look;
            }
            if (change.kind == Kind::Unchanged && look.poll.stamp == last.stamp) {
                // Noticed, but nothing new; not a whole read, so the next one stays due as it was.
                look.read = false;
                look.unchanged = true;
                return look;
            }
            // Only a new head is known to be whole by itself. A file that grew with its old
            // beginning still in front is one a writer claimed the new length of and has not
            // overwritten yet (see InPlaceWrite.h): shown, it would hold lines never written. So
            // is anything else read while a writer has the new content pending. The writer's next
            // change is noticed and read.
            if ((size > seen.size && look.poll.bytes.startsWith(seen.prefix)) || store.beingOverwritten(transcript)) {
                look.poll = {store::PollState::Unsettled, {}, {}};
                return look;
            }
            if (look.poll.bytes.size() == size)
                return look;
        }
        look.poll = store.poll(transcript);
        if (look.poll.state == store::PollState::Missing)
            folderStillThere(store, transcript, store::paths::roomsFolder(seat.server));
        // What was kept is no news, whoever writes now; only news is worth the look.
        if (look.poll.state == store::PollState::Read && look.poll.bytes != kept.transcript &&
            store.beingOverwritten(transcript))
            look.poll = {store::PollState::Unsettled, {}, {}};
    } catch (const store::StoreError& error) {
        look.error = error;
    }
    return look;
}

void Room::transcriptLooked(const Look& look)
{
    // A new head read alone is no whole read: the next one stays due when it was.
    if (look.read)
        noteRead(lastRead_[Transcript], look.poll, look.newHeadSize > 0 ? lastRead_[Transcript].atMs : look.startedMs);
    if (look.error) {
        // The room is still there as far as anybody knows: stay in it and try at the next poll.
        pollFailed(Transcript, *look.error);
        return;
    }
    pollSucceeded(Transcript);
    if (!look.unchanged && look.poll.state == store::PollState::Unsettled) {
        lookAgainSoon(Transcript);  // another client is writing
        return;
    }
    againInMs_[Transcript] = 0;
    if (look.unchanged)
        return;
    if (look.poll.state == store::PollState::Missing) {
        gone_ = true;
        emit roomGone();
    } else if (look.newHeadSize > 0) {
        keep(look.poll.bytes);
        emit transcriptChanged(transcript_, {store::text::TranscriptChange::Kind::NewHead, look.newHeadSize});
    } else {
        readTranscript(look.poll.bytes);
    }
}

void Room::lookAgainSoon(Which which)
{
    // The last change of a write in place may come without a notice (a file overwritten keeps its
    // size), and the timers are slow while notification works: look again soon, less often the
    // longer the write lasts, and after a few seconds leave it to the timers (a writer that was
    // cut off is finished by the next one).
    constexpr int firstMs = 25;
    constexpr int lastMs = 1600;
    int& waitMs = againInMs_[which];
    waitMs = waitMs == 0 ? firstMs : waitMs * 2;
    if (waitMs > lastMs)
        return;
    QTimer::singleShot(waitMs, this, [this, which, generation = generation_[which]] {
        if (generation == generation_[which])
            notice(which);
    });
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

Room::Look Room::lookAtMembers(store::Store& store, const Clock& clock, const Seat& seat, const LastRead& last,
                               bool noticed)
{
    Look look;
    try {
        const store::StorePath memberList = store::paths::memberList(seat.server, seat.room);
        // A read that is due anyway, or a change just noticed, needs no look at the stamp first.
        if (last.recent(clock()) && !noticed && last.stillHolds(store.stamp(memberList), clock())) {
            look.unchanged = true;
            return look;
        }
        look.startedMs = clock();
        look.poll = store.poll(memberList);
        look.read = true;
        if (look.poll.state == store::PollState::Missing) {
            folderStillThere(store, memberList, store::paths::listsFolder(seat.server));
            // A list that went missing is made again, empty; the next poll shows it.
            store::rooms::ensureMemberList(store, seat.server, seat.room);
        }
    } catch (const store::StoreError& error) {
        look.error = error;
    }
    return look;
}

void Room::membersLooked(const Look& look)
{
    if (look.read)
        noteRead(lastRead_[Members], look.poll, look.startedMs);
    if (look.error) {
        pollFailed(Members, *look.error);
        return;
    }
    pollSucceeded(Members);
    if (look.poll.state == store::PollState::Unsettled && !look.unchanged) {
        lookAgainSoon(Members);
        return;
    }
    againInMs_[Members] = 0;
    if (look.unchanged || look.poll.state != store::PollState::Read)
        return;
    const QString text = store_.codec().decode(look.poll.bytes);
    if (membersKept_ && text == membersText_)
        return;
    membersText_ = text;
    membersKept_ = true;
    // Both the comparison and the entries come from one read, so they always agree.
    emit membersChanged(store::rooms::parseList(look.poll.bytes, store_.codec()).items, text);
}

} // namespace engine
