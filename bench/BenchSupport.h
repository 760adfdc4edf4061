#pragma once

// What the benchmark programs share: a private Samba server, a proxy that counts what passes
// between SMB clients and that server, processor time of processes, percentiles and the printed
// tables.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace store { class Store; }

namespace bench {

// A Samba server on loopback of its own (scripts/samba-fixture.sh, in a temporary folder), stopped
// when this goes; `settings` are more lines for its [global] section.
class Samba {
public:
    explicit Samba(const QStringList& settings = {});
    ~Samba();
    Samba(const Samba&) = delete;
    Samba& operator=(const Samba&) = delete;

    bool running() const { return port_ != 0; }
    quint16 port() const { return port_; }
    // The share guests read and write, as a server path.
    static QString serverPath() { return QStringLiteral("127.0.0.1\\parlo"); }
    // The server and every process below it (one serves each connection).
    QList<qint64> processIds() const;

private:
    bool run(const QString& action) const;

    QTemporaryDir folder_;
    QStringList settings_;
    quint16 port_ = 0;
};

// Runs this thread's events for `ms`, sleeping while there are none.
void runEventsFor(qint64 ms);
// Runs this thread's events until `done` says so or `ms` passed; what `done` says then.
bool runEventsUntil(const std::function<bool()>& done, qint64 ms);

// FolderWatch starts the watch helper at `builtPath` unless $PARLO_WATCH_HELPER names another.
void useWatchHelper(const char* builtPath);

// The Chat, Rooms and Lists folders of `server`, made where they are missing.
void makeChatFolders(store::Store& store, const QString& server);

// A transcript of chat lines of about `size` bytes, CR LF after each line.
QByteArray transcriptOf(qsizetype size);

// SMB2 command codes 0 (NEGOTIATE) to 18 (OPLOCK_BREAK).
constexpr int commandCount = 19;

// What passed through a CountingProxy, summed over its connections.
struct Wire {
    // NetBIOS session frames: each request frame waits for its answer, so requests are round trips.
    qint64 framesUp = 0;
    qint64 framesDown = 0;
    // SMB2 messages: a compound frame holds several (chained by the headers' NextCommand).
    qint64 messagesUp = 0;
    qint64 messagesDown = 0;
    qint64 bytesUp = 0;
    qint64 bytesDown = 0;
    // File content the server sent: the data of successful READ answers.
    qint64 contentDown = 0;
    // SMB2 messages from the client by command code (CREATE, CLOSE, ...).
    std::array<qint64, commandCount> commandsUp{};

    // "CREATE 1, QUERY_INFO 1, CLOSE 1": the client's commands, each count divided by `runs`.
    QString commandsPer(int runs) const;

    Wire operator-(const Wire& earlier) const;
    Wire operator+(const Wire& more) const;
};

// A TCP proxy on loopback between SMB clients and a server, in a thread of its own, that counts
// frames, SMB2 messages and bytes each way. Clients reach the server through port().
class CountingProxy {
public:
    explicit CountingProxy(quint16 serverPort);
    ~CountingProxy();
    CountingProxy(const CountingProxy&) = delete;
    CountingProxy& operator=(const CountingProxy&) = delete;

    quint16 port() const { return port_; }
    Wire wire() const;
    // The proxy's own thread, so that its processor time can be told apart from the clients'.
    qint64 threadId() const { return threadId_.load(); }

private:
    struct Direction;
    struct Connection;
    void run();

    quint16 serverPort_;
    quint16 port_ = 0;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<qint64> threadId_{0};
    struct Counters {
        std::atomic<qint64> framesUp{0}, framesDown{0}, messagesUp{0}, messagesDown{0}, bytesUp{0}, bytesDown{0},
            contentDown{0};
        std::array<std::atomic<qint64>, commandCount> commandsUp{};
    } counters_;
    std::thread thread_;
};

// Processor time (user and system) in milliseconds of processes, or of one thread of this process.
qint64 cpuMs(const QList<qint64>& processIds);
qint64 threadCpuMs(qint64 threadId);
// The processes below `parent`, children and theirs.
QList<qint64> descendantsOf(qint64 parent);

// Milliseconds of a set of timed runs, and how many never finished.
struct Times {
    std::vector<double> ms;
    int missed = 0;

    void add(double value) { ms.push_back(value); }
    // The value at `share` of the sorted runs (0.5: the median), nearest rank; 0 without runs.
    double at(double share) const;
    double max() const { return at(1.0); }
};

// A Markdown table printed as it goes: the header at once, each row when it is known. The first
// column is left-aligned, the others right-aligned.
class Table {
public:
    explicit Table(const QStringList& columns);
    void row(const QStringList& cells) const;

private:
    int columns_;
};

QString number(double value, int decimals = 2);
// The one-line load average of this machine, as uptime says it.
QString load();

} // namespace bench
