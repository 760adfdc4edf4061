/*
 * Gathers the helpers the benchmarks share. It starts and stops a Samba fixture through a bash
 * script, waits on the Qt event loop, and runs a threaded loopback TCP proxy that parses NetBIOS
 * frames and SMB2 headers to count traffic. It also reads processor time and process trees from
 * /proc, computes nearest-rank percentiles and prints Markdown tables. The proxy thread adds to
 * atomic counters, and wire() copies them from any thread. Wire's minus and plus let callers turn
 * two snapshots into the traffic of one run. Samba's constructor runs the script's start action
 * before it reads the port file the script leaves in the folder.
 */
#include "BenchSupport.h"

#include "store/Paths.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <map>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {

// --- Samba ---

Samba::Samba(const QStringList& settings) : settings_(settings)
{
    // If the temporary folder could not be made or the start action fails, port_ stays 0, so
    // running() reports false.
    if (!folder_.isValid() || !run(QStringLiteral("start")))
        return;
    // An unreadable or non-numeric port file also leaves port_ at 0, since toUInt yields 0 then.
    QFile portFile(folder_.filePath(QStringLiteral("port")));
    if (portFile.open(QIODevice::ReadOnly))
        port_ = quint16(portFile.readAll().trimmed().toUInt());
}

Samba::~Samba()
{
    // The stop action runs even when start failed, and its result is ignored.
    run(QStringLiteral("stop"));
}

// Blocks for up to 60 seconds and is true only when the script exits normally with code 0. The
// script's error output goes to this process's; its standard output is not read.
bool Samba::run(const QString& action) const
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // All extra settings travel as one environment variable, one setting per line.
    environment.insert(QStringLiteral("PARLO_SAMBA_SETTINGS"), settings_.join(QLatin1Char('\n')));
    script.setProcessEnvironment(environment);
    // The script gets the action and the temporary folder as its arguments.
    script.start(QStringLiteral("bash"), {QStringLiteral(PARLO_SAMBA_SCRIPT), action, folder_.path()});
    return script.waitForFinished(60000) && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
}

QList<qint64> Samba::processIds() const
{
    // Empty when the pid file cannot be opened. Otherwise the server comes first, then its
    // descendants.
    QFile pidFile(folder_.filePath(QStringLiteral("smbd.pid")));
    if (!pidFile.open(QIODevice::ReadOnly))
        return {};
    const qint64 server = pidFile.readAll().trimmed().toLongLong();
    return QList<qint64>{server} + descendantsOf(server);
}

void runEventsFor(qint64 ms)
{
    // The predicate is never true, so this always waits until the deadline.
    runEventsUntil([] { return false; }, ms);
}

