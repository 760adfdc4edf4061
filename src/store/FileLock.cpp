#include "store/FileLock.h"

#include "store/HelperFiles.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThread>

namespace store {

QString FileLock::lockPathFor(const QString& target)
{
    const qsizetype cut = target.lastIndexOf('\\') + 1;
    return target.left(cut) + target.mid(cut).toLower() + lockSuffix;
}

FileLock::FileLock(FileSystem& fs, const QString& target, Timing timing) : fs_(fs), lockPath_(lockPathFor(target))
{
    // Who holds the lock, for whoever finds one left behind.
    const QByteArray holder = QStringLiteral("%1 %2 %3")
                                  .arg(QSysInfo::machineHostName())
                                  .arg(QCoreApplication::applicationPid())
                                  .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODate))
                                  .toUtf8();
    QElapsedTimer waited;
    waited.start();
    FileStamp seen;
    QElapsedTimer seenFor;
    while (!fs_.createExclusive(lockPath_, holder)) {
        const FileStamp now = fs_.stamp(lockPath_);
        if (now.exists && now != seen) {
            seen = now;
            seenFor.start();
        } else if (now.exists && seenFor.elapsed() >= timing.staleAfterMs) {
            // Measured on our own clock, so clocks of other machines do not matter.
            try {
                fs_.deleteFile(lockPath_);
            } catch (const StoreError&) {
                // Someone else broke or released it first.
            }
            seen = {};
            continue;
        }
        if (waited.elapsed() >= timing.giveUpAfterMs)
            throw StoreError::failed(QStringLiteral("write"), fs_.displayPath(target),
                                     QStringLiteral("another client keeps the file locked"));
        QThread::msleep(timing.retryMs + QRandomGenerator::global()->bounded(timing.retryMs + 1));
    }
}

FileLock::~FileLock()
{
    try {
        fs_.deleteFile(lockPath_);
    } catch (const StoreError&) {
        // A lost share: the lock goes stale and is broken by the next writer.
    }
}

} // namespace store
