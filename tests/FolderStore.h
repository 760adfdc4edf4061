#pragma once

#include "store/Paths.h"
#include "store/RoomFiles.h"
#include "store/Store.h"

#include <QDir>
#include <QString>

// Folder stores for tests that need no more than the usual layout.
namespace folder_store {

// The Chat folders a store starts with, below `root`. False when one cannot be made.
inline bool makeChatFolders(const QString& root)
{
    for (const char* folder : {"Chat/Users", "Chat/Rooms/PW", "Chat/Lists"}) {
        if (!QDir(root).mkpath(QString::fromLatin1(folder)))
            return false;
    }
    return true;
}

// The Chat folders and room "Lobby", created by Ann, with an empty member list, written by `writer`
// on the folder `root`. False when something could not be made.
inline bool makeLobby(store::Store& writer, const QString& root)
{
    if (!makeChatFolders(root) || !store::rooms::createRoom(writer, root, "Lobby", "Ann", {}))
        return false;
    writer.write(store::paths::memberList(root, "Lobby"), store::rooms::emptyListBytes());
    return true;
}

} // namespace folder_store
