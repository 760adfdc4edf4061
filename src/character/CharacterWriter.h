#pragma once

#include "character/CharacterData.h"

#include <QByteArray>

namespace character {

// Writes a character in the binary character format (version 2), the form the reader reads: our
// own characters are made with it from their source art.
class CharacterWriter {
public:
    enum class Images { Compressed, Uncompressed };
    static QByteArray write(const CharacterData& data, Images images = Images::Compressed);
};

} // namespace character
