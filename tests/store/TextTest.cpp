// Text in a real store shared by clients of different languages and systems: what is written for
// which text, how every kind of line reads, and names that are not plain ASCII.
#include "StoreEnvironment.h"

#include "store/RoomFiles.h"

#include <QProcess>
#include <QTemporaryDir>

using namespace store;

namespace {

std::string str(const QByteArray& bytes) { return bytes.toStdString(); }

class StoreTextTest : public StoreTest {
protected:
    // A client of this store whose legacy code page is `number`.
    std::unique_ptr<Store> client(int number)
    {
        return std::make_unique<Store>(env->backends(), text::Codec(*platform::CodePage::make(number)));
    }
    QByteArray transcript() { return env->rawRead("Chat/Rooms/Lobby.txt"); }
};

// One line as a client of each legacy code page writes it, and as every client reads it back.
TEST_P(StoreTextTest, EachLineIsWrittenAndReadByTheSameRule)
{
    struct Case {
        const char* what;
        int codePage;
        const char* message;  // UTF-8
        QByteArray line;      // the line in the file
    };
    const Case cases[] = {
        {"accents a Western client has", 1252, "Zo\u00eb -- Gr\u00fc\u00dfe \u20ac", "Ann -- Zo\xeb -- Gr\xfc\xdf" "e \x80"},
        {"a check mark and CJK", 1252, "\u2713 \u65e5\u672c", "Ann -- \xe2\x9c\x93 \xe6\x97\xa5\xe6\x9c\xac"},
        {"Cyrillic on a Western store", 1252, "\u041f\u0440\u0438", "Ann -- \xd0\x9f\xd1\x80\xd0\xb8"},
        {"Cyrillic on a Cyrillic store", 1251, "\u041f\u0440\u0438\u0432\u0435\u0442", "Ann -- \xcf\xf0\xe8\xe2\xe5\xf2"},
        {"accents on a Cyrillic store", 1251, "Ren\u00e9", "Ann -- Ren\xc3\xa9"},
        {"Japanese on a Japanese store", 932, "\u65e5\u672c", "Ann -- \x93\xfa\x96{"},
    };
    const QByteArray old = "Bob -- Ren\xe9\r\n -- Chatroom created by Bob --";
    for (const Case& c : cases) {
        auto writer = client(c.codePage);
        env->rawWrite("Chat/Rooms/Lobby.txt", old);
        rooms::addTranscriptLine(*writer, server(), "Lobby", rooms::messageLine("Ann", QString::fromUtf8(c.message)));
        const QByteArray written = transcript();
        EXPECT_EQ(str(written), str(c.line + "\r\n" + old)) << c.what;
        EXPECT_FALSE(written.contains('\x1a')) << c.what;  // the stand-in for a missing character
        // Read back by a client of the same code page, whatever the other lines are.
        const QStringList lines = writer->codec().decode(writer->read(paths::roomTranscript(server(), "Lobby"))).split("\r\n");
        EXPECT_EQ(lines.value(0), "Ann -- " + QString::fromUtf8(c.message)) << c.what;
    }
}

// A transcript written by a Windows client and a client writing UTF-8 shows every line right.
TEST_P(StoreTextTest, AMixedTranscriptReadsRight)
{
    env->rawWrite("Chat/Rooms/Lobby.txt",
                  "Zo\xc3\xab -- \xe2\x9c\x93 done\r\nRen\xe9 -- Gr\xfc\xdf" "e aus K\xf6ln\n -- Chatroom created by Ren\xe9 --");
    auto reader = client(1252);
    EXPECT_EQ(reader->codec().decode(reader->read(paths::roomTranscript(server(), "Lobby"))),
              QString::fromUtf8("Zo\u00eb -- \u2713 done\r\nRen\u00e9 -- Gr\u00fc\u00dfe aus K\u00f6ln\n -- Chatroom created by Ren\u00e9 --"));
}

TEST_P(StoreTextTest, PasswordsCompareAsText)
{
    auto reader = client(1252);
    for (const QByteArray& stored : {QByteArray("caf\xe9\r\n\r\n"), QByteArray("caf\xc3\xa9")}) {
        env->rawWrite("Chat/Rooms/PW/Lobby.txt", stored);
        EXPECT_EQ(rooms::readPassword(*reader, server(), "Lobby"), QString::fromUtf8("caf\u00e9")) << str(stored);
    }
    // A password typed on a client writing UTF-8 matches on a Western one.
    env->rawWrite("Chat/Rooms/PW/Lobby.txt", rooms::createdPasswordBytes(QString::fromUtf8("\u2713caf\u00e9"), client(1251)->codec()));
    EXPECT_EQ(rooms::readPassword(*reader, server(), "Lobby"), QString::fromUtf8("\u2713caf\u00e9"));
}

// Leaving removes the entry however it was written, and keeps the bytes of everybody else's.
TEST_P(StoreTextTest, LeavingFindsTheEntryAsText)
{
    env->rawWrite("Chat/Lists/Lobby.txt", "Zo\xc3\xab (zoe)\r\nRen\xe9 (rene)\r\nZo\xeb (zoe)\r\nEnd of List");
    QTemporaryDir scratch;
    rooms::removeMember(*client(1252), server(), "Lobby", rooms::memberEntry(QString::fromUtf8("Zo\u00eb"), "zoe"),
                        scratch.path());
    EXPECT_EQ(str(env->rawRead("Chat/Lists/Lobby.txt")), "Ren\xe9 (rene)\r\nEnd of List\r\n");
}

// Room names are file names, and file names on a share are Unicode: a room made by another client
// under a name with accents is the same room here, and the other way round. The room list holds
// the name as text.
TEST_P(StoreTextTest, RoomNamesBeyondAsciiAreTheSameFilesForEveryClient)
{
    env->rawWrite("Chat/Rooms/Caf\u00e9.txt", " -- Chatroom created by Ann --");
    auto western = client(1252);
    const QString cafe = QString::fromUtf8("Caf\u00e9");
    EXPECT_TRUE(rooms::roomExists(*western, server(), cafe));
    EXPECT_TRUE(rooms::roomExists(*western, server(), QString::fromUtf8("CAF\u00c9")));
    EXPECT_TRUE(western->listFiles(paths::roomsFolder(server()), ".txt").contains(cafe + ".txt"));

    const QString names[] = {QString::fromUtf8("Zo\u00eb"), QString::fromUtf8("\u041f\u0440\u0438"),
                             QString::fromUtf8("\u65e5\u672c")};
    rooms::ensureRoomList(*western, server());
    for (const QString& name : names) {
        ASSERT_TRUE(rooms::createRoom(*western, server(), name, "Ann", {}));
        EXPECT_TRUE(env->rawList("Chat/Rooms").contains(name + ".txt")) << name.toStdString();
        rooms::addToRoomList(*western, server(), name);
    }
    EXPECT_EQ(str(env->rawRead("Chat/Rooms.txt")),
              "\xe6\x97\xa5\xe6\x9c\xac\r\n\xd0\x9f\xd1\x80\xd0\xb8\r\nZo\xeb\r\nEnd of List");
    EXPECT_EQ(rooms::readRoomList(*client(1251), server()).items.value(1), names[1]);
}

// Locales generated for this test run (the system may have none but C), found through LOCPATH.
class GeneratedLocales {
public:
    static const GeneratedLocales& get()
    {
        static const GeneratedLocales locales;
        return locales;
    }
    QString folder() const { return folder_.path(); }
    bool has(const QString& name) const { return QFileInfo(folder_.filePath(name)).isDir(); }

private:
    GeneratedLocales()
    {
        for (const char* name : {"en_US.UTF-8", "de_DE.ISO-8859-1", "ru_RU.UTF-8", "ru_RU.CP1251"}) {
            const QStringList parts = QString::fromLatin1(name).split('.');
            QProcess localedef;
            localedef.setProcessChannelMode(QProcess::MergedChannels);
            // Warnings about the source files (exit status 1) still give a usable locale.
            localedef.start("localedef", {"-i", parts[0], "-f", parts[1], folder_.filePath(name)});
            localedef.waitForFinished(120000);
        }
    }
    QTemporaryDir folder_;
};

// Two client processes in different locales exchange lines on one store: each sees every line
// right, and each line is stored as the other's legacy code page or UTF-8 has it.
TEST_P(StoreTextTest, ClientsOfDifferentLocalesReadEachOthersLines)
{
    const GeneratedLocales& locales = GeneratedLocales::get();
    struct Client {
        const char* locale;
        const char* charset;  // as the process finds it
    };
    struct Case {
        Client first;
        Client second;
        int codePage;
        const char* cyrillicBytes;  // how "\u041f\u0440\u0438" is stored on this store
    };
    const Case cases[] = {
        {{"en_US.UTF-8", "UTF-8"}, {"de_DE.ISO-8859-1", "ISO-8859-1"}, 1252, "\xd0\x9f\xd1\x80\xd0\xb8"},
        {{"ru_RU.UTF-8", "UTF-8"}, {"ru_RU.CP1251", "CP1251"}, 1251, "\xcf\xf0\xe8"},
    };
    const QString messages[] = {QString::fromUtf8("Gr\u00fc\u00dfe"), QString::fromUtf8("\u041f\u0440\u0438"),
                                QString::fromUtf8("\u2713"), QString::fromUtf8("\u65e5\u672c")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second.locale);
        ASSERT_TRUE(locales.has(c.first.locale) && locales.has(c.second.locale))
            << "localedef could not make the locales (is the locales package installed?)";
        env->rawWrite("Chat/Rooms/Lobby.txt", " -- Chatroom created by Ann --");
        // Each client reads the transcript after its own lines went in front: the second one sees all.
        QStringList seen[2];
        for (int i = 0; i < 2; ++i) {
            const Client& client = i == 0 ? c.first : c.second;
            QStringList args{server(), "Lobby", i == 0 ? "Ann" : "Bob"};
            for (const QString& message : messages)
                args << message.toUtf8().toHex();
            QProcess worker;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            for (const char* variable : {"LC_ALL", "LC_CTYPE", "PARLO_CODEPAGE", "LANGUAGE"})
                environment.remove(variable);
            environment.insert("LOCPATH", locales.folder());
            environment.insert("LANG", client.locale);
            worker.setProcessEnvironment(environment);
            worker.start(PARLO_TEXT_WORKER, args);
            ASSERT_TRUE(worker.waitForFinished(60000));
            ASSERT_EQ(worker.exitCode(), 0) << worker.readAllStandardError().toStdString();
            QList<QByteArray> out = worker.readAllStandardOutput().trimmed().split('\n');
            ASSERT_GE(out.size(), 2);
            EXPECT_EQ(out.takeFirst(), client.charset);
            EXPECT_EQ(out.takeFirst().toInt(), c.codePage);
            for (const QByteArray& line : out)
                seen[i] << QString::fromUtf8(QByteArray::fromHex(line));
        }
        QStringList expected;
        for (const char* nickname : {"Bob", "Ann"})
            for (auto message = std::rbegin(messages); message != std::rend(messages); ++message)
                expected << rooms::messageLine(nickname, *message);
        expected << " -- Chatroom created by Ann --";
        EXPECT_EQ(seen[1], expected);
        EXPECT_EQ(seen[0], expected.mid(4));
        const QList<QByteArray> stored = transcript().split('\n');
        ASSERT_EQ(stored.size(), 9);
        EXPECT_EQ(str(stored[2]), str("Bob -- " + QByteArray(c.cyrillicBytes) + "\r"));
        EXPECT_EQ(str(stored[3]), str(c.codePage == 1252 ? "Bob -- Gr\xfc\xdf" "e\r" : "Bob -- Gr\xc3\xbc\xc3\x9f" "e\r"));
        EXPECT_EQ(str(stored[0]), "Bob -- \xe6\x97\xa5\xe6\x9c\xac\r");
        EXPECT_FALSE(transcript().contains('\x1a'));
    }
}

PARLO_STORE_SUITE(StoreTextTest);

} // namespace
