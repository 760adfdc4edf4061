#pragma once

#include "character/CharacterData.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <memory>

namespace agent {

// How a character looks and sounds, as its character file describes it. A file that is not in our
// format gives the default look.
struct CharacterLook {
    QString fullName;   // a longer name from the file, e.g. "Pip the parrot"; empty when none
    QString voice;      // an espeak-ng voice name; empty for the default voice
    QColor body = QColor(0x4f, 0x8f, 0xd8);
    QColor belly = QColor(0xd9, 0xe9, 0xfb);
    QColor accent = QColor(0xf2, 0xa6, 0x2b);
    QColor balloon = QColor(0xff, 0xfd, 0xf2);
    QImage picture;     // when set, drawn instead of the figure
    // A character in the binary character format: its pictures, animations and balloon.
    std::shared_ptr<const character::CharacterData> animated;
};

// Reads character files (extension .acs): the binary character format (version 2), or our own
// short UTF-8 text files:
//
//   [Parlo Character]
//   Name=Pip the parrot
//   Voice=en-us
//   Body=#2f9e62
//   Picture=pip.png
//
// In a text file the first line that holds anything must be the heading; any other text file is
// still a character, with the default look. A binary character file that cannot be read (damaged,
// or of a kind we do not read) is an error.
class CharacterFile {
public:
    static constexpr const char* heading = "[Parlo Character]";

    // False, with `error` set for the user, when the file cannot be read.
    static bool read(const QString& path, CharacterLook* look, QString* error);
};

} // namespace agent