bool runEventsUntil(const std::function<bool()>& done, qint64 ms)
{
    const QDeadlineTimer deadline(ms);
    // Ends the wait for events at the deadline; started anew each time, as a timer may fire early.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    // WaitForMoreEvents would block indefinitely without the wake timer. Its timeout is an event
    // of its own, so processEvents returns by the deadline. The interval is clamped to at least 1
    // ms.
    while (!done() && !deadline.hasExpired()) {
        wake.start(int(std::max<qint64>(1, deadline.remainingTime())));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    // Checked once more, so the result also reflects a condition that became true just as the
    // deadline passed.
    return done();
}

void useWatchHelper(const char* builtPath)
{
    // Set only when unset or empty, so a helper the caller names in the environment wins.
    if (qEnvironmentVariableIsEmpty("PARLO_WATCH_HELPER"))
        qputenv("PARLO_WATCH_HELPER", builtPath);
}

void makeChatFolders(store::Store& store, const QString& server)
{
    // Each folder is checked on its own; existing ones are left alone.
    for (const store::StorePath& folder :
         {store::paths::chatFolder(server), store::paths::roomsFolder(server), store::paths::listsFolder(server)})
        if (!store.folderExists(folder))
            store.createFolder(folder);
}

// Appends numbered lines until at least `size` bytes, cuts to size − 2 and adds CR LF. For size
// 1024 that gives 1022 + 2 = 1024 bytes, and the last line may be cut mid-line. Sizes 0 and 1 give
// 2 bytes.
QByteArray transcriptOf(qsizetype size)
{
    QByteArray bytes;
    bytes.reserve(size + 64);
    for (int line = 0; bytes.size() < size; ++line)
        bytes += "Ann -- a line of chat number " + QByteArray::number(line) + "\r\n";
    bytes.truncate(std::max<qsizetype>(size - 2, 0));
    return bytes + "\r\n";
}

Wire Wire::operator-(const Wire& earlier) const
{
    // Positional initialisation must follow the field order declared in Wire. commandsUp starts
    // empty and is filled below.
    Wire difference{framesUp - earlier.framesUp,         framesDown - earlier.framesDown,
                    messagesUp - earlier.messagesUp,     messagesDown - earlier.messagesDown,
                    bytesUp - earlier.bytesUp,           bytesDown - earlier.bytesDown,
                    contentDown - earlier.contentDown,   {}};
    for (int i = 0; i < commandCount; ++i)
        difference.commandsUp[i] = commandsUp[i] - earlier.commandsUp[i];
    return difference;
}

Wire Wire::operator+(const Wire& more) const
{
    Wire sum{framesUp + more.framesUp,         framesDown + more.framesDown,   messagesUp + more.messagesUp,
             messagesDown + more.messagesDown, bytesUp + more.bytesUp,         bytesDown + more.bytesDown,
             contentDown + more.contentDown,   {}};
    for (int i = 0; i < commandCount; ++i)
        sum.commandsUp[i] = commandsUp[i] + more.commandsUp[i];
    return sum;
}

// Lists only nonzero command counts, each divided by `runs` and shown with 3 significant digits.
// For example, 10 CREATE over 4 runs gives "CREATE 2.5". The names are indexed by SMB2 command
// code.
QString Wire::commandsPer(int runs) const
{
    static const char* const names[commandCount] = {
        "NEGOTIATE", "SESSION_SETUP", "LOGOFF", "TREE_CONNECT", "TREE_DISCONNECT", "CREATE", "CLOSE",
        "FLUSH", "READ", "WRITE", "LOCK", "IOCTL", "CANCEL", "ECHO", "QUERY_DIRECTORY", "CHANGE_NOTIFY",
        "QUERY_INFO", "SET_INFO", "OPLOCK_BREAK"};
    QStringList parts;
    for (int i = 0; i < commandCount; ++i)
        if (commandsUp[i])
            parts.append(QStringLiteral("%1 %2").arg(QLatin1String(names[i])).arg(double(commandsUp[i]) / runs, 0, 'g', 3));
    return parts.join(QStringLiteral(", "));
}

// --- CountingProxy ---

namespace {

quint32 littleEndian32(const char* at)
{
    // Assembles the value byte by byte, so the result is the same on any host byte order; the
    // caller must have 4 bytes available.
    const auto* bytes = reinterpret_cast<const unsigned char*>(at);
    return quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24;
}

void setNonBlocking(int socket)
{
    // Adds O_NONBLOCK to the existing flags, and turns off Nagle so small SMB messages are not
    // held back.
    fcntl(socket, F_SETFL, fcntl(socket, F_GETFL) | O_NONBLOCK);
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// 4 MiB of unsent bytes per direction; past it, the sending side is no longer polled for input.
constexpr qsizetype pendingLimit = 4 << 20;

} // namespace

// One way of one connection: bytes still to be sent on, and the start of a frame not yet whole.
struct CountingProxy::Direction {
    // up is true for client-to-server. pending holds received bytes not yet forwarded, and partial
    // holds received bytes not yet parsed into frames.
    bool up = true;
    QByteArray pending;
    QByteArray partial;

    // Counts the whole frames among the bytes received so far.
    void count(Counters& counters)
    {
        // A frame is a 4-byte header whose last three bytes give the body length big-endian.
        // Example: 10 bytes with length 4 count one 8-byte frame and keep 2 bytes. Consumed bytes
        // are removed once, after the loop.
        qsizetype at = 0;
        while (partial.size() - at >= 4) {
            const auto* header = reinterpret_cast<const unsigned char*>(partial.constData() + at);
            const qsizetype length = qsizetype(header[1]) << 16 | qsizetype(header[2]) << 8 | header[3];
            if (partial.size() - at < 4 + length)
                break;
            countFrame(counters, partial.constData() + at + 4, length);
            at += 4 + length;
        }
        partial.remove(0, at);
    }

    // Walks the 64-byte SMB2 headers of one frame. The status is at offset 8, the command at 12,
    // the response flag in bit 0 of byte 16, and the offset of the next message at 20, relative to
    // the current one.
    void countFrame(Counters& counters, const char* frame, qsizetype length)
    {
        (up ? counters.framesUp : counters.framesDown)++;
        qint64 messages = 0;
        qsizetype offset = 0;
        // A header is read only when all 64 bytes lie inside the frame; a shorter frame still
        // counts as one message below.
        while (offset + 64 <= length) {
            ++messages;
            const char* message = frame + offset;
            if (QByteArray::fromRawData(message, 4) != QByteArray("\xfeSMB", 4))
                break;  // encrypted or not SMB2: one message
            const quint16 command = quint16(quint8(message[12]) | quint8(message[13]) << 8);
            const quint32 status = littleEndian32(message + 8);
            const bool response = quint8(message[16]) & 1;
            if (up && command < commandCount)
                counters.commandsUp[command]++;
            // For a successful READ (code 8) answer, the data length is at byte 4 of the body,
            // after the header. It is only read when those 8 body bytes are inside the frame.
            if (response && command == 0x0008 && status == 0 && offset + 64 + 8 <= length)
                counters.contentDown += littleEndian32(message + 64 + 4);
            const quint32 next = littleEndian32(message + 20);
            if (next == 0)
                break;
            offset += next;
        }
        (up ? counters.messagesUp : counters.messagesDown) += std::max<qint64>(messages, 1);
    }
};

struct CountingProxy::Connection {
    // Both sockets belong to the connection and are closed when it is dropped. closed marks it for
    // removal after the current poll pass.
    int client = -1;
    int server = -1;
    Direction up{true, {}, {}};
    Direction down{false, {}, {}};
    bool closed = false;
};

// Binds loopback port 0 so the kernel picks a free port, read back with getsockname. On any
// failure it reports through perror and returns with port_ 0 and no thread.
CountingProxy::CountingProxy(quint16 serverPort) : serverPort_(serverPort)
{
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 256) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0 || pipe2(wake_, O_CLOEXEC) != 0) {
        std::perror("proxy");
        return;
    }
    port_ = ntohs(address.sin_port);
    // The thread starts last, once the listener, the wake pipe and port_ are ready.
    thread_ = std::thread([this] { run(); });
}

