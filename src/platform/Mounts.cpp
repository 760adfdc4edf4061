/*
 * Maps a machine/share/folders path to a local folder. It searches the mount table's cifs and smb3
 * lines first, then the GVfs folder, and uses the GVfs folder only when the mount table has no
 * match. Both searches compare the leading pieces ignoring case and then append the pieces of the
 * wanted path that the mount did not cover. statfs, together with a fixed list of types, tells
 * whether change notification can be relied on for a path.
 */
#include "platform/Mounts.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

namespace platform {

namespace {

// The mounts file writes space, tab, newline and backslash as octal escapes ("\040").
QString unescapeMountField(const QByteArray& field)
{
    // After a backslash come three octal digits, so "\040" becomes a space. A backslash not
    // followed by valid octal digits is kept as it is.
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += char(code);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    // The bytes are decoded the way Qt decodes file names.
    return QFile::decodeName(out);
}

bool samePieces(const QStringList& mounted, const QStringList& wanted, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i) {
        // Only the first count pieces are compared. Both callers make sure both lists hold at
        // least that many.
        if (mounted[i].compare(wanted[i], Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

QString folderWithRest(QString folder, const QStringList& rest)
{
    for (const QString& piece : rest)
        folder += (folder.endsWith('/') ? "" : "/") + piece;
    return folder;
}

// A mount of //machine/share/some/folders serves the wanted path when its pieces begin it; the
// longest such mount wins.
std::optional<QString> fromMountsFile(const QStringList& wanted, const QString& mountsFile)
{
    QFile file(mountsFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<QString> best;
    qsizetype bestLength = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // simplified collapses runs of whitespace, so the fields are device, mount point and type.
        // Spaces inside a field stay escaped, so they do not split it.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3 || (fields[2] != "cifs" && fields[2] != "smb3"))
            continue;
        QString device = unescapeMountField(fields[0]);
        // Backslashes become slashes, so a device written with backslashes reads like
        // //machine/share.
        device.replace('\\', '/');
        if (!device.startsWith("//"))
            continue;
        QStringList mounted = device.mid(2).split('/');
        // Trailing empty pieces from a closing slash are dropped: "//m/s/" gives [m, s].
        while (!mounted.isEmpty() && mounted.last().isEmpty())
            mounted.removeLast();
        // A mount needs at least a machine and a share, must be no longer than the wanted path,
        // and must be longer than the best match so far. For example, with //m/s mounted on /a and
        // //m/s/x on /b, the wanted path m/s/x/y gives /b/y.
        if (mounted.size() < 2 || mounted.size() > wanted.size() || mounted.size() <= bestLength)
            continue;
        if (!samePieces(mounted, wanted, mounted.size()))
            continue;
        best = folderWithRest(unescapeMountField(fields[1]), wanted.mid(mounted.size()));
        bestLength = mounted.size();
    }
    return best;
}

std::optional<QString> fromGvfs(const QStringList& wanted, const QString& gvfsFolder)
{
    if (gvfsFolder.isEmpty())
        return std::nullopt;
    const QStringList entries = QDir(gvfsFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (!entry.startsWith("smb-share:"))
            continue;
        QString server, share;
        // After the ten characters of "smb-share:", the name is a list of comma-separated
        // key=value pairs whose values are percent-encoded. Keys other than server and share are
        // ignored.
        for (const QString& pair : entry.mid(10).split(',')) {
            const qsizetype equals = pair.indexOf('=');
            const QString key = pair.left(equals);
            const QString value = QUrl::fromPercentEncoding(pair.mid(equals + 1).toUtf8());
            if (key == "server")
                server = value;
            else if (key == "share")
                share = value;
        }
        // Only machine and share are matched here. The first matching entry in directory order
        // wins, and all the wanted folders are appended below it.
        if (samePieces({server, share}, wanted, 2))
            return folderWithRest(QDir(gvfsFolder).filePath(entry), wanted.mid(2));
    }
    return std::nullopt;
}

} // namespace

std::optional<quint64> fileSystemTypeOf(const QString& path)
{
    struct statfs info {};
    // A path that is missing or cannot be reached gives no type.
    if (::statfs(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return quint64(info.f_type);
}

bool notificationSeesEveryWrite(quint64 type)
{
    // Listed by what they are rather than what they are not: a file system missing here is only
    // polled, which is slower but never wrong.
    constexpr quint64 xfs = 0x58465342, zfs = 0x2fc12fc1, jfs = 0x3153464a, bcachefs = 0xca451a4e,
                      hfsplus = 0x482b, ntfs3 = 0x7366746e;
    // Any type not in this list gets false, so such a path is polled.
    constexpr quint64 local[] = {EXT4_SUPER_MAGIC,  BTRFS_SUPER_MAGIC,     xfs,         zfs,     F2FS_SUPER_MAGIC,
                                 jfs,               REISERFS_SUPER_MAGIC,  bcachefs,    hfsplus, ntfs3,
                                 MSDOS_SUPER_MAGIC, EXFAT_SUPER_MAGIC,     NILFS_SUPER_MAGIC,
                                 TMPFS_MAGIC,       RAMFS_MAGIC,           OVERLAYFS_SUPER_MAGIC};
    return std::find(std::begin(local), std::end(local), type) != std::end(local);
}

MountSources MountSources::system()
{
    // An unset XDG_RUNTIME_DIR falls back to /run/user/<real uid>.
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QStringLiteral("/run/user/%1").arg(getuid());
    return {QStringLiteral("/proc/self/mounts"), runtime + "/gvfs"};
}

std::optional<QString> mountedFolder(const QString& machine, const QString& share, const QStringList& folders,
                                     const MountSources& sources)
{
    // Machine and share become the first two pieces. Machine m, share s and folders [a, b] give
    // [m, s, a, b].
    const QStringList wanted = QStringList{machine, share} + folders;
    if (auto folder = fromMountsFile(wanted, sources.mountsFile))
        return folder;
    return fromGvfs(wanted, sources.gvfsFolder);
}

} // namespace platform
