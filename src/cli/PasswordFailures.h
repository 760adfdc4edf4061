#pragma once

#include <QHash>
#include <QString>

namespace cli {

// The wrong room passwords counted so far, kept between runs in this user's private folder (one
// run of parlo-cli gives one password, so a count within a run alone would never block anybody).
// Kept per store, login name and room; a count that cannot be kept is lost quietly: the user is
// then asked as after a right password.
class PasswordFailures {
public:
    PasswordFailures(const QString& server, const QString& loginName);

    // The count for `room`, by its case-folded name, as engine::RoomPasswordAttempts keeps them.
    QHash<QString, int> load(const QString& room) const;
    void save(const QString& room, int failures) const;

private:
    QString key(const QString& room) const;

    QString file_;
    QString store_;
};

} // namespace cli
