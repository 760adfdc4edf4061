#pragma once

#include <QString>

namespace store {

enum class KeyKind { RoomName, LoginName, UserName };

// Room names, login names and typed user names become file names in the shared folder, exactly as
// given. A key that would leave its folder or that a Windows share refuses is refused here, before
// anything is written: a slash or backslash, "." or "..", a control character, one of : * ? " < > |,
// a dot or blank at the end, or a reserved device name (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9,
// with or without an extension). The empty name is left alone.
// Returns an empty string for a usable key, else the message for the user.
QString keyProblem(const QString& key, KeyKind kind);

// Throws StoreError with that message.
void checkKey(const QString& key, KeyKind kind);

} // namespace store
