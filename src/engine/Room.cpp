#include "engine/Room.h"

#include "store/Paths.h"
#include "store/RoomFiles.h"
#include "store/Store.h"
#include "store/StoreError.h"
#include "store/Text.h"

namespace engine {

Room::Room(store::Store& store, QObject* parent) : QObject(parent), store_(store) {}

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
    store::rooms::addTranscriptLine(store_, seat_.server, seat_.room, store::rooms::joinedLine(seat_.nickname));
}

void Room::post(const QString& text)
{
    store::rooms::addTranscriptLine(store_, seat_.server, seat_.room,
                                    store::rooms::messageLine(seat_.nickname, store::text::asOneLine(text)));
}

void Room::clear()
{
    store::rooms::clearTranscript(store_, seat_.server, seat_.room);
}

void Room::sayLeft()
{
    store::rooms::addTranscriptLine(store_, seat_.server, seat_.room, store::rooms::leftLine(seat_.nickname));
}

void Room::removeMember(const QString& scratchFolder)
{
    store::rooms::removeMember(store_, seat_.server, seat_.room,
                               store::rooms::memberEntry(seat_.nickname, seat_.loginName), scratchFolder);
}

void Room::keepTranscript(const QByteArray& transcript)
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
        poll = store_.poll(transcript);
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
    const store::text::TranscriptChange change = store::text::compare(seen_, transcript);
    if (change.kind == store::text::TranscriptChange::Kind::Unchanged)
        return;
    keepTranscript(transcript);
    emit transcriptChanged(transcript, change);
}

void Room::pollMembers()
{
    store::Poll poll;
    try {
        const store::StorePath memberList = store::paths::memberList(seat_.server, seat_.room);
        if (!store_.fileExists(memberList))
            folderStillThere(memberList, store::paths::listsFolder(seat_.server));
        // A list that went missing is made again, empty; the next poll shows it.
        if (store::rooms::ensureMemberList(store_, seat_.server, seat_.room)) {
            pollSucceeded(Members);
            return;
        }
        poll = store_.poll(memberList);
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
