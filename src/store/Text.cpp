/*
 * Reads and writes the store's text files. It splits bytes into lines, checks and flattens
 * one-line input, and prepares text for display by dropping unpaired direction controls, capping
 * stacked marks and isolating right-to-left text. Codec picks ASCII, UTF-8 or the legacy code page
 * line by line. EditableText keeps each line's raw bytes and line end from pieces(), and bytes()
 * uses keptLines() to match edited lines back to the originals. Lines the user left alone are then
 * written with their old bytes unchanged.
 */
#include "store/Text.h"

#include <algorithm>
#include <vector>

namespace store::text {

namespace {

// True for every control character, tab included, and for the Unicode line and paragraph
// separators; isOneLine, withStandIns and asOneLine all judge by this.
bool breaksTheLine(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control:  // C0 and C1 controls (CR, LF, tab, NEL ...) and DEL
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

// Cuts at each LF and drops one CR right before it, so "a\r\nb\n" gives ["a", "b"]: a final LF
// adds no empty line, a lone CR elsewhere stays in the line, and empty bytes give an empty list.
QList<QByteArray> lines(const QByteArray& bytes)
{
    QList<QByteArray> result;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) {
            result.append(bytes.mid(start));
            break;
        }
        qsizetype lineEndsAt = end;
        if (lineEndsAt > start && bytes.at(lineEndsAt - 1) == '\r')
            --lineEndsAt;
        result.append(bytes.mid(start, lineEndsAt - start));
        start = end + 1;
    }
    return result;
}

QByteArray firstLine(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf('\n');
    // Only the bytes up to the first LF are split; empty input gives an empty array through
    // value(0).
    return lines(end < 0 ? bytes : bytes.left(end + 1)).value(0);
}

QByteArray inFront(const QByteArray& line, const QByteArray& old)
{
    return line + lineEnd + old;
}

bool isOneLine(const QString& text)
{
    return std::none_of(text.begin(), text.end(), breaksTheLine);
}

// Empty when the text is acceptable; otherwise a message for the user naming the box.
QString oneLineProblem(const QString& text, const QString& boxName)
{
    if (isOneLine(text))
        return {};
    return QStringLiteral("The %1 can only be one line: it must not hold a line break or any other control "
                          "character (a paste may bring them along). Nothing was saved; please correct it.")
        .arg(boxName);
}

QString withStandIns(QString text)
{
    // One U+FFFD for each breaking character, so the length and positions of the rest are
    // unchanged.
    std::replace_if(text.begin(), text.end(), breaksTheLine, QChar(QChar::ReplacementCharacter));
    return text;
}

namespace {

enum class Direction { None, Embeds, EndsEmbedding, Isolates, EndsIsolate };

Direction directionControl(char32_t c)
{
    switch (c) {
    case 0x202A:  // left-to-right embedding
    case 0x202B:  // right-to-left embedding
    case 0x202D:  // left-to-right override
    case 0x202E:  // right-to-left override
        return Direction::Embeds;
    case 0x202C:  // pop directional formatting
        return Direction::EndsEmbedding;
    case 0x2066:  // left-to-right isolate
    case 0x2067:  // right-to-left isolate
    case 0x2068:  // first strong isolate
        return Direction::Isolates;
    case 0x2069:  // pop directional isolate
        return Direction::EndsIsolate;
    default:
        return Direction::None;
    }
}

// Direction controls count as turning right-to-left, so any kept control gets the text wrapped in
// an isolate by isolated().
bool turnsRightToLeft(char32_t c)
{
    switch (QChar::direction(c)) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
        return true;
    default:
        return directionControl(c) != Direction::None;
    }
}

bool isCombiningMark(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

// Which of `text`'s direction controls open and close in pairs: only those are kept.
std::vector<bool> pairedControls(const QList<uint>& text)
{
    // Deeper than this no writing needs; the text layout gives up at 125.
    constexpr std::size_t deepest = 16;
    // Every point starts out kept; `open` holds the indices of openers not yet closed, innermost
    // last.
    std::vector<bool> kept(text.size(), true);
    std::vector<qsizetype> open;
    for (qsizetype i = 0; i < text.size(); ++i) {
        switch (directionControl(text[i])) {
        case Direction::None:
            break;
        case Direction::Embeds:
        case Direction::Isolates:
            // Openers past the sixteenth level are dropped, and the closer that would have matched
            // them then finds another opener or is dropped too.
            if (open.size() < deepest)
                open.push_back(i);
            else
                kept[i] = false;
            break;
        case Direction::EndsEmbedding:
            // A pop of formatting closes only an embedding that is innermost; one that would reach
            // through an open isolate is dropped.
            if (!open.empty() && directionControl(text[open.back()]) == Direction::Embeds)
                open.pop_back();
            else
                kept[i] = false;
            break;
        case Direction::EndsIsolate: {
            // It closes the nearest isolate, and so would any embedding left open inside it.
            auto isolate = std::find_if(open.rbegin(), open.rend(), [&](qsizetype at) {
                return directionControl(text[at]) == Direction::Isolates;
            });
            if (isolate == open.rend()) {
                kept[i] = false;
                break;
            }
            // `first` is the isolate's position in forward order; embeddings opened after it are
            // dropped, so LRI RLE PDI keeps LRI and PDI and drops RLE.
            const auto first = isolate.base() - 1;
            for (auto inside = first + 1; inside != open.end(); ++inside)
                kept[*inside] = false;
            open.erase(first, open.end());
            break;
        }
        }
    }
    // Openers never closed are dropped, so no kept control reaches past the end of the text.
    for (const qsizetype unclosed : open)
        kept[unclosed] = false;
    return kept;
}

} // namespace

QString isolated(const QString& text)
{
    // Enough for any writing (Vietnamese stacks two, Tibetan a few more); more only draws over the
    // lines around.
    constexpr int marksShown = 4;
    const QList<uint> points = withStandIns(text).toUcs4();
    const std::vector<bool> kept = pairedControls(points);
    QString shown;
    shown.reserve(text.size() + 2);
    bool rightToLeft = false;
    int marks = 0;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const char32_t c = points[i];
        if (!kept[i])
            continue;
        // Counts combining marks in a row after a base; a base followed by six marks is shown with
        // four.
        marks = isCombiningMark(c) ? marks + 1 : 0;
        if (marks > marksShown)
            continue;
        // One right-to-left character or kept control anywhere wraps the whole result in FSI ...
        // PDI, keeping it from reordering the text around it.
        rightToLeft = rightToLeft || turnsRightToLeft(c);
        if (QChar::requiresSurrogates(c)) {
            shown += QChar(QChar::highSurrogate(c));
            shown += QChar(QChar::lowSurrogate(c));
        } else {
            shown += QChar(c);
        }
    }
    if (!rightToLeft)
        return shown;
    return QChar(0x2068) + shown + QChar(0x2069);
}

