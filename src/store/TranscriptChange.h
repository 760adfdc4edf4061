#pragma once

#include <QByteArray>

namespace store::text {

// How much of a transcript's beginning a reader keeps to tell later how the file changed. Writers
// only put lines in front of a transcript or replace it whole, so the old beginning found right
// after a new head means the file grew by that head.
inline constexpr qsizetype seenPrefixSize = 4096;

// What a reader keeps of a transcript it has read: its first bytes (all of them when the file is
// shorter than seenPrefixSize) and its size. Nobody has to keep a huge file around for this.
struct Seen {
    QByteArray prefix;
    qsizetype size = -1;  // -1: nothing read yet, so any content is news

    static Seen of(const QByteArray& bytes);
    static Seen of(const QByteArray& start, qsizetype size);
};

struct TranscriptChange {
    enum class Kind {
        Unchanged,  // same size, same beginning
        NewHead,    // new lines in front of the old content, which is untouched as far as kept
        Replaced    // anything else: shorter, a different beginning, never read before
    };
    Kind kind = Kind::Replaced;
    qsizetype headSize = 0;  // NewHead: the bytes in front, ending at a line end

    QByteArray head(const QByteArray& now) const { return now.left(headSize); }
};

// Compares what was seen with the file now. `nowStart` is the new file's beginning (the whole file
// or at least its first headSize + seenPrefixSize bytes) and `nowSize` its size; with fewer bytes
// than that a growth cannot be told and counts as a replacement.
TranscriptChange compare(const Seen& before, const QByteArray& nowStart, qsizetype nowSize);
inline TranscriptChange compare(const Seen& before, const QByteArray& now)
{
    return compare(before, now, now.size());
}

} // namespace store::text
