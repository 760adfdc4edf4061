#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace platform {

// The system's file notification on folders of this machine, by name: one watch per folder tells
// of every file made, written, removed or renamed in it, whatever the number of files there.
// Folders are not watched recursively.
class FolderNotification : public QObject {
    Q_OBJECT

public:
    explicit FolderNotification(QObject* parent = nullptr);
    ~FolderNotification() override;
    FolderNotification(const FolderNotification&) = delete;
    FolderNotification& operator=(const FolderNotification&) = delete;

    // The kernel's watches that this whole process holds now (benchmarks and tests count them).
    static int watchesHeld();

    // False when `folder` cannot be watched (missing, not a folder, no watches left).
    bool add(const QString& folder);
    void remove(const QString& folder);

signals:
    // `fileName` in `folder` changed; an empty name: changes in it may have been missed.
    void changed(const QString& folder, const QString& fileName);
    // `folder` was removed, renamed or unmounted: it is no longer watched.
    void gone(const QString& folder);

private:
    void readEvents();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QHash<int, QString> folders_;  // by watch descriptor
};

} // namespace platform