// Each run of breaking characters becomes a single space: "a\r\n\tb" gives "a b".
QString asOneLine(const QString& text)
{
    QString line;
    line.reserve(text.size());
    bool inRun = false;
    for (const QChar c : text) {
        if (!breaksTheLine(c)) {
            line.append(c);
            inRun = false;
        } else if (!inRun) {
            line.append(QLatin1Char(' '));
            inRun = true;
        }
    }
    return line;
}

// True only when the line has at least one byte of 0x80 or above and every such sequence is
// well-formed UTF-8; pure ASCII gives false. Lead bytes 0x80 to 0xC1 and 0xF5 and above leave
// `second` false and fail at once.
bool isUtf8WithHighBytes(const QByteArray& line)
{
    const auto* byte = reinterpret_cast<const unsigned char*>(line.constData());
    const auto* end = byte + line.size();
    bool high = false;
    auto continuation = [&](const unsigned char* at, unsigned char low = 0x80, unsigned char highest = 0xBF) {
        return at < end && *at >= low && *at <= highest;
    };
    while (byte < end) {
        const unsigned char lead = *byte;
        if (lead < 0x80) {
            ++byte;
            continue;
        }
        high = true;
        int length = 0;
        bool second = false;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            second = continuation(byte + 1);
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            // No overlong forms, no surrogates.
            length = 3;
            second = continuation(byte + 1, lead == 0xE0 ? 0xA0 : 0x80, lead == 0xED ? 0x9F : 0xBF);
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            // No overlong forms, nothing above U+10FFFF.
            length = 4;
            second = continuation(byte + 1, lead == 0xF0 ? 0x90 : 0x80, lead == 0xF4 ? 0x8F : 0xBF);
        }
        if (!second)
            return false;
        for (int i = 2; i < length; ++i) {
            if (!continuation(byte + i))
                return false;
        }
        byte += length;
    }
    return high;
}

