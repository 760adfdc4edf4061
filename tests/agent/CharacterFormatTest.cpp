/*
 * Tests the binary character format end to end: the compression codec alone, a write-then-read
 * round trip of the sample character with both image encodings, picture composition, language
 * choice, and many kinds of damage. Each kind of damage must make the read return nothing with a
 * specific error rather than crash. The damage tests patch 32-bit little-endian fields of a
 * freshly written file through two helpers. They first read the offsets of the lists from fixed
 * places at the start of the file, then patch fields at the places those offsets point to. The
 * offsets therefore follow wherever the writer put each block.
 */
#include "SampleCharacter.h"
#include "character/CharacterReader.h"
#include "character/CharacterWriter.h"
#include "character/Compression.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace character;
using character::testing::sampleCharacter;

namespace {

// Turns a failed decompress into the bytes "failed", so the comparison fails and the error text
// says why.
QByteArray readBack(const QByteArray& compressed, qsizetype size, QString* error)
{
    std::optional<QByteArray> bytes = decompress(compressed, size, error);
    return bytes ? *bytes : QByteArray("failed");
}

// Byte i is shifted left by 8 * i, so bytes 01 02 00 00 give 0x0201 = 513. The quint8 cast stops a
// byte above 0x7f from sign-extending into the upper bits. The caller must keep at + 3 inside the
// array.
quint32 u32At(const QByteArray& bytes, qsizetype at)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value |= quint32(quint8(bytes[at + i])) << (8 * i);
    return value;
}

// The inverse of u32At: writing 513 stores 01 02 00 00 in place, leaving the array's size
// unchanged.
void putU32(QByteArray& bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xff);
}

} // namespace

// The worked example of the format's description: a region header of 32 bytes.
TEST(CharacterCompression, DecodesTheWorkedExample)
{
    const QByteArray compressed = QByteArray::fromHex("00400004 10D09080 42ED9801 B7FFFFFF FFFFFF");
    QString error;
    // The expected length, 32, is passed as the declared size, and the decoder must produce
    // exactly that many bytes.
    const QByteArray decoded = readBack(compressed, 32, &error);
    // Both sides are compared as spaced hex, so a mismatch prints readable bytes.
    EXPECT_EQ(decoded.toHex(' '), QByteArray::fromHex("20000000 01000000 00000000 A8000000 00000000 00000000"
                                                      "00000000 00000000").toHex(' '))
        << error.toStdString();
}

TEST(CharacterCompression, RoundTripsEveryKindOfCopy)
{
    QByteArray noise(20000, '\0');
    // A fixed seed gives the same noise on every run, so a failure can be reproduced. Random bytes
    // give the compressor almost nothing to copy.
    QRandomGenerator random(7);
    for (char& c : noise)
        c = char(random.bounded(256));
    // A block repeated at a distance needs each of the four widths of distance.
    auto repeatedAt = [&](qsizetype distance) { return noise.left(distance) + noise.left(300); };
    const QList<QByteArray> cases = {
        {},
        QByteArray(1, 'x'),
        QByteArray("ab"),
        QByteArray(10000, '\0'),   // a run longer than one copy can give
        noise.left(5000),          // nothing to copy
        repeatedAt(40), repeatedAt(300), repeatedAt(3000), repeatedAt(15000),
        QByteArray("abcabcabcabcabd").repeated(500),
    };
    for (const QByteArray& data : cases) {
        QString error;
        const QByteArray compressed = compress(data);
        // Each input must decode to exactly itself when given its own length, including the empty
        // input with size 0.
        EXPECT_EQ(readBack(compressed, data.size(), &error), data) << data.size() << " bytes: " << error.toStdString();
    }
    // 10000 zero bytes must shrink below 100, which only happens if a run is coded as copies
    // rather than stored byte by byte.
    EXPECT_LT(compress(QByteArray(10000, '\0')).size(), 100);
}

TEST(CharacterCompression, RefusesDamagedStreams)
{
    const QByteArray example = QByteArray::fromHex("0040000410D0908042ED9801B7FFFFFFFFFFFF");
    QByteArray twelveOnes = QByteArray::fromHex("00") + QByteArray::fromHex("0400FEFF0F");  // byte 0x20, copy, 12 ones
    struct Case {
        const char* name;
        QByteArray compressed;
        qsizetype size;
        const char* error;
    };
    // The declared size is tested both ways against the example's 32 bytes: 20 is too few and 40
    // too many. The final case has an empty expected text, so it only requires a failure, because
    // contains("") holds for any string.
    const Case cases[] = {
        {"declares fewer bytes than it holds", example, 20, "runs past its declared size"},
        {"declares more bytes than it holds", example, 40, "ends before its declared size"},
        {"is cut short", example.left(6), 32, "ends before its declared size"},
        {"copies from before its start", QByteArray::fromHex("000100"), 8, "copies from before its start"},
        {"is empty", QByteArray(), 4, "is empty"},
        {"gives a copy too long", twelveOnes, 9000, ""},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(decompress(c.compressed, c.size, &error)) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << c.name << ": " << error.toStdString();
    }
}