CountingProxy::~CountingProxy()
{
    if (thread_.joinable()) {
        const char stop = 's';
        (void)!write(wake_[1], &stop, 1);
        thread_.join();
    }
    for (int fd : {listener_, wake_[0], wake_[1]})
        if (fd >= 0)
            close(fd);
}

Wire CountingProxy::wire() const
{
    // Each counter is loaded on its own. While traffic flows, the fields may come from slightly
    // different moments.
    Wire now{counters_.framesUp.load(),  counters_.framesDown.load(), counters_.messagesUp.load(),
             counters_.messagesDown.load(), counters_.bytesUp.load(),  counters_.bytesDown.load(),
             counters_.contentDown.load(), {}};
    for (int i = 0; i < commandCount; ++i)
        now.commandsUp[i] = counters_.commandsUp[i].load();
    return now;
}

// The poll set is rebuilt each pass: index 0 is the wake pipe, 1 the listener, then two entries
// per connection, matched by owners from index 2.
void CountingProxy::run()
{
    // The kernel thread id, as /proc/self/task lists it.
    threadId_ = gettid();
    std::vector<std::unique_ptr<Connection>> connections;
    std::vector<pollfd> fds;
    std::vector<std::pair<Connection*, bool>> owners;  // per fd past the first two: its connection, client side?
    char buffer[1 << 16];

    // Sends what is pending for `to`; false when the peer is gone.
    const auto flush = [](int to, QByteArray& pending) {
        while (!pending.isEmpty()) {
            const ssize_t sent = send(to, pending.constData(), size_t(pending.size()), MSG_NOSIGNAL);
            if (sent < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK;
            pending.remove(0, sent);
        }
        return true;
    };

    for (;;) {
        fds.assign({{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}});
        owners.clear();
        for (const auto& connection : connections) {
            Connection& c = *connection;
            // A side is read only while what it sent can still be taken by the other side.
            const short clientEvents = short((c.up.pending.size() < pendingLimit ? POLLIN : 0) |
                                             (c.down.pending.isEmpty() ? 0 : POLLOUT));
            const short serverEvents = short((c.down.pending.size() < pendingLimit ? POLLIN : 0) |
                                             (c.up.pending.isEmpty() ? 0 : POLLOUT));
            fds.push_back({c.client, clientEvents, 0});
            owners.push_back({&c, true});
            fds.push_back({c.server, serverEvents, 0});
            owners.push_back({&c, false});
        }
        // Waits without a timeout; an interrupted wait is retried.
        if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Any event on the wake pipe ends the thread.
        if (fds[0].revents)
            return;
        if (fds[1].revents & POLLIN) {
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in address{};
                address.sin_family = AF_INET;
                address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                address.sin_port = htons(serverPort_);
                // The connect to the server blocks, since the socket is made non-blocking only
                // afterwards. If it fails, both sockets are closed and the client is dropped.
                if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                    setNonBlocking(client);
                    setNonBlocking(server);
                    auto connection = std::make_unique<Connection>();
                    connection->client = client;
                    connection->server = server;
                    connections.push_back(std::move(connection));
                } else {
                    close(client);
                    close(server);
                }
            }
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            auto [c, clientSide] = owners[i - 2];
            // Skips the second side of a connection already marked closed earlier in this pass.
            if (c->closed)
                continue;
            Direction& incoming = clientSide ? c->up : c->down;
            Direction& outgoing = clientSide ? c->down : c->up;
            const int self = clientSide ? c->client : c->server;
            const int other = clientSide ? c->server : c->client;
            if (fds[i].revents & POLLOUT && !flush(self, outgoing.pending))
                c->closed = true;
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                // One receive per event, of up to 64 KiB.
                const ssize_t got = recv(self, buffer, sizeof buffer, 0);
                // End of stream, or an error other than EAGAIN or EINTR, closes the whole
                // connection, and any bytes still pending either way are dropped.
                if (got <= 0 && !(got < 0 && (errno == EAGAIN || errno == EINTR))) {
                    c->closed = true;
                    continue;
                }
                if (got > 0) {
                    (incoming.up ? counters_.bytesUp : counters_.bytesDown) += got;
                    // Counting and forwarding keep separate copies, because partial shrinks as
                    // frames are parsed and pending as bytes are sent.
                    incoming.partial.append(buffer, got);
                    incoming.count(counters_);
                    incoming.pending.append(buffer, got);
                    // Sent at once where possible; what is left goes out on a later POLLOUT.
                    if (!flush(other, incoming.pending))
                        c->closed = true;
                }
            }
        }
        // Connections are removed only after the pass, so the pointers in owners stay valid while
        // events are handled.
        for (auto it = connections.begin(); it != connections.end();) {
            if ((*it)->closed) {
                close((*it)->client);
                close((*it)->server);
                it = connections.erase(it);
            } else {
                ++it;
            }
        }
    }
}

