/*
 * Decodes and encodes the format's bit stream. Bits are read and written lowest bit of each byte
 * first, and each token is either a 0 bit and eight literal bits, or a 1 bit that starts a copy.
 * In a copy, up to three 1 bits choose one of four distance widths, the distance follows, then a
 * length given as a run of 1 bits ended by a 0 and that many more bits. `decompress` fills exactly
 * the declared size, checking every distance and count against what has been written, and then
 * requires the end sequence or nothing. `compress` is a greedy encoder that finds matches through
 * a hash of three bytes and emits the same tokens.
 */
#include "character/Compression.h"

#include <QList>

#include <array>

namespace character {

namespace {

// Distances come in four widths; each adds its base so that the ranges follow one another.
struct DistanceCode {
    // The 1 bits after the copy flag, the width of the distance field and the value added to it.
    // With these, distances 1–64 take 6 bits, 65–576 take 9, 577–4672 take 12, and 4673 upward
    // take 20.
    int prefixOnes;
    int bits;
    quint32 base;
};
constexpr std::array<DistanceCode, 4> distanceCodes{{{0, 6, 1}, {1, 9, 65}, {2, 12, 577}, {3, 20, 4673}}};
// This all-ones 20-bit value marks the end of the stream and is never a distance.
constexpr quint32 endOfStream = 0xfffff;
// The longest run of length 1 bits allowed; it bounds a copy to `maxCopy` bytes.
constexpr int maxLengthOnes = 11;

class BitReader {
public:
    explicit BitReader(QByteArrayView bytes) : bytes_(bytes) {}

