// The global settings file, user records and the local settings file, as bytes in a real folder.
#include "StoreEnvironment.h"

#include "store/Settings.h"
#include "store/StoreError.h"

#include <QTemporaryDir>

using namespace store;

namespace {

class SettingsTest : public StoreTest {
protected:
    std::string raw(const QString& relative) { return env->rawRead(relative).toStdString(); }
};

// ensure writes "Yes" only when the file is missing and says whether it wrote it; saveOptions
// writes the line followed by two CRLFs, and enabledLine gives back the first line alone.
TEST_P(SettingsTest, GlobalSettingsAreCreatedOpenAndSavedWithTwoLineEnds)
{
    EXPECT_TRUE(global::ensure(*store, server()));
    EXPECT_EQ(raw("Chat/Global.txt"), "Yes");
    EXPECT_FALSE(global::ensure(*store, server()));
    EXPECT_TRUE(global::isOpen(global::enabledLine(*store, server())));

    global::saveOptions(*store, server(), "Closed for the move");
    EXPECT_EQ(raw("Chat/Global.txt"), "Closed for the move\r\n\r\n");
    EXPECT_EQ(global::enabledLine(*store, server()), "Closed for the move");

    // Only the exact "Yes" reads as open, so "yes" is closed, and ensure leaves a file that exists
    // as it is.
    env->rawWrite("Chat/Global.txt", "yes");
    EXPECT_FALSE(global::isOpen(global::enabledLine(*store, server())));
    EXPECT_FALSE(global::ensure(*store, server()));
    EXPECT_EQ(raw("Chat/Global.txt"), "yes");
}

TEST_P(SettingsTest, UserRecordsAreCreatedOnceAndReadBack)
{
    // A new record is "1\r\n0\r\n1" with no final line end.
    EXPECT_TRUE(ensureUserRecord(*store, server(), "ann"));
    EXPECT_EQ(raw("Chat/Users/ann.txt"), "1\r\n0\r\n1");
    writeUserRecord(*store, paths::userRecord(server(), "ann"), UserRecord::blocked());
    // "ANN" finds ann.txt, so the blocked record is kept; a name holding "..\\" is refused with a
    // StoreError.
    EXPECT_FALSE(ensureUserRecord(*store, server(), "ANN"));
    EXPECT_EQ(raw("Chat/Users/ann.txt"), "3\r\n0\r\n0");
    EXPECT_EQ(readUserRecord(*store, paths::userRecordFile(server(), "ann.txt")), UserRecord::blocked());
    EXPECT_THROW(ensureUserRecord(*store, server(), "..\\ann"), StoreError);
}

PARLO_STORE_SUITE(SettingsTest);

TEST(LocalSettings, HoldTheServerPathWithoutALineEnd)
{
    QTemporaryDir home;
    const QString file = home.filePath("config/Parlo.ini");
    // With code page 1252 the é is stored as the one byte 0xE9 and decodes back to é.
    LocalSettings settings(file, text::Codec(*platform::CodePage::make(1252)));
    EXPECT_FALSE(settings.exists());
    settings.save("machine\\share\\Café");
    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll().toStdString(), "machine\\share\\Caf\xe9");
    EXPECT_EQ(settings.serverPath(), QString::fromUtf8("machine\\share\\Café"));
    settings.remove();
    EXPECT_FALSE(settings.exists());
    // An empty server path leaves a file with no line in it: no server path at all.
    settings.save("");
    EXPECT_TRUE(settings.exists());
    EXPECT_EQ(settings.serverPath(), std::nullopt);
}

} // namespace
