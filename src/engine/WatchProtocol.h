#pragma once

#include "store/SmbFileSystem.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <optional>

namespace engine {

// What FolderWatch and its helper program (parlo-watch) say to each other: one line each, every
// value percent-encoded, so no name or password can break a line. The login goes over the
// helper's stdin, never on its command line or in its environment, where others could read it.
//
// To the helper (stdin), after which the pipe stays open; the helper ends when it is closed:
//   folder <smb url>   port <n>   timeout <ms>   [user <name>   domain <name>   password <text>
//   [ticket yes]]      end         (ticket: the user's Kerberos ticket instead of the password)
// From the helper (stdout):
//   ready              the folder is watched from now on
//   changed <name>     something in the folder changed: the name of the file
//   failed <reason>    the helper ends: it could not log in, open the folder or go on watching it
struct WatchRequest {
    QString folderUrl;
    store::SmbFileSystem::Options options;
    std::optional<store::SmbCredentials> login;

    QByteArray encode() const;
    // Reads lines up to "end"; nothing when they are not a whole request.
    static std::optional<WatchRequest> read(std::FILE* input);
};

struct WatchEvent {
    enum class Kind { Ready, Changed, Failed };
    Kind kind = Kind::Ready;
    QString text;

    QByteArray encode() const;
    // One line, without or with its line break; nothing when it is not an event.
    static std::optional<WatchEvent> decode(QByteArray line);
};

} // namespace engine
