/*
 * Reads a share login from a file of "name = value" lines and refuses it unless it is a regular
 * file of the effective user with no group or other permission bits. The file is opened once, and
 * both the check and the read go through that descriptor. Each failure leaves a translated reason
 * in problem and returns nothing.
 */
#include "cli/AuthenticationFile.h"

#include "cli/Terminal.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

// Larger than any login file; what lies beyond is not read.
constexpr qint64 largestFile = 64 * 1024;

} // namespace

std::optional<store::SmbCredentials> readAuthenticationFile(const QString& fileName, QString& problem)
{
    // Opened first and then looked at, so the file judged is the file read.
    const int descriptor = open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    QFile file;
    struct stat status {};
    // With AutoCloseHandle the QFile owns the descriptor once it is open, so only a failure before
    // that closes it by hand.
    if (descriptor < 0 || fstat(descriptor, &status) != 0 || !file.open(descriptor, QIODevice::ReadOnly,
                                                                         QFileDevice::AutoCloseHandle)) {
        problem = Text::tr("cannot read the authentication file %1: %2").arg(fileName, qt_error_string(errno));
        if (descriptor >= 0)
            close(descriptor);
        return std::nullopt;
    }
    // Mode 600 or 400 passes; 640 is refused, and so is a file owned by another user.
    if (!S_ISREG(status.st_mode) || status.st_uid != geteuid() || (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        problem = Text::tr("the authentication file %1 is refused: it holds a password, so it must be a "
                           "file of yours that only you can read (chmod 600 %1)")
                      .arg(fileName);
        return std::nullopt;
    }
    store::SmbCredentials credentials;
    for (const QByteArray& raw : file.read(largestFile).split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';'))
            continue;
        const qsizetype equals = line.indexOf('=');
        // Keys match case-insensitively, unknown keys are ignored, and a repeated key keeps its
        // last value.
        const QByteArray key = line.left(equals).trimmed().toLower();
        const QString value = QString::fromUtf8(line.mid(equals + 1).trimmed());
        if (equals < 0) {
            problem = Text::tr("the authentication file %1 holds a line that is not \"name = value\"")
                          .arg(fileName);
            return std::nullopt;
        }
        if (key == "username")
            credentials.user = value;
        else if (key == "password")
            credentials.password = value;
        else if (key == "domain" || key == "workgroup")
            credentials.domain = value;
    }
    // A password may be missing or empty; only the user is required.
    if (credentials.user.isEmpty()) {
        problem = Text::tr("the authentication file %1 names no user (a line \"username = NAME\")").arg(fileName);
        return std::nullopt;
    }
    return credentials;
}

} // namespace cli
