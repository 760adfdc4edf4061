// Writes the fuzz run's first inputs: small characters from the writer, compressed and not.
#include "SampleCharacter.h"
#include "character/CharacterWriter.h"

#include <QDir>
#include <QFile>

// Takes the output folder as its only argument; any other count exits with 2, and a failed open or
// write exits with 1.
int main(int argc, char* argv[])
{
    if (argc != 2)
        return 2;
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    character::testing::SampleOptions options;
    options.width = 9;
    options.height = 7;
    options.framesPerAnimation = 2;
    const character::CharacterData data = character::testing::sampleCharacter(options);
    int written = 0;
    // One 9×7 character with two frames per animation is written twice, as sample-0.acs compressed
    // and sample-1.acs uncompressed, the counter naming the files in loop order.
    for (auto images : {character::CharacterWriter::Images::Compressed, character::CharacterWriter::Images::Uncompressed}) {
        QFile file(folder.filePath(QStringLiteral("sample-%1.acs").arg(written++)));
        if (!file.open(QIODevice::WriteOnly) || file.write(character::CharacterWriter::write(data, images)) < 0)
            return 1;
    }
    return 0;
}