namespace {

bool isAscii(const QByteArray& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// A file cut at every LF: the text of each piece and the line end after it (CR LF, LF, or nothing
// for the last piece).
struct Piece {
    QByteArray text;
    QByteArray end;
};

// Always yields at least one piece: "a\r\nb\n" gives ("a", CR LF), ("b", LF), ("", nothing).
// Unlike lines(), the empty last piece is kept, so an edit can restore the final LF.
QList<Piece> pieces(const QByteArray& bytes)
{
    QList<Piece> result;
    qsizetype start = 0;
    while (true) {
        const qsizetype lf = bytes.indexOf('\n', start);
        if (lf < 0) {
            result.append({bytes.mid(start), {}});
            return result;
        }
        const qsizetype textEnd = lf > start && bytes.at(lf - 1) == '\r' ? lf - 1 : lf;
        result.append({bytes.mid(start, textEnd - start), bytes.mid(textEnd, lf + 1 - textEnd)});
        start = lf + 1;
    }
}

// For each line of `edited`, the line of `original` it was kept from, or -1: the longest run of
// lines both share, in order (the lines before and after an edit are matched first, so that a
// long file costs little).
std::vector<qsizetype> keptLines(const QStringList& original, const QStringList& edited)
{
    // Matching the common start and end first; `back` is bounded by what `front` took, so a line
    // is never matched twice.
    std::vector<qsizetype> kept(size_t(edited.size()), -1);
    qsizetype front = 0;
    while (front < original.size() && front < edited.size() && original[front] == edited[front]) {
        kept[size_t(front)] = front;
        ++front;
    }
    qsizetype back = 0;
    while (back < original.size() - front && back < edited.size() - front &&
           original[original.size() - 1 - back] == edited[edited.size() - 1 - back]) {
        kept[size_t(edited.size() - 1 - back)] = original.size() - 1 - back;
        ++back;
    }
    const qsizetype rows = original.size() - front - back;
    const qsizetype columns = edited.size() - front - back;
    // A middle too large to compare line by line is written anew; what is around it still keeps its bytes.
    constexpr qsizetype largestTable = 4'000'000;
    // With one side's middle empty or the table over four million cells, the middle lines stay -1
    // and are encoded anew.
    if (rows == 0 || columns == 0 || (rows + 1) * (columns + 1) > largestTable)
        return kept;
    std::vector<int> common(size_t((rows + 1) * (columns + 1)), 0);
    auto at = [&](qsizetype row, qsizetype column) -> int& { return common[size_t(row * (columns + 1) + column)]; };
    // common(row, column) is the length of the longest shared run of the middles from those lines
    // on, filled from the end backwards.
    for (qsizetype row = rows - 1; row >= 0; --row) {
        for (qsizetype column = columns - 1; column >= 0; --column) {
            at(row, column) = original[front + row] == edited[front + column]
                                  ? at(row + 1, column + 1) + 1
                                  : std::max(at(row + 1, column), at(row, column + 1));
        }
    }
    qsizetype row = 0;
    qsizetype column = 0;
    // Walks forward taking equal lines as kept and otherwise stepping past the line whose skipping
    // loses less of that length.
    while (row < rows && column < columns) {
        if (original[front + row] == edited[front + column]) {
            kept[size_t(front + column)] = front + row;
            ++row;
            ++column;
        } else if (at(row + 1, column) >= at(row, column + 1)) {
            ++row;
        } else {
            ++column;
        }
    }
    return kept;
}

} // namespace

// A legacy line whose bytes happen to be valid UTF-8 is read as UTF-8, which is why encodeLine()
// checks its round trip.
QString Codec::decodeLine(const QByteArray& line) const
{
    if (isAscii(line))
        return QString::fromLatin1(line);
    if (isUtf8WithHighBytes(line))
        return QString::fromUtf8(line);
    return legacy_.decode(line);
}

QByteArray Codec::encodeLine(const QString& line) const
{
    if (isAscii(line))
        return line.toLatin1();
    // Legacy bytes that happen to be valid UTF-8 would be read as UTF-8: those lines go as UTF-8.
    const std::optional<QByteArray> legacy = legacy_.encode(line);
    // Legacy bytes are used only if decoding them gives the same line back; otherwise, or when the
    // code page cannot hold it, the line goes as UTF-8.
    if (legacy && decodeLine(*legacy) == line)
        return *legacy;
    return line.toUtf8();
}

QString Codec::decode(const QByteArray& bytes) const
{
    // Line ends are copied as they were, CR LF or LF, so decoding keeps the file's shape.
    QString text;
    for (const Piece& piece : pieces(bytes))
        text += decodeLine(piece.text) + QString::fromLatin1(piece.end);
    return text;
}

EditableText::EditableText(const QByteArray& bytes, const Codec& codec)
{
    // The three lists stay parallel, one entry per piece, so an index into lines_ also reaches
    // that line's raw bytes and line end.
    lines_.clear();
    raw_.clear();
    ends_.clear();
    for (const Piece& piece : pieces(bytes)) {
        lines_.append(codec.decodeLine(piece.text));
        raw_.append(piece.text);
        ends_.append(piece.end);
    }
}

QByteArray EditableText::bytes(const QStringList& edited, const Codec& codec) const
{
    const std::vector<qsizetype> kept = keptLines(lines_, edited);
    QByteArray result;
    for (qsizetype i = 0; i < edited.size(); ++i) {
        const qsizetype from = kept[size_t(i)];
        // A kept line is written with its original raw bytes rather than re-encoded, so its legacy
        // or UTF-8 form survives edits elsewhere.
        result += from >= 0 ? raw_[from] : codec.encodeLine(edited[i]);
        if (i + 1 < edited.size())
            result += from >= 0 && !ends_[from].isEmpty() ? ends_[from] : lineEnd;
    }
    return result;
}

} // namespace store::text
