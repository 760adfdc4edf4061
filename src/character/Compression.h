#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// The bit stream compression of the binary character format: a zero byte, then a stream of bits
// (each byte's lowest bit first) that either give one byte or copy earlier output, ended by a copy
// from the reserved distance 0xFFFFF, then six 0xFF bytes.
namespace character {

// The bytes `compressed` stands for, which must be exactly `size` of them. Never writes or reads
// beyond either bound; nullopt, with `error` set, when the stream is damaged.
std::optional<QByteArray> decompress(QByteArrayView compressed, qsizetype size, QString* error);

QByteArray compress(QByteArrayView data);

} // namespace character
