#pragma once

#include <QString>

namespace store {

// Files the program keeps beside shared files for its own use: the lock that serialises writers of
// one file, and the copy that a local folder writes before it takes the place of the old file.
// They never show in a list that a screen shows.
inline const QString lockSuffix = QStringLiteral(".parlo-lock");
inline const QString tempMarker = QStringLiteral(".parlo-tmp-");

inline bool isHelperFile(const QString& name)
{
    return name.endsWith(lockSuffix, Qt::CaseInsensitive) || name.contains(tempMarker, Qt::CaseInsensitive);
}

} // namespace store
