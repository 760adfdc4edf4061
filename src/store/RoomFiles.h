#pragma once

#include "store/Paths.h"
#include "store/Text.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace store {

class Store;

// The files of a room and the room list: every byte clients on different machines agree on.
namespace rooms {

// Closes the room list file and every member list; readers stop at the first line equal to it.
inline const QString listTerminator = QStringLiteral("End of List");

// The five kinds of transcript line.
QString messageLine(const QString& nickname, const QString& message);
QString joinedLine(const QString& nickname);
QString leftLine(const QString& nickname);
QString createdLine(const QString& nickname);
QString clearedLine();
// A joined or left line, as the five above write them: the lines a busy room is full of.
bool isJoinedOrLeftLine(const QString& line);

// "Ann (jsmith)".
QString memberEntry(const QString& nickname, const QString& loginName);

// A transcript line read back: which of the five kinds it is, and its pieces. A line of no known
// kind (written by hand, or by another program) is a message with no nickname.
struct TranscriptLine {
    enum class Kind { Message, Joined, Left, Created, Cleared };
    Kind kind = Kind::Message;
    QString nickname;
    QString text;  // a message's text; empty for the other kinds
};
TranscriptLine parseTranscriptLine(const QString& line);

// A member entry read back: nickname and login name; an entry of another form is all nickname.
struct MemberEntry {
    QString nickname;
    QString loginName;
};
MemberEntry parseMemberEntry(const QString& entry);

// The lines of a list up to its terminator. `terminated` is false when the file ended first.
struct ListContent {
    QStringList items;
    bool terminated = false;
};
ListContent parseList(const QByteArray& bytes, const text::Codec& codec);

// "End of List" with no line end: the room list or member list of a new store or room.
QByteArray emptyListBytes();
// A list as an administrator saves it from a box: the bytes of the box's lines and CR LF when there
// are any, then "End of List" with no line end unless one of the lines is exactly the terminator.
QByteArray savedListBytes(const QByteArray& boxBytes);

// The room password file as room creation writes it (password, CR LF, CR LF) and as an
// administrator saves it (the password line alone).
QByteArray createdPasswordBytes(const QString& password, const text::Codec& codec);
QByteArray savedPasswordBytes(const QByteArray& passwordLine);

// --- The room list file ---
// Creates it as an empty list when missing; true when it did.
bool ensureRoomList(Store& store, const QString& server);
ListContent readRoomList(Store& store, const QString& server);
void addToRoomList(Store& store, const QString& server, const QString& roomName);

// --- A room's transcript ---
bool roomExists(Store& store, const QString& server, const QString& roomName);
// Creates a room: the transcript holding the created line, no line end, and the password file as
// `password` asks: written for a password; for none, a password file left from an earlier room of
// that name is removed. One locked step, the password file first, so the room is never seen with a
// password other than its own. False, writing nothing, when the room exists already.
bool createRoom(Store& store, const QString& server, const QString& roomName, const QString& nickname,
                const QString& password);
void addTranscriptLine(Store& store, const QString& server, const QString& roomName, const QString& line);
void clearTranscript(Store& store, const QString& server, const QString& roomName);

// --- A room's password file ---
bool hasPassword(Store& store, const QString& server, const QString& roomName);
// The first line, as text to compare with a typed password; nothing when the room has no password
// file.
std::optional<QString> readPassword(Store& store, const QString& server, const QString& roomName);
// The first line's bytes, for an administrator to edit.
std::optional<QByteArray> readPasswordLine(Store& store, const QString& server, const QString& roomName);

// --- A room's member list ---
// Creates it as an empty list when missing; true when it did.
bool ensureMemberList(Store& store, const QString& server, const QString& roomName);
ListContent readMembers(Store& store, const QString& server, const QString& roomName);
void addMember(Store& store, const QString& server, const QString& roomName, const QString& entry);
// Removes every line that reads as `entry`, through a scratch copy in `scratchFolder` (this user's
// private folder) that is gone again afterwards. The list is written back up to its terminator,
// each line with CR LF; a list that had lost its terminator gets one again.
void removeMember(Store& store, const QString& server, const QString& roomName, const QString& entry,
                  const QString& scratchFolder);

} // namespace rooms
} // namespace store
