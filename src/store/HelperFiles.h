#pragma once

#include <QString>

namespace store {

// Files the program keeps beside shared files for its own use: the lock that serialises writers of
// one file, the complete new content kept while a file is overwritten in place, and the copy that
// a local folder writes before it takes the place of the old file. Every one of their names ends in
// one of these suffixes, never in ".txt" as every file a user names does, so no name a user gives
// is ever taken for one of them; each adds at most 40 bytes to the name of the file it serves.
// They never show in a list that a screen shows.
inline const QString lockSuffix = QStringLiteral(".parlo-lock");
inline const QString pendingSuffix = QStringLiteral(".parlo-pending");
inline const QString tempSuffix = QStringLiteral(".parlo-tmp");

inline bool isHelperFile(const QString& name)
{
    for (const QString* suffix : {&lockSuffix, &pendingSuffix, &tempSuffix}) {
        if (name.endsWith(*suffix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The helper file of `target` with `suffix`: one name for every name that finds the target. Names
// are found by comparing them character by character, each folded on its own (QString::compare
// ignoring case), so the helper's name folds them the same way: toLower() kept "ΟΜΑΔΑΣ" and
// "ομαδας" (one file) apart and made "İzmir" and "i̇zmir" (two files) one. A server that matches
// names itself may keep apart some names folded together here ("ſ" and "s" on Samba): those two
// files then share helper files, and a pending file records its target and the content it read, so
// it is never carried out over the other.
inline QString helperPathFor(const QString& target, const QString& suffix)
{
    const qsizetype cut = target.lastIndexOf('\\') + 1;
    return target.left(cut) + target.mid(cut).toCaseFolded() + suffix;
}

} // namespace store
