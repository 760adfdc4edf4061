/*
 * Builds every shared store path as a StorePath of the server plus a backslash-separated path
 * under "\Chat\". Folders and fixed files are composed directly. Per-key files first pass their
 * key to checkKey with the kind that key must be, so a refused key stops before any path exists.
 * Files named from a folder listing check only the part before the extension. Transcripts alone
 * are marked as allowed to be empty.
 */
#include "store/Paths.h"

#include "store/Keys.h"

namespace store::paths {

namespace {

// Each folder ends with a backslash so a name appends directly: users is "\Chat\Users\", and login
// "ann" gives "\Chat\Users\ann" plus keyExtension.
const QString chat = QStringLiteral("\\Chat\\");
const QString users = chat + QStringLiteral("Users\\");
const QString rooms = chat + QStringLiteral("Rooms\\");
const QString passwords = rooms + QStringLiteral("PW\\");
const QString lists = chat + QStringLiteral("Lists\\");

StorePath keyed(const QString& server, const QString& folder, const QString& key, KeyKind kind)
{
    checkKey(key, kind);
    return {server, folder + key + keyExtension};
}

// A listed file stands for the key its name holds before the extension.
StorePath listed(const QString& server, const QString& folder, const QString& fileName, KeyKind kind)
{
    // The extension is matched ignoring case, so "Lobby.TXT" checks "Lobby"; a name without it is
    // checked whole. The path keeps the name exactly as listed.
    checkKey(fileName.endsWith(keyExtension, Qt::CaseInsensitive) ? fileName.chopped(keyExtension.size()) : fileName,
             kind);
    return {server, folder + fileName};
}

} // namespace

StorePath chatFolder(const QString& server) { return {server, chat}; }
StorePath usersFolder(const QString& server) { return {server, users}; }
StorePath roomsFolder(const QString& server) { return {server, rooms}; }
StorePath passwordFolder(const QString& server) { return {server, passwords}; }
StorePath listsFolder(const QString& server) { return {server, lists}; }

StorePath globalSettings(const QString& server) { return {server, chat + QStringLiteral("Global.txt")}; }
StorePath roomList(const QString& server) { return {server, chat + QStringLiteral("Rooms.txt")}; }

StorePath userRecord(const QString& server, const QString& loginName)
{
    return keyed(server, users, loginName, KeyKind::LoginName);
}

StorePath userRecordFile(const QString& server, const QString& fileName)
{
    return listed(server, users, fileName, KeyKind::UserName);
}

StorePath roomTranscript(const QString& server, const QString& roomName)
{
    StorePath path = keyed(server, rooms, roomName, KeyKind::RoomName);
    // An administrator may empty a transcript, so an empty one here is not a half-written file.
    path.mayBeEmpty = true;
    return path;
}

StorePath roomTranscriptFile(const QString& server, const QString& fileName)
{
    StorePath path = listed(server, rooms, fileName, KeyKind::RoomName);
    path.mayBeEmpty = true;
    return path;
}

StorePath roomPassword(const QString& server, const QString& roomName)
{
    return keyed(server, passwords, roomName, KeyKind::RoomName);
}

StorePath memberList(const QString& server, const QString& roomName)
{
    return keyed(server, lists, roomName, KeyKind::RoomName);
}

} // namespace store::paths
