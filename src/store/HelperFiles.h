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

// The helper file of `target` with `suffix`: one name for every letter-case form of the target.
inline QString helperPathFor(const QString& target, const QString& suffix)
{
    const qsizetype cut = target.lastIndexOf('\\') + 1;
    return target.left(cut) + target.mid(cut).toLower() + suffix;
}

} // namespace store
