/*
 * Tests for reading a character file into a CharacterLook. A text file headed by the section
 * "[Parlo Character]", matched without regard to case, gives a name, voice, colours and a picture.
 * Any other readable text yields the default look and no error. A binary character brings its
 * animation data, a name localized to the user's language and a balloon colour, while damaged or
 * unreadable files fail with the path in the error. The fixture writes each case into a temporary
 * folder, so a relative picture name resolves beside the file being read.
 */
#include "SampleCharacter.h"
#include "agent/CharacterFile.h"
#include "agent/Voice.h"
#include "character/CharacterWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using agent::CharacterFile;
using agent::CharacterLook;

class CharacterFileTest : public ::testing::Test {
protected:
    // Opening with EXPECT_TRUE rather than ASSERT lets a failed open be recorded while the test
    // goes on to fail at the read.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(name);
        // The QFile closes when it goes out of scope on return, so the bytes are on disk before
        // the caller reads the path.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // QTemporaryDir deletes itself and its contents with the fixture, so each test starts from an
    // empty folder.
    QTemporaryDir folder;
};

TEST_F(CharacterFileTest, OurFormatGivesNameVoiceColoursAndPicture)
{
    // A real 40 x 60 PNG lets the test check that the picture named in the file is loaded, by its
    // size.
    QImage picture(40, 60, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(folder.filePath("pip.png")));
    // The text covers the parser's tolerance: leading bytes and a comment before the heading, CRLF
    // line ends, a lowercase heading, keys in any case with or without spaces around '=', a named
    // colour, an #AARRGGBB colour, an unreadable colour and an unknown key, Wings, that must be
    // ignored.
    const QString path = write("Pip.acs",
                               "\xEF\xBB\xBF; comment before the heading\r\n\r\n[parlo character]\r\n"
                               "NAME = Pip the parrot\r\nvoice=en-us\r\nBody=#102030\r\nBelly=teal\r\n"
                               "Accent=not a colour\r\nBalloon=#80ffffff\r\nPicture=pip.png\r\nWings=4");
    CharacterLook look;
    QString error;
    ASSERT_TRUE(CharacterFile::read(path, &look, &error)) << error.toStdString();
    EXPECT_EQ(look.fullName, "Pip the parrot");
    EXPECT_EQ(look.voice, "en-us");
    EXPECT_EQ(look.body, QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(look.belly, QColor("teal"));
    EXPECT_EQ(look.accent, CharacterLook().accent);  // unreadable colour keeps the default
    // "#80ffffff" puts alpha first, giving half-transparent white, the same colour as
    // fromRgba(0x80ffffff).
    EXPECT_EQ(look.balloon, QColor::fromRgba(0x80ffffff));
    EXPECT_EQ(look.picture.size(), QSize(40, 60));
}

TEST_F(CharacterFileTest, AnyOtherReadableFileGetsTheDefaultLook)
{
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", ""},
        {"keys without the heading", "Name=Sneaky\nVoice=en-gb\nBody=#000000\n"},
        {"heading not first", "hello\n[Parlo Character]\nBody=#000000\n"},
        {"a picture that is not there", "[Parlo Character]\nPicture=missing.png\n"},
        {"a picture that is no picture", "[Parlo Character]\nPicture=Other.acs\n"},
    };
    const CharacterLook defaults;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const QString path = write("Other.acs", test.bytes);
        CharacterLook look;
        // Filling a field beforehand proves that read resets the look rather than leaving earlier
        // values in place.
        look.fullName = "left over";
        QString error;
        // Every case succeeds with an empty error. The last case names the file itself as its
        // picture, so the path exists but holds text.
        ASSERT_TRUE(CharacterFile::read(path, &look, &error));
        EXPECT_TRUE(error.isEmpty());
        EXPECT_TRUE(look.fullName.isEmpty());
        EXPECT_TRUE(look.voice.isEmpty());
        EXPECT_EQ(look.body, defaults.body);
        EXPECT_TRUE(look.picture.isNull());
    }
}

