// parlo-watch: watches one folder of a share for FolderWatch and says what changes in it.
// libsmbclient is not thread-safe and its change notification blocks, so each watched folder gets
// a process of its own. The request comes on stdin (see WatchProtocol.h); the helper ends when
// stdin is closed, which also happens when the program that started it dies.
#include "engine/WatchProtocol.h"

#include <libsmbclient.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

using engine::WatchEvent;

// How often the notification wakes up with nothing to tell, to see whether stdin is closed. The
// first wake-up also says "ready": by then the server has the request and keeps every change.
constexpr unsigned tickMs = 200;

bool say(WatchEvent::Kind kind, const QString& text = {})
{
    const QByteArray line = WatchEvent{kind, text}.encode();
    return std::fwrite(line.constData(), 1, size_t(line.size()), stdout) == size_t(line.size()) &&
           std::fflush(stdout) == 0;
}

int fail(const QString& what, int error)
{
    say(WatchEvent::Kind::Failed, what + ": " + QString::fromLocal8Bit(std::strerror(error)));
    return 1;
}

bool inputClosed()
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0)
        return false;
    char byte;
    return read(STDIN_FILENO, &byte, 1) <= 0;
}

struct Watching {
    bool ready = false;
    bool ended = false;  // stdin closed or stdout gone: stop quietly
};

int onNotify(const smbc_notify_callback_action* actions, size_t count, void* data)
{
    auto& watching = *static_cast<Watching*>(data);
    if (!watching.ready) {
        watching.ready = true;
        if (!say(WatchEvent::Kind::Ready))
            watching.ended = true;
    }
    for (size_t i = 0; i < count && !watching.ended; ++i) {
        if (!say(WatchEvent::Kind::Changed, QString::fromUtf8(actions[i].filename ? actions[i].filename : "")))
            watching.ended = true;
    }
    if (count == 0 && inputClosed())
        watching.ended = true;
    return watching.ended ? 1 : 0;
}

// Said to a person who runs the helper by hand: it takes its request from a program, not from them.
int explainUse()
{
    std::fputs("parlo-watch is a helper of Parlo and parlo-cli, not a command to run by hand.\n"
               "They start it to learn at once when a folder of a network share changes: it reads\n"
               "which folder to watch, and the login for it, from its standard input, and tells of\n"
               "each change on its standard output, until its input closes.\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char**)
{
    if (argc > 1 || isatty(STDIN_FILENO))
        return explainUse();
    const std::optional<engine::WatchRequest> request = engine::WatchRequest::read(stdin);
    if (!request) {
        explainUse();
        return fail(QStringLiteral("the request cannot be read"), EINVAL);
    }

    SMBCCTX* context = store::SmbFileSystem::newContext(request->options, &request->login);
    if (!context)
        return fail(QStringLiteral("no connection can be made"), errno);
    const QByteArray url = request->folderUrl.toUtf8();
    SMBCFILE* folder = smbc_getFunctionOpendir(context)(context, url.constData());
    if (!folder)
        return fail(QStringLiteral("the folder cannot be opened"), errno);

    Watching watching;
    const uint32_t filter = SMBC_NOTIFY_CHANGE_FILE_NAME | SMBC_NOTIFY_CHANGE_DIR_NAME | SMBC_NOTIFY_CHANGE_SIZE |
                            SMBC_NOTIFY_CHANGE_LAST_WRITE;
    const int result = smbc_getFunctionNotify(context)(context, folder, false, filter, tickMs, onNotify, &watching);
    const int error = errno;
    if (watching.ended)
        return 0;
    return fail(QStringLiteral("the folder can no longer be watched"), result == 0 ? EIO : error);
}
