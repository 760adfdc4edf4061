/*
 * Reads and writes this client's own settings and the shared store's settings. Window state and
 * the notices choice live in INI files through QSettings, each read by opening the file anew. The
 * server path lives in a one-line local file read through the codec. The global settings file and
 * the user records live in the Store. A user record's three text lines are parsed as stored, then
 * turned into the rights start-up applies or the choices administration shows, and back into a
 * record. Saving over the bytes a record was read from keeps each unchanged line's bytes.
 */
#include "store/Settings.h"

#include "store/Store.h"
#include "store/StoreError.h"
#include "store/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace store {

namespace {

// Read with a default of true, so a missing file or key leaves notices on.
const QString noticesEnabledKey = QStringLiteral("Notices/NewLines");

// For example "Main" and "Size" give "Main/Size": one INI group per window, holding its Size and
// Maximized keys.
QString windowKey(const QString& window, const char* name)
{
    return window + QLatin1Char('/') + QLatin1String(name);
}

} // namespace

std::optional<WindowState> WindowSettings::state(const QString& window) const
{
    const QSettings file(filePath_, QSettings::IniFormat);
    const QVariant size = file.value(windowKey(window, "Size"));
    // A missing key cannot convert to a size, and a stored size with a negative width or height is
    // invalid; both read as never kept.
    if (!size.canConvert<QSize>() || !size.toSize().isValid())
        return std::nullopt;
    return WindowState{size.toSize(), file.value(windowKey(window, "Maximized"), false).toBool()};
}

bool WindowSettings::setState(const QString& window, const WindowState& state)
{
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    QSettings file(filePath_, QSettings::IniFormat);
    file.setValue(windowKey(window, "Size"), state.size);
    file.setValue(windowKey(window, "Maximized"), state.maximized);
    // sync() writes now, so the status checked next reflects this write and not a later one.
    file.sync();
    return file.status() == QSettings::NoError;
}

bool NoticeSettings::enabled() const
{
    const QSettings file(filePath_, QSettings::IniFormat);
    return file.value(noticesEnabledKey, true).toBool();
}

bool NoticeSettings::setEnabled(bool enabled)
{
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    QSettings file(filePath_, QSettings::IniFormat);
    file.setValue(noticesEnabledKey, enabled);
    file.sync();
    return file.status() == QSettings::NoError;
}

// The path is split so that fs_, rooted at the folder, addresses the file by its bare name.
LocalSettings::LocalSettings(const QString& filePath, text::Codec codec)
    : folder_(QFileInfo(filePath).absolutePath()),
      name_(QFileInfo(filePath).fileName()),
      fs_(folder_),
      codec_(std::move(codec))
{
}

bool LocalSettings::exists()
{
    return fs_.fileExists(name_);
}

std::optional<QString> LocalSettings::serverPath()
{
    const QByteArray bytes = fs_.readAll(name_);
    // An empty file holds no line; a file whose first line is empty still gives an empty string.
    if (bytes.isEmpty())
        return std::nullopt;
    // Only the first line counts; anything after it is ignored.
    return codec_.decodeLine(text::firstLine(bytes));
}

void LocalSettings::save(const QString& serverPath)
{
    QDir().mkpath(folder_);
    fs_.replace(name_, codec_.encodeLine(serverPath));
}

void LocalSettings::remove()
{
    fs_.deleteFile(name_);
}

namespace global {

QByteArray defaultBytes()
{
    return openLine.toLatin1();
}

QByteArray optionsBytes(const QByteArray& reasonLine)
{
    // For example "Closed for the night" gives those bytes, CR LF, CR LF.
    return reasonLine + text::lineEnd + text::lineEnd;
}

bool ensure(Store& store, const QString& server)
{
    const StorePath path = paths::globalSettings(server);
    // The short-circuit calls writeNew only when the file is missing, so an existing file is never
    // touched and the result is false.
    return !store.fileExists(path) && store.writeNew(path, defaultBytes());
}

QString enabledLine(Store& store, const QString& server)
{
    return enabledLineOf(store.read(paths::globalSettings(server)), store.codec());
}

QString enabledLineOf(const QByteArray& bytes, const text::Codec& codec)
{
    return codec.decodeLine(text::firstLine(bytes));
}

QByteArray enabledLineBytes(Store& store, const QString& server)
{
    return text::firstLine(store.read(paths::globalSettings(server)));
}

void saveOptions(Store& store, const QString& server, const QByteArray& reasonLine)
{
    store.write(paths::globalSettings(server), optionsBytes(reasonLine));
}

} // namespace global