// Parameterised over both image encodings, so the reader is checked on compressed and uncompressed
// pixel blocks alike.
class CharacterFormat : public ::testing::TestWithParam<CharacterWriter::Images> {};

TEST_P(CharacterFormat, ReadsBackWhatTheWriterWrote)
{
    const CharacterData written = sampleCharacter();
    QString error;
    const std::optional<CharacterData> read = CharacterReader::read(CharacterWriter::write(written, GetParam()), &error);
    ASSERT_TRUE(read) << error.toStdString();

    // The fixed numbers are the sample's own values, for example its 37 x 29 size and version 2.1.
    EXPECT_EQ(read->majorVersion, 2);
    EXPECT_EQ(read->minorVersion, 1);
    EXPECT_EQ(read->id, written.id);
    EXPECT_EQ(read->width, 37);
    EXPECT_EQ(read->height, 29);
    ASSERT_EQ(read->languages.size(), 2);
    EXPECT_EQ(read->languages[1].name, "Lottie");
    EXPECT_EQ(read->languages[1].extra, "extra");
    ASSERT_TRUE(read->voice);
    EXPECT_EQ(read->voice->speed, 160u);
    EXPECT_EQ(read->voice->pitch, 120);
    EXPECT_EQ(read->voice->style, "Bright");
    ASSERT_TRUE(read->balloon);
    EXPECT_EQ(read->balloon->lines, 3);
    EXPECT_EQ(read->balloon->charactersPerLine, 28);
    EXPECT_EQ(read->balloon->background, QColor(0xff, 0xf0, 0xc0));
    EXPECT_EQ(read->balloon->fontName, "Sans");
    EXPECT_EQ(read->balloon->fontWeight, 700);
    EXPECT_TRUE(read->balloon->italic);
    EXPECT_EQ(read->palette, written.palette);
    EXPECT_EQ(read->trayIconColour, written.trayIconColour);
    ASSERT_EQ(read->states.size(), written.states.size());
    for (qsizetype i = 0; i < written.states.size(); ++i) {
        EXPECT_EQ(read->states[i].name, written.states[i].name);
        EXPECT_EQ(read->states[i].animations, written.states[i].animations);
    }
    ASSERT_EQ(read->images.size(), written.images.size());
    for (qsizetype i = 0; i < written.images.size(); ++i) {
        EXPECT_EQ(read->images[i].width, written.images[i].width);
        EXPECT_EQ(read->images[i].pixels, written.images[i].pixels) << "image " << i;
        EXPECT_EQ(read->images[i].region, written.images[i].region) << "image " << i;
    }
    EXPECT_EQ(read->sounds, written.sounds);
    ASSERT_EQ(read->animations.size(), written.animations.size());
    // The sample names this animation "Speak", so finding it as "SPEAK" shows that the lookup
    // ignores case.
    const Animation* speak = read->animation("SPEAK");
    ASSERT_TRUE(speak);
    ASSERT_EQ(speak->frames.size(), 3);
    const Frame& frame = speak->frames[1];
    // The duration is stored in tens of milliseconds: 11 here is the 110 ms of frame 1 that the
    // player test relies on.
    EXPECT_EQ(frame.duration, 11);
    EXPECT_EQ(frame.exitFrame, 2);
    EXPECT_EQ(frame.images[0].x, 1);
    EXPECT_EQ(frame.images[0].y, -1);
    ASSERT_EQ(frame.branches.size(), 2);
    EXPECT_EQ(frame.branches[1].frame, 2);
    EXPECT_EQ(frame.branches[1].probability, 30);
    ASSERT_EQ(frame.mouths.size(), mouthCount);
    EXPECT_EQ(frame.mouths[3].mouth, Mouth::WideOpen3);
    EXPECT_TRUE(frame.mouths[3].replacesTopImage);
    // Index 4 of the written list is Speak, so this assumes the reader keeps the writer's order of
    // animations.
    EXPECT_EQ(frame.mouths[6].region, written.animations[4].frames[1].mouths[6].region);
    EXPECT_EQ(speak->frames[0].sound, 0);
    // An exit frame of -1 marks a frame with no exit branch.
    EXPECT_EQ(speak->frames[2].exitFrame, -1);
    EXPECT_EQ(read->animation("RestPose")->transition, Transition::ReturnAnimation);
    // Compared in upper case, so only the name, not its stored case, must match RestPose's own
    // name.
    EXPECT_EQ(read->animation("RestPose")->returnAnimation.toUpper(), "RESTPOSE");
}

