#pragma once

#include "character/CharacterData.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace character {

// Reads the binary character format (version 2). Everything in a file is untrusted: every count,
// offset and size is checked against the file, a compressed block never yields more than it
// declares, and the whole of what a file may make the reader hold is bounded.
class CharacterReader {
public:
    static constexpr qint64 fileSizeLimit = 64 * 1024 * 1024;
    static constexpr int imageSideLimit = 2048;
    // The most the pictures, regions and sounds of one file may take once read.
    static constexpr qint64 decodedLimit = 256 * 1024 * 1024;

    enum class Kind {
        Character,       // the binary character format, version 2
        Compound,        // an older character file: a compound document (version 1.5)
        WebCharacter,    // the web form's character file (.acf)
        WebAnimation,    // one animation of the web form (.aca)
        Other,
    };
    // What `start`, the first bytes of the file called `fileName`, show it to be.
    static Kind recognise(QByteArrayView start, const QString& fileName);

    // The character in `bytes`; nullopt, with `error` set to why (for the user, after "could not
    // be read: "), when it is not one or is damaged.
    static std::optional<CharacterData> read(QByteArrayView bytes, QString* error);

    // The character in the file at `path`; nullopt, with `error` set for the user (naming the file)
    // when it cannot be read.
    static std::optional<CharacterData> readFile(const QString& path, QString* error);
};

} // namespace character
