/*
 * Builds the paths of the settings files, the scratch folder and the character folders from the
 * XDG environment variables, falling back to folders under the home folder. Only absolute values
 * of those variables count. scratchFolder is the only function here that creates anything on disk,
 * and it accepts the result only when it is a directory owned by the effective user with mode
 * 0700.
 */
#include "platform/Locations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString fromEnvironment(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    // A relative value is treated like an unset one, so callers fall back to their home-folder
    // default.
    return QDir::isAbsolutePath(value) ? value : QString();
}

} // namespace

QString localSettingsPath()
{
    QString config = fromEnvironment("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + "/.config";
    return config + "/Parlo.ini";
}

QString noticeSettingsPath(const QString& localSettingsPath)
{
    return QFileInfo(localSettingsPath).absolutePath() + "/ParloNotices.ini";
}

QString windowSettingsPath(const QString& localSettingsPath)
{
    return QFileInfo(localSettingsPath).absolutePath() + "/ParloWindows.ini";
}

QString scratchFolder(QString* error)
{
    QString base = fromEnvironment("XDG_RUNTIME_DIR");
    // A runtime folder that is named but does not exist is passed over as well.
    if (base.isEmpty() || !QDir(base).exists())
        base = QDir::homePath() + "/.cache";
    const QString folder = base + "/parlo";
    const QByteArray native = QFile::encodeName(folder);

    if (!QDir().mkpath(base)) {
        *error = QStringLiteral("Could not create the folder \"%1\".").arg(base);
        return {};
    }
    // mkdir applies 0700, less the umask, when it creates the folder. EEXIST lets a folder left by
    // an earlier run through to the checks below.
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        *error = QStringLiteral("Could not create the folder \"%1\": %2.").arg(folder, QString::fromLocal8Bit(strerror(errno)));
        return {};
    }
    // Refuse anything we do not own outright: a link or someone else's folder could redirect the copy.
    struct stat info {};
    // lstat does not follow a symbolic link, so a link at this name fails S_ISDIR even when it
    // points at a directory.
    if (lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
        *error = QStringLiteral("The folder \"%1\" is not a private folder of this user.").arg(folder);
        return {};
    }
    // Only the permission bits are compared. An existing folder of this user with 0755 is narrowed
    // to 0700 rather than refused.
    if ((info.st_mode & 0777) != 0700 && chmod(native.constData(), 0700) != 0) {
        *error = QStringLiteral("Could not make the folder \"%1\" private.").arg(folder);
        return {};
    }
    return folder;
}

QString charactersFolder()
{
    // canonicalPath resolves the "..", so the dialog opens at the resolved share/parlo/characters
    // folder.
    const QString installed = QCoreApplication::applicationDirPath() + "/../share/parlo/characters";
    if (QDir(installed).exists())
        return QDir(installed).canonicalPath();
    return QDir::homePath();
}

QString ownCharactersFolder()
{
    QString data = fromEnvironment("XDG_DATA_HOME");
    if (data.isEmpty())
        data = QDir::homePath() + "/.local/share";
    return data + "/parlo/characters";
}

} // namespace platform
