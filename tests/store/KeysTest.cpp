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

TEST(Keys, AcceptsOrdinaryNamesAndTheEmptyName)
{
    const QStringList accepted = {"", "Lobby", "Coffee break", "R&D", "ann.smith", ".hidden", "COM10", "LPT0",
                                  "CONSOLE", "Nullroom", "Café", "End of List", "a-b_c (d)", "100%"};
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
