/*
 * Counts wrong room passwords per case-folded room name in failures_, clears that room's count on
 * a right password, and writes a blocked user record once attempt has returned Blocking.
 */
#include "engine/RoomPassword.h"

#include "store/Paths.h"
#include "store/Settings.h"

namespace engine {

RoomPasswordAttempts::Outcome RoomPasswordAttempts::attempt(const QString& room, const QString& given,
                                                            const QString& stored, bool administrator)
{
    const QString key = room.toCaseFolded();
    if (given == stored) {
        failures_.remove(key);
        return Outcome::Right;
    }
    // The || skips the increment for administrators, so their count never grows. With
    // wrongBeforeBlock 3, wrong tries give counts 1 and 2 as Wrong, and the third gives Blocking.
    if (administrator || ++failures_[key] < wrongBeforeBlock)
        return Outcome::Wrong;
    return Outcome::Blocking;
}

void blockUser(store::Store& store, const QString& server, const QString& loginName)
{
    store::writeUserRecord(store, store::paths::userRecord(server, loginName), store::UserRecord::blocked());
}

} // namespace engine
