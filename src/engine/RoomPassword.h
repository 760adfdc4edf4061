#pragma once

#include <QHash>
#include <QString>

namespace store { class Store; }

namespace engine {

// The rule for room passwords, wherever a user gives one: a right password for a room starts that
// room's count again; the third wrong one in succession for one room, by a user who is not an
// administrator, blocks the user. Each room keeps its own count, names compared ignoring letter case
// as the files are. An administrator's wrong password is not counted.
class RoomPasswordAttempts {
public:
    static constexpr int wrongBeforeBlock = 3;
    enum class Outcome { Right, Wrong, Blocking };

    // Weighs `given` against the room's `stored` password. Blocking: the user must now be blocked
    // (see blockUser).
    Outcome attempt(const QString& room, const QString& given, const QString& stored, bool administrator);

    int failures(const QString& room) const { return failures_.value(room.toCaseFolded()); }
    // The counts by case-folded room name, for a caller that keeps them between runs.
    const QHash<QString, int>& counts() const { return failures_; }
    void setCounts(QHash<QString, int> counts) { failures_ = std::move(counts); }

private:
    QHash<QString, int> failures_;
};

// Stores the block in the user's record, as the third wrong password leaves it. Throws
// store::StoreError when the record cannot be written.
void blockUser(store::Store& store, const QString& server, const QString& loginName);

} // namespace engine
