#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// Where this system lists the shares it has mounted.
struct MountSources {
    QString mountsFile;   // lines as in /proc/self/mounts; "cifs" and "smb3" lines are shares
    QString gvfsFolder;   // folders named "smb-share:server=<machine>,share=<share>[,...]"

    // /proc/self/mounts and $XDG_RUNTIME_DIR/gvfs (else /run/user/<uid>/gvfs).
    static MountSources system();
};

// The local folder that shows \\machine\share\folders..., when the share (or one of the folders
// in it) is mounted; machine and share names compare ignoring letter case, as on the network.
std::optional<QString> mountedFolder(const QString& machine, const QString& share, const QStringList& folders,
                                     const MountSources& sources);

} // namespace platform