INSTANTIATE_TEST_SUITE_P(Images, CharacterFormat,
                         ::testing::Values(CharacterWriter::Images::Compressed, CharacterWriter::Images::Uncompressed));

TEST(CharacterFormatPictures, DrawsRowsBottomUpWithTheTransparentColourSeeThrough)
{
    CharacterData data = sampleCharacter();
    Image& image = data.images[0];
    // Index 0 is the see-through palette entry, so the whole image starts transparent.
    image.pixels.fill('\0');
    // Setting only the first stored pixel to index 2 must colour the bottom-left pixel (0, 28)
    // with palette colour 2, qRgb(30, 200, 30), while the top-left pixel (0, 0) stays transparent.
    image.pixels[0] = 2;  // the first stored row is the picture's bottom row
    const QImage picture = data.picture(0);
    EXPECT_EQ(picture.size(), QSize(37, 29));
    EXPECT_EQ(picture.pixel(0, 28), qRgb(30, 200, 30));
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);

    // A mouth that replaces the top image leaves out the frame's own picture.
    const Frame& frame = data.animation("Speak")->frames[0];
    // Both compositions come out at the character's full 37 x 29 size, whatever the offsets of
    // their parts.
    const QImage open = data.compose(frame, Mouth::WideOpen1);
    const QImage closed = data.compose(frame, Mouth::Closed);
    EXPECT_EQ(open.size(), QSize(37, 29));
    EXPECT_NE(open, closed);
    EXPECT_EQ(qAlpha(open.pixel(0, 0)), 0);
}

TEST(CharacterFormatLanguages, PicksTheUsersLanguageElseEnglishElseTheFirst)
{
    CharacterData data;
    data.languages = {{0x040c, "Jacques", "", ""}, {0x0409, "Jack", "", ""}, {0x0407, "Jakob", "", ""}};
    EXPECT_EQ(data.localized(0x0407)->name, "Jakob");
    // 0x0807 and 0x0407 differ only in the high byte, and the lookup treats them as one language.
    EXPECT_EQ(data.localized(0x0807)->name, "Jakob");   // Swiss German: the same language
    EXPECT_EQ(data.localized(0x0411)->name, "Jack");    // Japanese: none, so English
    // Removing Jack leaves no English entry, so the first entry, Jacques, is chosen.
    data.languages.removeAt(1);
    EXPECT_EQ(data.localized(0x0411)->name, "Jacques");
    data.languages.clear();
    // With no languages the result is null, so callers must check it before use.
    EXPECT_EQ(data.localized(0x0409), nullptr);
    EXPECT_EQ(languageIdFor(QLocale(QLocale::German, QLocale::Germany)), 0x0407);
    // British English maps to the same id as American English, 0x0409.
    EXPECT_EQ(languageIdFor(QLocale(QLocale::English, QLocale::UnitedKingdom)), 0x0409);
}

