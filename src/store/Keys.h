#pragma once

#include <QString>

namespace store {

// What a key's file name adds to the key.
inline const QString keyExtension = QStringLiteral(".txt");

// The longest file name a share takes, in bytes of UTF-8 (local file systems and Samba alike).
inline constexpr int longestFileNameBytes = 255;
// What the program's helper files beside a shared file (its lock, the copy a write keeps while it
// works) add to that file's name at most. Every helper name stays within it, so a key whose file
// name leaves this much room never fails later on a helper file's name.
inline constexpr int helperNameReserveBytes = 40;

enum class KeyKind { RoomName, LoginName, UserName };

// Room names, login names and typed user names become file names in the shared folder, exactly as
// given. A key that would leave its folder, that a Windows share refuses or that hides what it is,
// is refused here, before anything is written: a slash or backslash, "." or "..", a control
// character, one of : * ? " < > |, an invisible format character (bidi controls, zero-width
// characters), a dot or blank at the end, a reserved device name (CON, PRN, AUX, NUL, CONIN$,
// CONOUT$, CLOCK$, COM1-COM9, LPT1-LPT9, COM and LPT with a superscript 1-3, with or without an
// extension), or a name whose file name with its helper files' reserve exceeds the longest file name.
// The empty name is left alone.
// Returns an empty string for a usable key, else the message for the user.
QString keyProblem(const QString& key, KeyKind kind);

// Throws StoreError with that message.
void checkKey(const QString& key, KeyKind kind);

} // namespace store
