/*
 * Reads and writes a room's shared files through Store: the room list, each room's transcript, its
 * password file and its member list. Builds and parses the fixed line texts for messages, joins,
 * leaves, creation, clearing and member entries. Room and member lists end at a terminator line;
 * parseList stops there and reports whether it saw it. New entries go in front through putInFront.
 * removeMember rewrites the member list by way of a copy in a local scratch folder.
 */
#include "store/RoomFiles.h"

#include "store/Keys.h"
#include "store/LocalFileSystem.h"
#include "store/Store.h"
#include "store/StoreError.h"
#include "store/Text.h"

#include <utility>

namespace store::rooms {

namespace {

const QByteArray terminatorBytes = QByteArrayLiteral("End of List");

// The copy is only ever a copy: failing to delete it must not turn a done removal into an error.
void discardCopy(LocalFileSystem& scratch, const QString& name)
{
    // Any StoreError is swallowed, including one from the existence check.
    try {
        if (scratch.fileExists(name))
            scratch.deleteFile(name);
    } catch (const StoreError&) {
    }
}

bool hasTerminatorLine(const QByteArray& bytes)
{
    return text::lines(bytes).contains(terminatorBytes);
}

} // namespace

QString messageLine(const QString& nickname, const QString& message)
{
    return nickname + QStringLiteral(" -- ") + message;
}

QString joinedLine(const QString& nickname)
{
    return QStringLiteral(" -- ") + nickname + QStringLiteral(" has joined this room. --");
}

QString leftLine(const QString& nickname)
{
    return QStringLiteral(" -- ") + nickname + QStringLiteral(" has left this room. --");
}

QString createdLine(const QString& nickname)
{
    return QStringLiteral(" -- Chatroom created by ") + nickname + QStringLiteral(" --");
}

QString clearedLine()
{
    return QStringLiteral(" -- An Administrator has cleared the contents of this room. --");
}

bool isJoinedOrLeftLine(const QString& line)
{
    return line.startsWith(QStringLiteral(" -- ")) &&
           (line.endsWith(QStringLiteral(" has joined this room. --")) ||
            line.endsWith(QStringLiteral(" has left this room. --")));
}

QString memberEntry(const QString& nickname, const QString& loginName)
{
    return nickname + QStringLiteral(" (") + loginName + QStringLiteral(")");
}

TranscriptLine parseTranscriptLine(const QString& line)
{
    using Kind = TranscriptLine::Kind;
    if (line == clearedLine())
        return {Kind::Cleared, {}, {}};
    // Each kind's own line, made with a mark no nickname holds, gives the text around the nickname.
    const QString mark(QChar(0));
    for (const auto& [kind, format] : {std::pair{Kind::Joined, joinedLine(mark)}, std::pair{Kind::Left, leftLine(mark)},
                                        std::pair{Kind::Created, createdLine(mark)}}) {
        const QString before = format.section(mark, 0, 0);
        const QString after = format.section(mark, 1);
        // The strict size test requires a nickname of at least one character between the fixed
        // texts.
        if (line.size() > before.size() + after.size() && line.startsWith(before) && line.endsWith(after))
            return {kind, line.mid(before.size(), line.size() - before.size() - after.size()), {}};
    }
    // The separator is " -- ", taken from a message line with empty parts. The first occurrence
    // splits, so "Ann -- a -- b" gives nickname "Ann" and message "a -- b".
    const QString separator = messageLine({}, {});
    const qsizetype at = line.indexOf(separator);
    // No separator, or one at the very start, gives the whole line as a message with no nickname.
    if (at <= 0)
        return {Kind::Message, {}, line};
    return {Kind::Message, line.left(at), line.mid(at + separator.size())};
}

MemberEntry parseMemberEntry(const QString& entry)
{
    // The last " (" splits, so "Bo (x) (bo1)" gives nickname "Bo (x)" and login "bo1"; the length
    // drops the " (" and the closing ")".
    const qsizetype open = entry.lastIndexOf(QStringLiteral(" ("));
    // Without that shape the whole entry is the nickname and the login is empty.
    if (open <= 0 || !entry.endsWith(')'))
        return {entry, {}};
    return {entry.left(open), entry.mid(open + 2, entry.size() - open - 3)};
}

ListContent parseList(const QByteArray& bytes, const text::Codec& codec)
{
    ListContent content;
    for (const QByteArray& line : text::lines(bytes)) {
        // Lines after the terminator are ignored; a list without one comes back with terminated
        // false.
        if (line == terminatorBytes) {
            content.terminated = true;
            break;
        }
        content.items.append(codec.decodeLine(line));
    }
    return content;
}

// An empty list is the terminator alone, with no line end after it.
QByteArray emptyListBytes()
{
    return terminatorBytes;
}

// Nonempty box text gets a line end, then the terminator unless a line already equals it: "a"
// becomes "a", line end, "End of List"; empty text gives the terminator alone.
QByteArray savedListBytes(const QByteArray& boxBytes)
{
    QByteArray bytes = boxBytes;
    if (!bytes.isEmpty())
        bytes += text::lineEnd;
    if (!hasTerminatorLine(bytes))
        bytes += terminatorBytes;
    return bytes;
}

// Only the first line is read back (readPasswordLine), so the two line ends carry no value.
QByteArray createdPasswordBytes(const QString& password, const text::Codec& codec)
{
    return codec.encodeLine(password) + text::lineEnd + text::lineEnd;
}

QByteArray savedPasswordBytes(const QByteArray& passwordLine)
{
    return passwordLine;
}

bool ensureRoomList(Store& store, const QString& server)
{
    const StorePath path = paths::roomList(server);
    // True only when the file was missing and writeNew returned true; an existing list is not
    // touched.
    return !store.fileExists(path) && store.writeNew(path, emptyListBytes());
}

ListContent readRoomList(Store& store, const QString& server)
{
    return parseList(store.read(paths::roomList(server)), store.codec());
}

void addToRoomList(Store& store, const QString& server, const QString& roomName)
{
    const StorePath path = paths::roomList(server);
    // The room list path is fixed, so the room name is checked here, before it is written as a
    // line.
    checkKey(roomName, KeyKind::RoomName);
    store.putInFront(path, roomName);
}

bool roomExists(Store& store, const QString& server, const QString& roomName)
{
    return store.fileExists(paths::roomTranscript(server, roomName));
}

bool createRoom(Store& store, const QString& server, const QString& roomName, const QString& nickname,
                const QString& password)
{
    const StorePath passwordFile = paths::roomPassword(server, roomName);
    // Given a password it writes the file; with none it deletes an existing password file.
    // Store::writeNew decides when this runs.
    auto setPassword = [&] {
        if (!password.isEmpty())
            store.write(passwordFile, createdPasswordBytes(password, store.codec()));
        else if (store.fileExists(passwordFile))
            store.deleteFile(passwordFile);
    };
    return store.writeNew(paths::roomTranscript(server, roomName), store.codec().encodeLine(createdLine(nickname)),
                          setPassword);
}

void addTranscriptLine(Store& store, const QString& server, const QString& roomName, const QString& line)
{
    store.putInFront(paths::roomTranscript(server, roomName), line);
}

void clearTranscript(Store& store, const QString& server, const QString& roomName)
{
    // Clearing replaces the whole transcript with the single cleared line.
    store.write(paths::roomTranscript(server, roomName), store.codec().encodeLine(clearedLine()));
}

bool hasPassword(Store& store, const QString& server, const QString& roomName)
{
    return store.fileExists(paths::roomPassword(server, roomName));
}

std::optional<QString> readPassword(Store& store, const QString& server, const QString& roomName)
{
    const std::optional<QByteArray> line = readPasswordLine(store, server, roomName);
    if (!line)
        return std::nullopt;
    return store.codec().decodeLine(*line);
}

std::optional<QByteArray> readPasswordLine(Store& store, const QString& server, const QString& roomName)
{
    const StorePath path = paths::roomPassword(server, roomName);
    // A missing file gives nothing, which differs from a file whose first line is empty.
    if (!store.fileExists(path))
        return std::nullopt;
    return text::firstLine(store.read(path));
}

bool ensureMemberList(Store& store, const QString& server, const QString& roomName)
{
    const StorePath path = paths::memberList(server, roomName);
    return !store.fileExists(path) && store.writeNew(path, emptyListBytes());
}

ListContent readMembers(Store& store, const QString& server, const QString& roomName)
{
    return parseList(store.read(paths::memberList(server, roomName)), store.codec());
}

void addMember(Store& store, const QString& server, const QString& roomName, const QString& entry)
{
    store.putInFront(paths::memberList(server, roomName), entry);
}

void removeMember(Store& store, const QString& server, const QString& roomName, const QString& entry,
                  const QString& scratchFolder)
{
    const StorePath path = paths::memberList(server, roomName);
    // Replacement is left at its default, Rename.
    LocalFileSystem scratch(scratchFolder);
    const QString copyName = roomName + QStringLiteral(".txt");

    auto withoutEntry = [&](const QByteArray& old) {
        QByteArray copy;
        bool terminated = false;
        // Lines are compared after decoding; every line equal to the entry is dropped, the
        // terminator is kept and anything after it is cut. A missing terminator is added.
        for (const QByteArray& line : text::lines(old)) {
            if (line == terminatorBytes || store.codec().decodeLine(line) != entry)
                copy += line + text::lineEnd;
            if (line == terminatorBytes) {
                terminated = true;
                break;
            }
        }
        if (!terminated)
            copy += terminatorBytes + text::lineEnd;
        // The bytes handed back to rewrite are those read back from the scratch copy.
        scratch.replace(copyName, copy);
        return scratch.readAll(copyName);
    };

    // The copy is discarded on both failure and success; the failure is rethrown.
    try {
        store.rewrite(path, withoutEntry);
    } catch (const StoreError&) {
        discardCopy(scratch, copyName);
        throw;
    }
    discardCopy(scratch, copyName);
}

} // namespace store::rooms