UserRecord UserRecord::defaults()
{
    return {QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1")};
}

UserRecord UserRecord::blocked()
{
    return {QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("0")};
}

UserRecord UserRecord::parse(const QByteArray& bytes, const text::Codec& codec)
{
    const QList<QByteArray> lines = text::lines(bytes);
    // value() gives empty bytes for a line the record lacks, so a two-line record reads with an
    // empty agent line.
    return {codec.decodeLine(lines.value(0)), codec.decodeLine(lines.value(1)), codec.decodeLine(lines.value(2))};
}

QByteArray UserRecord::bytes(const text::Codec& codec, const QByteArray& read) const
{
    // Built over the bytes that were read, so a line whose decoded text is unchanged keeps its
    // stored bytes.
    return text::EditableText(read, codec).bytes({access, admin, agent}, codec);
}

StartupRights startupRights(const UserRecord& record, const QString& loginName)
{
    StartupRights rights;
    // "3" disables and "1" gives full access. Any other text, including "-" and an empty line,
    // fixes the nickname to that text: "Ann" gives FixedNickname "Ann".
    if (record.access == "3") {
        rights.access = Access::Disabled;
    } else if (record.access != "1") {
        rights.access = Access::FixedNickname;
        rights.fixedNickname = record.access;
    }
    rights.administrator = record.admin == "1" || loginName == "Administrator" || loginName == "administrator";
    // Agents are refused only by an exact "0", so an empty agent line allows them. adminChoices
    // below ticks agents only for "1".
    rights.agentsAllowed = record.agent != "0";
    return rights;
}

AdminChoices adminChoices(const UserRecord& record)
{
    AdminChoices choices;
    if (record.access == "1") {
        choices.option = AccessOption::Full;
    } else if (record.access == "3") {
        choices.option = AccessOption::Disable;
    } else {
        choices.option = AccessOption::NoNick;
        choices.defaultNick = record.access;
    }
    choices.administration = record.admin == "1";
    choices.agents = record.agent == "1";
    return choices;
}

UserRecord recordFromChoices(const AdminChoices& choices)
{
    UserRecord record;
    switch (choices.option) {
    case AccessOption::Full:
        record.access = QStringLiteral("1");
        break;
    case AccessOption::NoNick:
        // An empty default nickname is written as "-", so the saved access line is never empty.
        // Read back, it fixes the nickname to "-".
        record.access = choices.defaultNick.isEmpty() ? QStringLiteral("-") : choices.defaultNick;
        break;
    case AccessOption::Disable:
        record.access = QStringLiteral("3");
        break;
    }
    record.admin = choices.administration ? QStringLiteral("1") : QStringLiteral("0");
    record.agent = choices.agents ? QStringLiteral("1") : QStringLiteral("0");
    return record;
}

bool ensureUserRecord(Store& store, const QString& server, const QString& loginName)
{
    const StorePath path = paths::userRecord(server, loginName);
    if (store.fileExists(path))
        return false;
    // A new store has no Users folder until its first user signs in.
    if (!store.folderExists(paths::usersFolder(server)))
        store.createFolder(paths::usersFolder(server));
    // With no bytes read before, this writes the default "1", "0", "1" lines fresh.
    return store.writeNew(path, UserRecord::defaults().bytes(store.codec()));
}

UserRecord readUserRecord(Store& store, const StorePath& path)
{
    return UserRecord::parse(store.read(path), store.codec());
}

UserRecord readWholeUserRecord(Store& store, const StorePath& path, QByteArray* read)
{
    const QByteArray bytes = store.read(path);
    // Checked before *read is filled, so a caller that catches the error holds no bytes from the
    // short record.
    if (text::lines(bytes).size() < 3)
        throw StoreError::failed(QStringLiteral("load"), store.display(path),
                                 QStringLiteral("the user record has fewer than its three lines (access, "
                                                "administration, characters); remove the user and register "
                                                "them anew, or mend the file"));
    if (read)
        *read = bytes;
    return UserRecord::parse(bytes, store.codec());
}

void writeUserRecord(Store& store, const StorePath& path, const UserRecord& record, const QByteArray& read)
{
    store.write(path, record.bytes(store.codec(), read));
}

} // namespace store
