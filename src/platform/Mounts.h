#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace platform {

// The type of the file system a path of this machine is on (statfs's f_type), if it can be told.
using FileSystemTypeLookup = std::function<std::optional<quint64>(const QString& path)>;
std::optional<quint64> fileSystemTypeOf(const QString& path);

// Whether the system's file notification tells of every write to a file system of `type`: only
// where every write passes through this machine's kernel (local disks, memory). On a network or
// user-space file system (NFS, SMB, sshfs, any FUSE) it tells only of this machine's own writes.
bool notificationSeesEveryWrite(quint64 type);

// Where this system lists the shares it has mounted, and how it tells what a folder is on.
struct MountSources {
    QString mountsFile;   // lines as in /proc/self/mounts; "cifs" and "smb3" lines are shares
    QString gvfsFolder;   // folders named "smb-share:server=<machine>,share=<share>[,...]"
    FileSystemTypeLookup fileSystemType = fileSystemTypeOf;

    // /proc/self/mounts and $XDG_RUNTIME_DIR/gvfs (else /run/user/<uid>/gvfs).
    static MountSources system();
};

// The local folder that shows \\machine\share\folders..., when the share (or one of the folders
// in it) is mounted; machine and share names compare ignoring letter case, as on the network.
std::optional<QString> mountedFolder(const QString& machine, const QString& share, const QStringList& folders,
                                     const MountSources& sources);

} // namespace platform