// Every way to cut or bend a file gives an error and never a crash; ASan builds check the reads.
TEST(CharacterFormatDamage, EveryCutIsReported)
{
    const QByteArray file = CharacterWriter::write(sampleCharacter());
    // Every prefix from 0 up to one byte short of the whole file is read, so each field in turn
    // becomes the place where the data ends.
    for (qsizetype size = 0; size < file.size(); ++size) {
        QString error;
        EXPECT_FALSE(CharacterReader::read(QByteArrayView(file).first(size), &error)) << "cut at " << size;
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(CharacterFormatDamage, LocatorsCountsAndSizesOutsideTheFileAreReported)
{
    const QByteArray file = CharacterWriter::write(sampleCharacter());
    // The image list's offset is read from byte 20 and the animation list's offset from byte 12.
    // The list starts with its count, so the first image's offset sits 4 bytes after it.
    const quint32 imageList = u32At(file, 20);
    const quint32 animationList = u32At(file, 12);
    const quint32 firstImage = u32At(file, imageList + 4);
    struct Case {
        const char* name;
        qsizetype at;
        quint32 value;
        const char* error;
    };
    // 0xfffffff0 lies so near the top of the 32-bit range that adding a length to it wraps round
    // in 32 bits, and the reader must still find it outside the file. An image offset of
    // file.size() - 2 leaves too few bytes for the image's fields.
    const Case cases[] = {
        {"character information past the end", 4, quint32(file.size()), "the character information lies outside the file"},
        {"huge animation list", 16, 0xffffffff, "the animation list lies outside the file"},
        {"offset wrapping round", 20, 0xfffffff0, "the image list lies outside the file"},
        {"huge image count", imageList, 0x7fffffff, "the image list counts more items than it holds"},
        {"huge animation count", animationList, 0x10000000, "the animation list counts more items than it holds"},
        {"image outside", imageList + 4, quint32(file.size() - 2), "image 0 lies outside the file"},
        {"huge pixel block", firstImage + 6, 0x7ffffff0, "image 0 runs past its end"},
        {"huge image", firstImage + 1, 0xffffffff, "image 0 is larger than 2048 pixels"},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so only one field is wrong at a time.
        QByteArray damaged = file;
        putU32(damaged, c.at, c.value);
        QString error;
        EXPECT_FALSE(CharacterReader::read(damaged, &error)) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << c.name << ": " << error.toStdString();
    }
}

TEST(CharacterFormatDamage, ACompressedImageRunningPastItsSizeIsReported)
{
    CharacterData data = sampleCharacter();
    QByteArray file = CharacterWriter::write(data);
    const quint32 imageList = u32At(file, 20);
    const quint32 firstImage = u32At(file, imageList + 4);
    // Half the height: the stream now holds twice what the image declares.
    file[firstImage + 3] = char(data.images[0].height / 2);
    file[firstImage + 4] = 0;
    QString error;
    EXPECT_FALSE(CharacterReader::read(file, &error));
    EXPECT_TRUE(error.contains("image 0 pixels: a compressed block runs past its declared size")) << error.toStdString();
}

TEST(CharacterFormatDamage, ReferencesToMissingPartsAreReported)
{
    struct Case {
        const char* name;
        std::function<void(CharacterData&)> damage;
        const char* error;
    };
    const Case cases[] = {
        {"image", [](CharacterData& d) { d.animations[0].frames[0].images[0].image = 999; }, "shows an image the file does not have"},
        {"sound", [](CharacterData& d) { d.animations[0].frames[0].sound = 5; }, "plays a sound the file does not have"},
        {"branch", [](CharacterData& d) { d.animations[1].frames[1].branches[0].frame = 3; }, "branches to a frame it does not have"},
        {"exit", [](CharacterData& d) { d.animations[1].frames[0].exitFrame = 7; }, "exits to a frame it does not have"},
        {"mouth", [](CharacterData& d) { d.animations[4].frames[0].mouths[2].image = 900; }, "shows a mouth image the file does not have"},
        {"version", [](CharacterData& d) { d.majorVersion = 3; }, "it says it is of version 3.1, not 2"},
    };
    for (const Case& c : cases) {
        CharacterData data = sampleCharacter();
        // The damage is applied before writing, so the writer carries the bad reference into the
        // file and the reader's own checks must catch it.
        c.damage(data);
        QString error;
        EXPECT_FALSE(CharacterReader::read(CharacterWriter::write(data), &error)) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << c.name << ": " << error.toStdString();
    }
}

TEST(CharacterFormatFiles, OtherKindsAreNamedInTheError)
{
    QTemporaryDir folder;
    struct Case {
        const char* fileName;
        QByteArray bytes;
        const char* error;
    };
    const Case cases[] = {
        {"Old.acs", QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(600, '\0'), "an older character file (version 1.5)"},
        {"Web.acf", QByteArray::fromHex("c4abcdab") + QByteArray(60, '\0'), "made for web pages (.acf and .aca files)"},
        {"Wave.aca", QByteArray::fromHex("0100020000000000"), "made for web pages"},
        {"Text.acs", QByteArray("[Parlo Character]\nName=Pip\n"), "it is not a character file"},
        {"Cut.acs", QByteArray::fromHex("c3abcdab0000"), "it is damaged (the header runs past its end)"},
    };
    for (const Case& c : cases) {
        const QString path = folder.filePath(c.fileName);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        // Closing flushes the bytes before readFile opens the same path.
        file.close();
        QString error;
        EXPECT_FALSE(CharacterReader::readFile(path, &error)) << c.fileName;
        // readFile prefixes every error with the path, followed by the reader's reason.
        EXPECT_TRUE(error.startsWith(QStringLiteral("The character file \"%1\" could not be read: ").arg(path)))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
    }
}

TEST(CharacterFormatFiles, AFileOverTheSizeLimitIsNotRead)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("Huge.acs");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromHex("c3abcdab"));
    ASSERT_TRUE(file.resize(CharacterReader::fileSizeLimit + 1));  // sparse: no disk is used
    file.close();
    QString error;
    EXPECT_FALSE(CharacterReader::readFile(path, &error));
    // The size is checked before the content is read, so only the first four bytes are real and
    // the error names the 64 MB limit.
    EXPECT_EQ(error, "The character file \"" + path + "\" could not be read: it is larger than 64 MB.");
}
