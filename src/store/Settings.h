#pragma once

#include "store/LocalFileSystem.h"
#include "store/Paths.h"
#include "store/Text.h"

#include <QSize>
#include <QString>

#include <optional>

namespace store {

class Store;

// The local settings file: this client's one setting, the server path, as the only line and with
// no line end.
class LocalSettings {
public:
    LocalSettings(const QString& filePath, text::Codec codec);

    bool exists();
    // The first line; nothing when the file holds no line at all.
    std::optional<QString> serverPath();
    void save(const QString& serverPath);
    void remove();

private:
    QString folder_;
    QString name_;
    LocalFileSystem fs_;
    text::Codec codec_;
};

// This client's choice whether new lines raise notices, in a settings file of its own. Notices are
// on until the user turns them off.
class NoticeSettings {
public:
    explicit NoticeSettings(const QString& filePath) : filePath_(filePath) {}

    bool enabled() const;
    // False when the file could not be written; the choice then holds until the program ends.
    bool setEnabled(bool enabled);

private:
    QString filePath_;
};

// How the user left a window: its size (as it was before maximising) and whether it was maximised.
struct WindowState {
    QSize size;
    bool maximized = false;

    bool operator==(const WindowState&) const = default;
};

// This user's windows as they left them, in a settings file of its own: the local settings file
// keeps holding the server path alone.
class WindowSettings {
public:
    explicit WindowSettings(const QString& filePath) : filePath_(filePath) {}

    // Nothing when the window was never kept or its entry is not a size.
    std::optional<WindowState> state(const QString& window) const;
    // False when the file could not be written.
    bool setState(const QString& window, const WindowState& state);

private:
    QString filePath_;
};

// The global settings file: its first line, the enabled line, is "Yes" while the system is open and
// otherwise the reason it is closed.
namespace global {

inline const QString openLine = QStringLiteral("Yes");

inline bool isOpen(const QString& enabledLine) { return enabledLine == openLine; }

// "Yes" with no line end, as every client creates the file when it is missing.
QByteArray defaultBytes();
// The start-up options saved by an administrator: the reason line, CR LF, CR LF.
QByteArray optionsBytes(const QByteArray& reasonLine);

// Creates the file with its default content when it is missing; true when it did.
bool ensure(Store& store, const QString& server);
QString enabledLine(Store& store, const QString& server);
// The enabled line of the file's bytes.
QString enabledLineOf(const QByteArray& bytes, const text::Codec& codec);
// The enabled line's bytes, for an administrator to edit.
QByteArray enabledLineBytes(Store& store, const QString& server);
void saveOptions(Store& store, const QString& server, const QByteArray& reasonLine);

} // namespace global

// A user record: access line, admin line and agent line, each kept as the text stored.
struct UserRecord {
    QString access;
    QString admin;
    QString agent;

    // Full access, no administration, agents allowed: "1", "0", "1".
    static UserRecord defaults();
    // What the third wrong room password leaves: "3", "0", "0".
    static UserRecord blocked();

    // The first three lines; lines a short record lacks read as empty, anything after is ignored.
    static UserRecord parse(const QByteArray& bytes, const text::Codec& codec);
    // Access line, CR LF, admin line, CR LF, agent line, no line end. Saved over `read`, the bytes
    // the record was loaded from, a line whose text is unchanged keeps its bytes.
    QByteArray bytes(const text::Codec& codec, const QByteArray& read = {}) const;

    bool operator==(const UserRecord&) const = default;
};

enum class Access { Full, Disabled, FixedNickname };

// The record as start-up applies it.
struct StartupRights {
    Access access = Access::Full;
    QString fixedNickname;  // with Access::FixedNickname
    bool administrator = false;
    bool agentsAllowed = true;
};

// "Administrator" and "administrator" are administrators whatever their record says.
StartupRights startupRights(const UserRecord& record, const QString& loginName);

enum class AccessOption { Full, NoNick, Disable };

// The record as user administration shows it and saves it back.
struct AdminChoices {
    AccessOption option = AccessOption::Full;
    QString defaultNick;
    bool administration = false;  // ticked only for an admin line "1"
    bool agents = false;          // ticked only for an agent line "1"

    bool operator==(const AdminChoices&) const = default;
};

AdminChoices adminChoices(const UserRecord& record);
// An empty fixed nickname is saved as "-".
UserRecord recordFromChoices(const AdminChoices& choices);

// Creates the default record for `loginName` when it has none, and the Users folder when the store
// has none yet; true when it made the record.
bool ensureUserRecord(Store& store, const QString& server, const QString& loginName);
UserRecord readUserRecord(Store& store, const StorePath& path);
// The record as user administration loads it to save all three lines back: a record that lacks any
// of them throws StoreError naming the file, so nothing it lacks is shown, and then saved, as if read.
// `read`, when given, gets the bytes it was loaded from.
UserRecord readWholeUserRecord(Store& store, const StorePath& path, QByteArray* read = nullptr);
// `read`: the bytes the record was loaded from, when it is saved over them.
void writeUserRecord(Store& store, const StorePath& path, const UserRecord& record, const QByteArray& read = {});

} // namespace store
