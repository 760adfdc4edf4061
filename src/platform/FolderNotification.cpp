/*
 * Watches local folders through one non-blocking inotify descriptor; a QSocketNotifier reports
 * when it is readable and calls readEvents. add registers a watch and maps its descriptor to the
 * folder path in folders_, and remove drops every watch for a path. readEvents turns raw events
 * into changed signals carrying the folder and file name, or into gone when the folder itself
 * disappears. If inotify_init1 fails, fd_ stays negative, no notifier exists, and add refuses
 * every folder.
 */
#include "platform/FolderNotification.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// What changes a file's content, its stamp or the folder's list of names. IN_EXCL_UNLINK: a file
// removed while someone still has it open is no longer told of.
constexpr uint32_t watchedEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

} // namespace

FolderNotification::FolderNotification(QObject* parent) : QObject(parent)
{
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0)
        return;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &FolderNotification::readEvents);
}

FolderNotification::~FolderNotification()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Counts the inotify watches of the whole process, not just of this object. It counts the "inotify
// wd:" lines in every entry of /proc/self/fdinfo.
int FolderNotification::watchesHeld()
{
    int watches = 0;
    const QDir fds(QStringLiteral("/proc/self/fdinfo"));
    for (const QString& fd : fds.entryList(QDir::Files)) {
        QFile info(fds.filePath(fd));
        if (info.open(QIODevice::ReadOnly))
            watches += int(info.readAll().count("inotify wd:"));
    }
    return watches;
}

bool FolderNotification::add(const QString& folder)
{
    if (fd_ < 0)
        return false;
    const int wd = inotify_add_watch(fd_, QFile::encodeName(folder).constData(), watchedEvents);
    if (wd < 0)
        return false;
    // Adding a folder that is already watched returns the same descriptor, so this insert only
    // overwrites its entry.
    folders_.insert(wd, folder);
    return true;
}

void FolderNotification::remove(const QString& folder)
{
    for (auto it = folders_.begin(); it != folders_.end();) {
        if (it.value() == folder) {
            inotify_rm_watch(fd_, it.key());
            it = folders_.erase(it);
        } else {
            ++it;
        }
    }
}

void FolderNotification::readEvents()
{
    alignas(inotify_event) char buffer[16384];
    // A burst of writes tells of one file many times: each name is told once per batch read.
    QSet<QPair<int, QByteArray>> told;
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        // A read of 0, or an error such as EAGAIN on the non-blocking descriptor, ends the batch.
        // Only an interrupted read is retried.
        if (got <= 0) {
            if (got < 0 && errno == EINTR)
                continue;
            return;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Each event is followed by its name of len bytes, so the next event starts that far
            // on.
            at += ssize_t(sizeof(inotify_event) + event->len);
            // On overflow, events were lost. Every watched folder is therefore reported with an
            // empty file name, meaning the whole folder should be looked at again.
            if (event->mask & IN_Q_OVERFLOW) {
                const QStringList all = folders_.values();  // a receiver may stop watching one
                for (const QString& folder : all)
                    emit changed(folder, QString());
                continue;
            }
            const auto folder = folders_.constFind(event->wd);
            if (folder == folders_.cend())
                continue;
            // The watch ends with these events. Removing it from folders_ and the kernel keeps the
            // map from naming a folder that is no longer watched.
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
                const QString path = folder.value();
                inotify_rm_watch(fd_, event->wd);
                folders_.remove(event->wd);
                emit gone(path);
                continue;
            }
            // An event about the watched folder itself has no name. It is reported with an empty
            // file name and counted once per batch, like any other name.
            const QByteArray name(event->len ? event->name : "");
            if (told.contains({event->wd, name}))
                continue;
            told.insert({event->wd, name});
            const QString path = folder.value();  // a receiver may stop watching it
            emit changed(path, QFile::decodeName(name));
        }
    }
}

} // namespace platform
