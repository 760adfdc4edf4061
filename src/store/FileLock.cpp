#include "store/FileLock.h"

#include "store/HelperFiles.h"
#include "store/StoreError.h"
#include "store/WritePause.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThread>

#include <cctype>

namespace store {

QString FileLock::lockPathFor(const QString& target)
{
    return helperPathFor(target, lockSuffix);
}

QByteArray FileLock::content() const
{
    // "<token> <machine> <process> <refresh count>".
    return token_ + ' ' + QSysInfo::machineHostName().toUtf8() + ' ' +
           QByteArray::number(QCoreApplication::applicationPid()) + ' ' +
           QByteArray::number(refreshes_).rightJustified(10, '0') + "\r\n";
}

FileLock::FileLock(FileSystem& fs, const QString& target, Timing timing)
    : fs_(fs), target_(target), lockPath_(lockPathFor(target)), timing_(timing)
{
    token_ = QByteArray::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0');
    QElapsedTimer waited;
    waited.start();
    FileStamp seen;
    QElapsedTimer seenFor;
    for (;;) {
        try {
            if (fs_.createExclusive(lockPath_, content()))
                break;
        } catch (const StoreError& error) {
            throw error.about(QStringLiteral("write"), fs_.displayPath(target));
        }
        // Whoever holds it rewrites it while alive; one left unchanged long enough is abandoned.
        // Judged on our own clock, so the clocks of other machines do not matter. Only looked at,
        // never opened: an open file cannot be deleted on a share, and its holder must delete it.
        const FileStamp now = fs_.stamp(lockPath_);
        if (now.exists && now != seen) {
            seen = now;
            seenFor.start();
        } else if (now.exists && seenFor.elapsed() >= timing_.staleAfterMs) {
            try {
                // Only the lock judged abandoned: not one taken since by somebody else.
                if (fs_.stamp(lockPath_) == seen)
                    fs_.deleteFile(lockPath_);
            } catch (const StoreError&) {
                // Someone else broke or released it first.
            }
            seen = {};
            continue;
        }
        if (waited.elapsed() >= timing_.giveUpAfterMs)
            throw StoreError::failed(QStringLiteral("write"), fs_.displayPath(target), whyNotTaken(now));
        // Also when no file has the lock's name: the create failed all the same, and something
        // else may have that name (a folder, a FIFO), which no try removes.
        QThread::msleep(timing_.retryMs + QRandomGenerator::global()->bounded(timing_.retryMs + 1));
    }
    sinceRefresh_.start();
    fs_.setWatch([this](bool commit) {
        if (inWatch_)
            return;
        if (commit)
            confirm();
        else
            keepAlive();
    });
}

QString FileLock::whyNotTaken(const FileStamp& lastSeen)
{
    if (!lastSeen.exists)
        return QStringLiteral("something that is not a file is in the way of its lock \"%1\"")
            .arg(fs_.displayPath(lockPath_));
    QString holder;
    try {
        // "<token> <machine> <process> ...", as content() writes it; from the share, so only as
        // much as a lock holds and only characters a machine's name has.
        const QList<QByteArray> fields = fs_.readStart(lockPath_, 256).split(' ');
        bool numeric = false;
        const qint64 process = fields.value(2).toLongLong(&numeric);
        QString machine;
        for (const char c : fields.value(1).left(64)) {
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_')
                machine += QLatin1Char(c);
        }
        if (fields.size() >= 4 && numeric && !machine.isEmpty())
            holder = QStringLiteral(" (process %1 on %2)").arg(process).arg(machine);
    } catch (const StoreError&) {
        // Released meanwhile: the holder is not known.
    }
    return QStringLiteral("another client keeps the file locked") + holder;
}

FileLock::~FileLock()
{
    fs_.setWatch({});
    // A share refuses to delete a file that someone has open for a moment; a lost share leaves the
    // lock to go stale and be broken by the next writer.
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            if (isOurs())
                fs_.deleteFile(lockPath_);
            return;
        } catch (const StoreError& error) {
            if (error.shareUnreachable())
                return;
        }
        QThread::msleep(20);
    }
}

namespace {

// Marks the lock's own file operations, so that the backend's watch does not call back into them.
class Busy {
public:
    explicit Busy(bool& flag) : flag_(flag) { flag_ = true; }
    ~Busy() { flag_ = false; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    bool& flag_;
};

} // namespace

bool FileLock::isOurs()
{
    const Busy busy(inWatch_);
    try {
        // Only as much as the token takes: one request on a share, however the file goes on.
        const QByteArray owner = token_ + ' ';
        return fs_.readStart(lockPath_, owner.size()) == owner;
    } catch (const StoreError&) {
        if (fs_.fileExists(lockPath_))
            throw;
        return false;
    }
}

void FileLock::confirm()
{
    for (;;) {
        QElapsedTimer asked;
        asked.start();
        if (!isOurs())
            throw StoreError::failed(QStringLiteral("write"), fs_.displayPath(target_),
                                     QStringLiteral("another client took over its lock while this one was held up"));
        // An answer that was long in coming may be old news: this process may have been stopped
        // while it waited, long enough for the lock to be broken. Only a fresh one counts.
        if (asked.elapsed() < timing_.staleAfterMs / 4) {
            writepause::at(writepause::Point::LockChecked);
            return;
        }
    }
}

void FileLock::keepAlive()
{
    if (inWatch_ || sinceRefresh_.elapsed() < timing_.refreshMs)
        return;
    confirm();
    ++refreshes_;
    const Busy busy(inWatch_);
    fs_.writeAt(lockPath_, 0, content());
    sinceRefresh_.restart();
}

} // namespace store
