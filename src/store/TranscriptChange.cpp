/*
 * Records what a reader keeps of a transcript and classifies a later read against it by size and
 * kept prefix: Seen::of trims the beginning to seenPrefixSize bytes, and compare looks for that
 * old beginning right after any growth.
 */
#include "store/TranscriptChange.h"

#include <algorithm>

namespace store::text {

Seen Seen::of(const QByteArray& bytes)
{
    return of(bytes, bytes.size());
}

Seen Seen::of(const QByteArray& start, qsizetype size)
{
    return {start.left(std::min(seenPrefixSize, size)), size};
}

TranscriptChange compare(const Seen& before, const QByteArray& nowStart, qsizetype nowSize)
{
    using Kind = TranscriptChange::Kind;
    if (before.size < 0 || nowSize < before.size)
        return {Kind::Replaced};
    const qsizetype growth = nowSize - before.size;
    const QByteArrayView oldBeginning(before.prefix);
    if (nowStart.size() < growth + oldBeginning.size())
        return {Kind::Replaced};
    // For example, with 100 bytes seen before (all kept) and 130 bytes now, the old bytes must sit
    // at offsets 30 to 129 of nowStart, and the 30 bytes in front must end with LF.
    if (QByteArrayView(nowStart).sliced(growth, oldBeginning.size()) != oldBeginning)
        return {Kind::Replaced};
    if (growth == 0)
        return {Kind::Unchanged};
    // A writer puts whole lines in front: the head ends with its line end.
    if (nowStart.at(growth - 1) != '\n')
        return {Kind::Replaced};
    return {Kind::NewHead, growth};
}

} // namespace store::text