// --- Processor time ---

namespace {

// utime + stime of a /proc stat file, in clock ticks; 0 when it cannot be read.
qint64 statTicks(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = file.readAll();
    // The name in parentheses may hold blanks: the fields after it are counted from its end.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // Counted from the state field that follows the name, indexes 11 and 12 are the stat file's
    // 14th and 15th fields, utime and stime.
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

qint64 ticksToMs(qint64 ticks)
{
    // Integer division truncates. For example, 250 ticks at 100 per second give 2500 ms.
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

} // namespace

qint64 cpuMs(const QList<qint64>& processIds)
{
    // Ticks are summed before the conversion, so rounding happens once. A process whose stat
    // cannot be read, such as one that has exited, adds 0.
    qint64 ticks = 0;
    for (qint64 id : processIds)
        ticks += statTicks(QStringLiteral("/proc/%1/stat").arg(id));
    return ticksToMs(ticks);
}

qint64 threadCpuMs(qint64 threadId)
{
    // Works only for a thread of this process.
    return ticksToMs(statTicks(QStringLiteral("/proc/self/task/%1/stat").arg(threadId)));
}

QList<qint64> descendantsOf(qint64 parent)
{
    // Maps each parent id to its children from every /proc entry's parent field. Non-numeric
    // entries such as "." are skipped, and processes that start or end during the scan may be
    // missed.
    std::multimap<qint64, qint64> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isProcess = false;
        const qint64 id = entry.toLongLong(&isProcess);
        if (!isProcess)
            continue;
        QFile file(QStringLiteral("/proc/%1/stat").arg(id));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = file.readAll();
        children.emplace(line.mid(line.lastIndexOf(')') + 2).split(' ').value(1).toLongLong(), id);
    }
    QList<qint64> found;
    QList<qint64> next{parent};
    // Follows the tree depth first with next as a stack. The parent itself is not included.
    while (!next.isEmpty()) {
        const qint64 id = next.takeLast();
        for (auto [it, end] = children.equal_range(id); it != end; ++it) {
            found.append(it->second);
            next.append(it->second);
        }
    }
    return found;
}

// --- Figures and tables ---

double Times::at(double share) const
{
    // Nearest rank: rank = ceil(share × n), clamped to 1..n. With 10 runs, 0.9 picks the 9th
    // smallest and 0.5 the 5th, while 0 gives the smallest. A sorted copy is made on each call.
    if (ms.empty())
        return 0;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const auto rank = size_t(std::ceil(share * double(sorted.size())));
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

Table::Table(const QStringList& columns) : columns_(int(columns.size()))
{
    // The header's separator row: the first column keeps the default alignment and the others end
    // in a colon, which aligns them right.
    QString rule = QStringLiteral("|---|");
    for (int i = 1; i < columns_; ++i)
        rule += QStringLiteral("---:|");
    std::printf("| %s |\n%s\n", qPrintable(columns.join(QStringLiteral(" | "))), qPrintable(rule));
    // Flushed so that rows appear while the benchmark runs, even when output is piped.
    std::fflush(stdout);
}

void Table::row(const QStringList& cells) const
{
    QStringList padded = cells;
    // Short rows are padded with "-"; longer rows are printed as given.
    while (padded.size() < columns_)
        padded.append(QStringLiteral("-"));
    std::printf("| %s |\n", qPrintable(padded.join(QStringLiteral(" | "))));
    std::fflush(stdout);
}

QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString load()
{
    // The file's first three fields are the 1, 5 and 15-minute load averages. The string is empty
    // when the file cannot be opened.
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> fields = file.readAll().split(' ');
    return QStringLiteral("load average %1, %2, %3 on %4 cores")
        .arg(QString::fromLatin1(fields.value(0)), QString::fromLatin1(fields.value(1)),
             QString::fromLatin1(fields.value(2)))
        .arg(sysconf(_SC_NPROCESSORS_ONLN));
}

} // namespace bench
