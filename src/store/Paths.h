#pragma once

#include <QString>

namespace store {

// One shared file or folder: the server path in force when the path was composed, and the rest
// below the store root, each piece with its leading backslash ("\Chat\Rooms\Lobby.txt").
struct StorePath {
    QString serverPath;
    QString relative;
    // The file may hold nothing (a transcript an administrator emptied). Every other file is always
    // written with content, so found empty it is being written or damaged.
    bool mayBeEmpty = false;

    // The whole path as the platform of old spelled it: "\\" + server path + the rest.
    QString text() const { return QStringLiteral("\\\\") + serverPath + relative; }
};

// The only place that composes shared paths. Each object has one spelling here; every other
// letter-case form of it reaches the same file because lookups ignore case. Keys are checked
// (see Keys.h) and a refused key throws StoreError before anything is touched.
namespace paths {

StorePath chatFolder(const QString& server);
StorePath usersFolder(const QString& server);
StorePath roomsFolder(const QString& server);
StorePath passwordFolder(const QString& server);
StorePath listsFolder(const QString& server);

StorePath globalSettings(const QString& server);
StorePath roomList(const QString& server);

StorePath userRecord(const QString& server, const QString& loginName);
// A user record by a name listed in the Users folder, ".txt" included.
StorePath userRecordFile(const QString& server, const QString& fileName);
StorePath roomTranscript(const QString& server, const QString& roomName);
// A transcript by a name listed in the Rooms folder, ".txt" included.
StorePath roomTranscriptFile(const QString& server, const QString& fileName);
StorePath roomPassword(const QString& server, const QString& roomName);
StorePath memberList(const QString& server, const QString& roomName);

} // namespace paths
} // namespace store
