#pragma once

#include "engine/LastRead.h"
#include "store/FileSystem.h"
#include "store/TranscriptChange.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace store { class Store; class StoreError; struct Poll; struct RootReach; struct StorePath; }

namespace engine {

class FolderWatch;

// Who is in which room: the server path in force, the room's name, and the member as the room
// shows them.
struct Seat {
    QString server;
    QString room;
    QString nickname;
    QString loginName;
};

// What one client does in one room, without any screen: entering, posting, clearing and leaving,
// and the two polls that keep the transcript and the member list up to date. Steps the user asks
// for throw StoreError; polls never throw and tell what they found through signals.
class Room : public QObject {
    Q_OBJECT
public:
    // How often a client polls the room's files. While the
    // polls alone find changes, often. While change notification works they only stand in for a
    // missed event: each tick is then the whole read due at least every LastRead::fullReadEveryMs
    // (a poll reads a file only when its stamp changed, and at least that often), and an idle client
    // costs the share little.
    struct PollPeriods {
        int transcriptMs;
        int membersMs;
    };
    static PollPeriods pollPeriods(bool watching)
    {
        constexpr int everyRead = int(LastRead::fullReadEveryMs);
        return watching ? PollPeriods{everyRead, everyRead} : PollPeriods{1000, 5000};
    }

    explicit Room(store::Store& store, QObject* parent = nullptr);

    // Tests put a clock of their own in place.
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // Where the next steps and polls go; callers set it before each use, so a changed server path
    // or nickname takes effect at once.
    void setSeat(const Seat& seat) { seat_ = seat; }
    const Seat& seat() const { return seat_; }

    // --- Steps ---
    bool exists();
    // The whole transcript, read on entering; it becomes what later polls compare with.
    QByteArray enter();
    // Adds this member to the member list and says so in the transcript.
    void join();
    // `text` goes in as one line: a text pasted in several lines could otherwise pass for anybody's.
    void post(const QString& text);
    void clear();
    // Leaving is two steps, each tried even when the other fails: the left line, then removing this
    // member's entry through a scratch copy in `scratchFolder` (this user's private folder).
    void sayLeft();
    void removeMember(const QString& scratchFolder);
    // Both steps of leaving as one piece of work; `done` gets the failures, in order. With a store
    // that has a thread of its own, this returns at once and `done` comes later; a step queued
    // behind them (entering a room again) waits for them.  An empty `scratchFolder` leaves the
    // entry in place.
    void leave(const QString& scratchFolder, std::function<void(const QStringList& failures)> done);

    // --- What the polls compare with ---
    // The transcript as last read (the poll's own buffer, not a copy); empty while none is kept.
    const QByteArray& transcript() const { return transcript_; }
    bool hasTranscript() const { return transcriptKept_; }
    void keepTranscript(const QByteArray& transcript);
    void forgetTranscript();
    // The next member-list poll reports whatever it reads.
    void forgetMembers();

    // The lines of a new head (see TranscriptChange) that other clients wrote, oldest first, as
    // text. A line this client wrote is known by its bytes and left out once for each time it
    // was written.
    QStringList othersLines(const QByteArray& head);

    // --- Polls, one look each ---
    // With a store that has a thread of its own, a poll asks it and returns; what it found is told
    // when the answer comes back. One of each kind is under way at a time: asked for meanwhile, one
    // more runs once it is back, so a change noticed during a read is not left to the next tick.
    // Once a poll found the share lost, the polls leave it alone: each asks for one cheap look at
    // it instead (one at a time), and the polls go on once it answers.
    void pollTranscript();
    void pollMembers();
    // The last poll found the share lost, and no look since has found it back.
    bool shareLost() const { return shareLost_; }

    // --- Change notification ---
    // Watches the Rooms and Lists folders of the seat's server path, reached as `reach` says (see
    // FolderWatch: make it once the store has reached its share); a watch of the same server path
    // is kept. Changes are told by transcriptNoticed() and membersNoticed(); the polls stay needed,
    // for servers without notification and for missed events.
    void watchChanges(const store::RootReach& reach);
    void stopWatching();
    bool watchingChanges() const;
    // What the watch tells: `fileName` in `folder` (as FolderWatch names them) changed; an empty
    // name: something in the folder did.
    void changed(const QString& folder, const QString& fileName);

signals:
    // The transcript changed; `change` says whether only a new head came in front.
    void transcriptChanged(const QByteArray& transcript, const store::text::TranscriptChange& change);
    // The member list changed: its entries up to the terminator, and its whole text.
    void membersChanged(const QStringList& entries, const QString& text);
    // The transcript is gone while its folder is still there: the room was deleted. Told once: the
    // polls then do nothing, and looks still under way are not used, until the room is entered anew.
    void roomGone();
    // A poll failed. A failure is told once until the same poll succeeds again; a share that cannot
    // be reached (`shareLost`) fails both polls and is told once for both.
    void failed(const QString& message, bool shareLost);
    // The share a poll found lost answers again.
    void shareBack();
    // A poll that failed otherwise (see failed()) succeeded again.
    void recovered();
    // Change notification began or stopped working; the polls' periods change with it (pollPeriods).
    void watchingChanged(bool watching);
    // Something changed that the transcript's or the member list's poll should look at now.
    void transcriptNoticed();
    void membersNoticed();

private:
    enum Which { Transcript, Members };
    struct Reported {
        bool poll[2] = {false, false};
        bool share = false;
    };

    // What one poll found, wherever it ran.
    struct Look;
    // What the transcript's poll compares with: the kept beginning, and the whole kept text (shared,
    // not copied).
    struct Kept {
        store::text::Seen seen;
        QByteArray transcript;
    };
    // `noticed`: change notification told of a change since the last look.
    static Look lookAtTranscript(store::Store& store, const Clock& clock, const Seat& seat, const LastRead& last,
                                 bool noticed, const Kept& kept);
    static Look lookAtMembers(store::Store& store, const Clock& clock, const Seat& seat, const LastRead& last,
                              bool noticed);
    void poll(Which which);
    void transcriptLooked(const Look& look);
    void membersLooked(const Look& look);
    // True when the polls may look at the share; otherwise a look for the lost share is under way.
    bool shareAnswers();
    void pollFailed(Which which, const store::StoreError& error);
    void pollSucceeded(Which which);
    void readTranscript(const QByteArray& transcript);
    void keep(const QByteArray& transcript);
    void notice(Which which);
    void lookAgainSoon(Which which);
    void noteRead(LastRead& last, const store::Poll& poll, qint64 startedMs);
    void addLine(const QString& line);

    store::Store& store_;
    Seat seat_;
    QByteArray transcript_;
    store::text::Seen seen_;
    bool transcriptKept_ = false;
    QString membersText_;
    bool membersKept_ = false;
    Reported reported_;
    LastRead lastRead_[2];
    // Polls under way, and what they compare with: a poll that comes back after its room was left,
    // or after what it compares with was replaced, is not used.
    bool polling_[2] = {false, false};
    bool again_[2] = {false, false};
    bool noticed_[2] = {false, false};
    int againInMs_[2] = {0, 0};  // the last wait of lookAgainSoon(); 0: none since a settled look
    int generation_[2] = {0, 0};
    bool gone_ = false;  // roomGone() was told; reset by keepTranscript()
    bool shareLost_ = false;
    bool lookingForShare_ = false;
    Clock clock_;
    FolderWatch* watch_ = nullptr;
    QString watchedServer_;
    // Lines this client put in the transcript and has not seen come back yet, as their bytes.
    QList<QByteArray> ownLines_;
};

} // namespace engine