TEST_F(CharacterFileTest, ABinaryCharacterBringsItsAnimationsNameInTheUsersLanguageAndBalloon)
{
    const QString path = write("Lottie.acs", character::CharacterWriter::write(character::testing::sampleCharacter()));
    // The sample has an entry for German but none for Japanese, so the Japanese case shows the
    // fallback name.
    for (const auto& [locale, name] : {std::pair{QLocale(QLocale::German), "Lotte"}, std::pair{QLocale(QLocale::Japanese), "Lottie"}}) {
        QLocale::setDefault(locale);
        CharacterLook look;
        QString error;
        ASSERT_TRUE(CharacterFile::read(path, &look, &error)) << error.toStdString();
        ASSERT_TRUE(look.animated);
        EXPECT_EQ(look.animated->animations.size(), 8);
        EXPECT_EQ(look.fullName, name);
        EXPECT_EQ(look.balloon, QColor(0xff, 0xf0, 0xc0));
    }
    // The default locale is process-wide, so it is set back to C for the tests that follow.
    QLocale::setDefault(QLocale::c());
}

TEST_F(CharacterFileTest, ADamagedBinaryCharacterIsReportedWithItsPath)
{
    const QString path = write("Broken.acs", QByteArray("\xC3\xAB\xCD\xAB\x02\x00\x00\x00", 8) + QByteArray(200000, '\x01'));
    CharacterLook look;
    QString error;
    EXPECT_FALSE(CharacterFile::read(path, &look, &error));
    // The whole message is compared, so both the path and the reader's account of the damage must
    // appear in it.
    EXPECT_EQ(error, "The character file \"" + path + "\" could not be read: it is damaged (the character information lies outside the file).");
}

TEST_F(CharacterFileTest, AFileThatCannotBeReadIsReportedWithItsPath)
{
    const QString missing = folder.filePath("Gone.acs");
    QDir(folder.path()).mkdir("Folder.acs");
    // A missing path and a folder named like a character file both fail. Only the prefix is
    // checked, because the rest of the text comes from the file system.
    for (const QString& path : {missing, folder.filePath("Folder.acs")}) {
        SCOPED_TRACE(path.toStdString());
        CharacterLook look;
        QString error;
        EXPECT_FALSE(CharacterFile::read(path, &look, &error));
        EXPECT_TRUE(error.startsWith("The character file \"" + path + "\" could not be read")) << error.toStdString();
    }
}

// The characters we ship are made at build time in the binary format, with every animation the
// player uses, and their voices are installed.
TEST(ShippedCharacters, AreOursWithVoicesThatExist)
{
    const QStringList files = QDir(PARLO_CHARACTERS_FOLDER).entryList({"*.acs"}, QDir::Files);
    // At least two shipped characters must exist, so an empty or wrong folder fails here.
    ASSERT_GE(files.size(), 2);
    // One voice engine is started before the loop and asked about every file's voice.
    agent::Voice voice({agent::Voice::Output::SamplesOnly, {}});
    QString error;
    ASSERT_TRUE(voice.start(&error)) << error.toStdString();
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        CharacterLook look;
        ASSERT_TRUE(CharacterFile::read(QDir(PARLO_CHARACTERS_FOLDER).filePath(name), &look, &error));
        EXPECT_FALSE(look.fullName.isEmpty());
        EXPECT_TRUE(voice.knows(look.voice)) << look.voice.toStdString();
        ASSERT_TRUE(look.animated);
        const character::CharacterData& data = *look.animated;
        for (const char* state : {"Showing", "Hiding", "Speaking", "Greeting", "MovingLeft", "MovingRight", "MovingUp", "MovingDown"})
            EXPECT_TRUE(data.state(state)) << state;
        ASSERT_TRUE(data.state("IdlingLevel1"));
        // Idling level 1 must offer exactly two animations.
        EXPECT_EQ(data.state("IdlingLevel1")->animations.size(), 2);
        ASSERT_TRUE(data.animation("RestPose"));
        // Every frame of Speak must carry one entry for each mouth shape.
        for (const character::Frame& frame : data.animation("Speak")->frames)
            EXPECT_EQ(frame.mouths.size(), character::mouthCount);
    }
}

} // namespace