    bool atEnd() const { return position_ >= quint64(bytes_.size()) * 8; }
    // One bit; false with `ok_` cleared once the stream is used up.
    quint32 bit()
    {
        if (atEnd()) {
            ok_ = false;
            return 0;
        }
        // Position 10 reads byte 1, bit 2.
        const quint32 value = (quint8(bytes_[qsizetype(position_ / 8)]) >> (position_ % 8)) & 1;
        ++position_;
        return value;
    }
    // The value is assembled lowest bit first. Once the input runs out the missing bits count as
    // 0, so callers check `ok()` after each group.
    quint32 bits(int count)
    {
        quint32 value = 0;
        for (int i = 0; i < count; ++i)
            value |= bit() << i;
        return value;
    }
    bool ok() const { return ok_; }

private:
    QByteArrayView bytes_;
    quint64 position_ = 0;
    bool ok_ = true;
};

class BitWriter {
public:
    // A fresh zero byte is started whenever `used_` wraps to 0, which mirrors BitReader's order.
    void bits(quint32 value, int count)
    {
        for (int i = 0; i < count; ++i) {
            if (used_ == 0)
                bytes_.append('\0');
            if ((value >> i) & 1)
                bytes_.back() = char(quint8(bytes_.back()) | (1u << used_));
            used_ = (used_ + 1) % 8;
        }
    }
    // `count` must stay below 32; the callers pass at most 11.
    void ones(int count) { bits((1u << count) - 1, count); }
    QByteArray take() { return std::move(bytes_); }

private:
    QByteArray bytes_;
    int used_ = 0;
};

// Whether what follows a full output is the end of the stream: the end sequence, or nothing (a
// stream cut right after its last copy still gave all it declared).
bool endsHere(BitReader& in)
{
    // The copy flag, three prefix 1 bits and a 20-bit distance. The end sequence works out to 24
    // one bits.
    const quint32 marker = in.bits(1 + 3 + 20);
    constexpr quint32 endSequence = 0xf | endOfStream << 4;
    // A stream that runs out during the marker also counts as ended.
    return !in.ok() || marker == endSequence;
}

} // namespace

std::optional<QByteArray> decompress(QByteArrayView compressed, qsizetype size, QString* error)
{
    if (compressed.isEmpty()) {
        *error = QStringLiteral("a compressed block is empty");
        return std::nullopt;
    }
    BitReader in(compressed.sliced(1));  // the first byte is always zero and not part of the stream
    // The buffer is exactly `size` long, and every store below is checked against it.
    QByteArray out(size, Qt::Uninitialized);
    qsizetype written = 0;
    while (written < size) {
        if (in.bit() == 0) {
            const quint32 value = in.bits(8);
            if (!in.ok())
                break;
            out[written++] = char(value);
            continue;
        }
        int ones = 0;
        // At three 1 bits no terminating 0 is read, because the 20-bit width has none (compare
        // `writeCopy`).
        while (ones < 3 && in.bit() == 1)
            ++ones;
        const DistanceCode& code = distanceCodes[size_t(ones)];
        const quint32 raw = in.bits(code.bits);
        if (!in.ok())
            break;
        // An end marker before `size` bytes have been written stops the loop, and the short output
        // is reported below.
        if (code.bits == 20 && raw == endOfStream)
            break;
        qsizetype count = code.bits == 20 ? 3 : 2;
        int lengthOnes = 0;
        while (in.bit() == 1) {
            if (++lengthOnes > maxLengthOnes) {
                *error = QStringLiteral("a compressed block holds a copy longer than the format allows");
                return std::nullopt;
            }
        }
        // The count is base + 2^n − 1 + n further bits. For example, length bits 1,1,0 and then
        // the value 1 give 2 + 3 + 1 = 6 for a short distance.
        count += (qsizetype(1) << lengthOnes) - 1 + in.bits(lengthOnes);
        if (!in.ok())
            break;
        const qsizetype distance = qsizetype(raw) + code.base;
        if (distance > written) {
            *error = QStringLiteral("a compressed block copies from before its start");
            return std::nullopt;
        }
        if (count > size - written) {
            *error = QStringLiteral("a compressed block runs past its declared size");
            return std::nullopt;
        }
        // Copying one byte at a time lets a copy overlap its own output, so distance 1 with count
        // 5 repeats the last byte five times.
        for (qsizetype i = 0; i < count; ++i, ++written)
            out[written] = out[written - distance];
    }
    if (written < size) {
        *error = QStringLiteral("a compressed block ends before its declared size");
        return std::nullopt;
    }
    if (!endsHere(in)) {
        *error = QStringLiteral("a compressed block runs past its declared size");
        return std::nullopt;
    }
    return out;
}

namespace {

// The longest copy one sequence can give: the base count and eleven length bits.
constexpr qsizetype maxCopy = 2 + (qsizetype(1) << (maxLengthOnes + 1)) - 2;
// The largest 20-bit distance that is not the reserved marker: 0xFFFFE + 4673.
constexpr qsizetype maxDistance = qsizetype(endOfStream) - 1 + 4673;

// The first width whose range covers `distance` is used. For distance 100 with count 6: the 6-bit
// limit is 65, so the 9-bit code is taken and writes 1, 1, 0, then 35 in 9 bits. extra is 4, the
// smallest n with 4 < 2^(n+1) − 1 is 2, so it writes 1, 1, 0, then 4 − 3 = 1 in 2 bits. `distance`
// must be at most `maxDistance` and `count` at most `maxCopy`.
void writeCopy(BitWriter& out, qsizetype distance, qsizetype count)
{
    out.bits(1, 1);
    for (const DistanceCode& code : distanceCodes) {
        const qsizetype limit = code.base + (qsizetype(1) << code.bits) - (code.bits == 20 ? 1 : 0);
        if (distance >= limit)
            continue;
        out.ones(code.prefixOnes);
        if (code.prefixOnes < 3)
            out.bits(0, 1);
        out.bits(quint32(distance - code.base), code.bits);
        qsizetype extra = count - (code.bits == 20 ? 3 : 2);
        int lengthOnes = 0;
        while (extra >= (qsizetype(1) << (lengthOnes + 1)) - 1)
            ++lengthOnes;
        out.ones(lengthOnes);
        out.bits(0, 1);
        out.bits(quint32(extra - ((qsizetype(1) << lengthOnes) - 1)), lengthOnes);
        return;
    }
}

// `from` comes before `at`, and the comparison may run into bytes being matched, so `from = at -
// 1` measures a run. The length is capped by `maxCopy` and by the bytes left.
qsizetype matchLength(QByteArrayView data, qsizetype from, qsizetype at)
{
    qsizetype length = 0;
    const qsizetype limit = std::min(maxCopy, data.size() - at);
    while (length < limit && data[from + length] == data[at + length])
        ++length;
    return length;
}

} // namespace

QByteArray compress(QByteArrayView data)
{
    // Greedy: at each byte the longest copy among the last place its three bytes were seen and the
    // byte before (runs), else the byte itself.
    constexpr int hashBits = 15;
    QList<qsizetype> lastSeen(1 << hashBits, -1);
    auto hashAt = [&](qsizetype at) {
        // A multiplicative hash of the three bytes; the top 15 bits index `lastSeen`.
        const quint32 v = quint32(quint8(data[at])) | quint32(quint8(data[at + 1])) << 8 | quint32(quint8(data[at + 2])) << 16;
        return (v * 2654435761u) >> (32 - hashBits);
    };
    BitWriter out;
    qsizetype at = 0;
    while (at < data.size()) {
        qsizetype bestLength = 0;
        qsizetype bestDistance = 0;
        if (at > 0) {
            bestLength = matchLength(data, at - 1, at);
            bestDistance = 1;
        }
        // A hash needs three bytes, so the last two positions are never entered into the table.
        if (at + 2 < data.size()) {
            const quint32 hash = hashAt(at);
            const qsizetype candidate = lastSeen[hash];
            if (candidate >= 0 && at - candidate <= maxDistance) {
                const qsizetype length = matchLength(data, candidate, at);
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = at - candidate;
                }
            }
            lastSeen[hash] = at;
        }
        // Copies at a 20-bit distance have a base count of 3 in the decoder, so shorter matches
        // there are sent as literals.
        const qsizetype minimum = bestDistance >= 4673 ? 3 : 2;
        if (bestLength >= minimum) {
            writeCopy(out, bestDistance, bestLength);
            // Positions inside the copy are still entered, so later matches can start from them.
            for (qsizetype i = at + 1; i < at + bestLength && i + 2 < data.size(); ++i)
                lastSeen[hashAt(i)] = i;
            at += bestLength;
        } else {
            out.bits(0, 1);
            out.bits(quint8(data[at]), 8);
            ++at;
        }
    }
    out.bits(1, 1);
    out.ones(3);
    out.bits(endOfStream, 20);
    // The leading zero is the byte that `decompress` skips.
    return QByteArray(1, '\0') + out.take() + QByteArray(6, char(0xff));
}

} // namespace character
