#include "store/Keys.h"
#include "store/Paths.h"
#include "store/StoreError.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace store;

namespace {

TEST(Keys, RefusesNamesThatLeaveTheirFolderOrThatAShareRefuses)
{
    const QStringList refused = {
        "a\\b", "a/b", ".", "..", "../Users/ann", "tab\there", QString("nul") + QChar(0) + "x", "bell\x07",
        "a:b", "a*", "what?", "say \"hi\"", "<b>", "a>b", "a|b", "Lobby.", "Lobby ", "CON", "con", "Prn", "AUX",
        "NUL", "COM1", "com9", "LPT1", "lpt9", "NUL.txt", "con.backup", "COM1 ", "CON .x"};
    for (const QString& key : refused) {
        EXPECT_FALSE(keyProblem(key, KeyKind::RoomName).isEmpty()) << key.toStdString();
        EXPECT_THROW(paths::roomTranscript("/srv", key), StoreError) << key.toStdString();
    }
}

TEST(Keys, RefusesDeviceNamesAWindowsServerRefusesAndCharactersThatHide)
{
    struct Case {
        QString key;
        QString reason;
    };
    const QString device = "it is a name reserved for a device";
    const Case cases[] = {
        {"CONIN$", device},
        {"conout$", device},
        {"CLOCK$", device},
        {"CONIN$.log", device},
        {QString("COM") + QChar(0xb9), device},
        {QString("com") + QChar(0xb2), device},
        {QString("LPT") + QChar(0xb3) + ".txt", device},
        {QString("lpt") + QChar(0xb9), device},
        // Bidi controls turn a name round on screen; zero-width characters make a twin of a name.
        {QString("Lobby") + QChar(0x202e) + "txt.exe", "it contains the invisible character U+202E"},
        {QString("Lob") + QChar(0x202a) + "by", "it contains the invisible character U+202A"},
        {QString("Lob") + QChar(0x2066) + "by", "it contains the invisible character U+2066"},
        {QString("Lob") + QChar(0x2069) + "by", "it contains the invisible character U+2069"},
        {QString("Lob") + QChar(0x200e) + "by", "it contains the invisible character U+200E"},
        {QString("Lob") + QChar(0x200f) + "by", "it contains the invisible character U+200F"},
        {QString("Lob") + QChar(0x200b) + "by", "it contains the invisible character U+200B"},
        {QString("Lob") + QChar(0x200d) + "by", "it contains the invisible character U+200D"},
        {QString("Lob") + QChar(0x2060) + "by", "it contains the invisible character U+2060"},
        {QChar(0xfeff) + QString("Lobby"), "it contains the invisible character U+FEFF"},
        // Other format characters too, beyond the first plane as well (U+E0001 LANGUAGE TAG).
        {QString("Lob") + QChar(0x00ad) + "by", "it contains the invisible character U+00AD"},
        {"Lob" + QString::fromUcs4(U"\U000E0001") + "by", "it contains the invisible character U+E0001"},
    };
    for (const Case& c : cases) {
        const QString problem = keyProblem(c.key, KeyKind::UserName);
        EXPECT_TRUE(problem.endsWith(": " + c.reason + ".")) << problem.toStdString() << c.key.toStdString();
        EXPECT_THROW(paths::memberList("/srv", c.key), StoreError) << c.key.toStdString();
    }
}

TEST(Keys, TheMessageShowsANameWithHiddenCharactersWithoutThem)
{
    // The key is quoted without the characters that would turn the rest of the message round.
    EXPECT_EQ(keyProblem(QString("ab") + QChar(0x202e) + "cd", KeyKind::RoomName),
              "The room name \"abcd\" cannot be used: it contains the invisible character U+202E.");
}

TEST(Keys, RefusesANameTooLongForItsFileAndTheHelperFilesBesideIt)
{
    // The file name is the key, ".txt" and room for the helper files: 255 bytes of UTF-8 at most.
    const int longestKeyBytes = longestFileNameBytes - 4 - helperNameReserveBytes;
    struct Case {
        QString key;
        bool accepted;
    };
    const Case cases[] = {
        {QString(longestKeyBytes, 'a'), true},
        {QString(longestKeyBytes + 1, 'a'), false},
        // Letters of two bytes each count twice.
        {QString(longestKeyBytes / 2, QChar(0xe9)), true},
        {QString(longestKeyBytes / 2 + 1, QChar(0xe9)), false},
        {QString(240, 'r'), false},
    };
    for (const Case& c : cases) {
        const QString problem = keyProblem(c.key, KeyKind::RoomName);
        EXPECT_EQ(problem.isEmpty(), c.accepted) << c.key.size();
        if (!c.accepted) {
            EXPECT_TRUE(problem.endsWith(": it is too long for a file name.")) << problem.toStdString();
        }
    }
}

TEST(Keys, AListedFileIsCheckedAsTheKeyItStandsFor)
{
    // A room whose name is as long as a key may be is opened by its listed file name too.
    const QString longest(longestFileNameBytes - 4 - helperNameReserveBytes, 'a');
    EXPECT_NO_THROW(paths::roomTranscriptFile("/srv", longest + ".txt"));
    EXPECT_THROW(paths::roomTranscriptFile("/srv", longest + "a.txt"), StoreError);
    EXPECT_THROW(paths::userRecordFile("/srv", "CON.txt"), StoreError);
    EXPECT_NO_THROW(paths::userRecordFile("/srv", "ann.txt"));
}

TEST(Keys, AcceptsOrdinaryNamesAndTheEmptyName)
{
    const QStringList accepted = {"", "Lobby", "Coffee break", "R&D", "ann.smith", ".hidden", "COM10", "LPT0",
                                  "CONSOLE", "Nullroom", "Café", "End of List", "a-b_c (d)", "100%",
                                  // Look-alikes of reserved names that a Windows server takes.
                                  "CONIN", "CLOCK", "COM\u00b9x", "LPT\u2074", "COM\u2070",
                                  // Writing from right to left needs no control character.
                                  "\u05e9\u05dc\u05d5\u05dd", "\u0645\u0631\u062d\u0628\u0627"};
    for (const QString& key : accepted)
        EXPECT_EQ(keyProblem(key, KeyKind::RoomName), QString()) << key.toStdString();
}

TEST(Keys, MessageNamesTheKeyAndWhatIsWrong)
{
    EXPECT_EQ(keyProblem("a/b", KeyKind::RoomName), "The room name \"a/b\" cannot be used: it contains the character /.");
    EXPECT_EQ(keyProblem("CON", KeyKind::LoginName),
              "The login name \"CON\" cannot be used: it is a name reserved for a device.");
    EXPECT_EQ(keyProblem("x.", KeyKind::UserName), "The user name \"x.\" cannot be used: it ends with a dot or a blank.");
}

TEST(Paths, AreComposedWithoutSeparatorsAdded)
{
    EXPECT_EQ(paths::roomTranscript("machine\\share", "Lobby").text(), "\\\\machine\\share\\Chat\\Rooms\\Lobby.txt");
    EXPECT_EQ(paths::roomPassword("m\\s", "Lobby").text(), "\\\\m\\s\\Chat\\Rooms\\PW\\Lobby.txt");
    EXPECT_EQ(paths::memberList("m\\s", "Lobby").text(), "\\\\m\\s\\Chat\\Lists\\Lobby.txt");
    EXPECT_EQ(paths::userRecord("m\\s", "ann").text(), "\\\\m\\s\\Chat\\Users\\ann.txt");
    EXPECT_EQ(paths::userRecordFile("m\\s", "ann.txt").text(), "\\\\m\\s\\Chat\\Users\\ann.txt");
    EXPECT_EQ(paths::globalSettings("m\\s").text(), "\\\\m\\s\\Chat\\Global.txt");
    EXPECT_EQ(paths::roomList("m\\s").text(), "\\\\m\\s\\Chat\\Rooms.txt");
    // The server path is used as stored: two leading backslashes make four.
    EXPECT_EQ(paths::chatFolder("\\\\m\\s").text(), "\\\\\\\\m\\s\\Chat\\");
    // The empty room name keeps its plain meaning: a file named ".txt".
    EXPECT_EQ(paths::roomTranscript("m\\s", "").text(), "\\\\m\\s\\Chat\\Rooms\\.txt");
}

} // namespace
