/*
 * Sets up the store roots the store suites run on: a temporary local folder (replaced normally or
 * in place) and a fresh folder on one of two Samba shares. Each root hands the program its own
 * Backends and also offers raw file operations that bypass them, through QFile and QDir locally or
 * through the Samba fixture's client. storeEnvironments feeds the four kinds to PARLO_STORE_SUITE,
 * and StoreTest::SetUp builds the environment first, then a Store on its backends, then the Chat
 * folders.
 */
#include "StoreEnvironment.h"

#include "SambaFixture.h"
#include "store/LocalFileSystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class LocalEnvironment : public StoreEnvironment {
public:
    LocalEnvironment() = default;
    // A folder the program treats as a mounted share: files are replaced in place there.
    explicit LocalEnvironment(store::LocalFileSystem::Replacement replacement)
        : backends_([replacement](const QString& root) { return std::make_unique<store::LocalFileSystem>(root, replacement); })
    {
    }

    QString serverPath() const override { return dir_.path(); }
    store::Backends& backends() override { return backends_; }

    // A file that cannot be opened records a non-fatal failure naming the path and gives back
    // empty bytes, so the test goes on.
    QByteArray rawRead(const QString& relative) override
    {
        QFile file(dir_.filePath(relative));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
        return file.readAll();
    }
    void rawWrite(const QString& relative, const QByteArray& bytes) override
    {
        QFile file(dir_.filePath(relative));
        // ASSERT_TRUE in a void function only returns early; Truncate makes shorter bytes fully
        // replace a longer old file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << relative.toStdString();
        file.write(bytes);
    }
    bool rawExists(const QString& relative) override { return QFile::exists(dir_.filePath(relative)); }
    QString localFile(const QString& relative) const override { return dir_.filePath(relative); }
    // mkpath also makes the missing parents: "Chat/Rooms/PW" makes Chat and Chat/Rooms as well.
    void rawMakeFolder(const QString& relative) override { ASSERT_TRUE(QDir(dir_.path()).mkpath(relative)); }
    QStringList rawList(const QString& folder) override
    {
        return QDir(dir_.filePath(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

private:
    QTemporaryDir dir_;
    store::Backends backends_;
};

// A fresh folder on a guest share of the Samba fixture. The program reaches it through
// SmbFileSystem; the raw operations use the smbclient command-line client.
class SambaEnvironment : public StoreEnvironment {
public:
    // The initialisers run in declaration order (samba_, share_, folder_), and folder_ needs
    // share_ to be set already, so those members must keep that order.
    explicit SambaEnvironment(QString share)
        : samba_(SambaServer::shared()), share_(std::move(share)), folder_(samba_.freshFolder(share_))
    {
        samba_.configure(backends_);
    }

    QString serverPath() const override { return samba_.serverPath(share_, folder_); }
    store::Backends& backends() override { return backends_; }

    QByteArray rawRead(const QString& relative) override
    {
        const auto bytes = samba_.get(share_, onShare(relative));
        EXPECT_TRUE(bytes) << relative.toStdString();
        return bytes.value_or(QByteArray());
    }
    void rawWrite(const QString& relative, const QByteArray& bytes) override
    {
        ASSERT_TRUE(samba_.put(share_, onShare(relative), bytes)) << relative.toStdString();
    }
    bool rawExists(const QString& relative) override
    {
        // Exactly this letter case, as on a local folder: look for the name in its folder's list.
        const qsizetype cut = relative.lastIndexOf('/');
        // With no "/" the cut is -1, so the folder is the root and mid(0) is the whole name;
        // "Chat/Global.txt" looks for "Global.txt" in "Chat".
        const QString folder = cut < 0 ? QString() : relative.left(cut);
        return samba_.list(share_, onShare(folder), false).contains(relative.mid(cut + 1));
    }
    void rawMakeFolder(const QString& relative) override
    {
        // Every level gets its own mkdir: "Chat/Rooms" gives mkdir of folder_\Chat and then of
        // folder_\Chat\Rooms.
        QStringList commands;
        QString path = folder_;
        for (const QString& piece : relative.split('/')) {
            path += '\\' + piece;
            commands << "mkdir \"" + path + '"';
        }
        samba_.smbclient(share_, commands);
    }
    QStringList rawList(const QString& folder) override { return samba_.list(share_, onShare(folder), true); }
    QString localFile(const QString& relative) const override
    {
        return samba_.shareFolder(share_) + '/' + QString(folder_).replace('\\', '/') + '/' + relative;
    }

private:
    QString onShare(const QString& relative) const
    {
        // An empty relative path is the test folder itself; "Chat/Rooms" becomes folder_ +
        // "\Chat\Rooms".
        return relative.isEmpty() ? folder_ : folder_ + '\\' + QString(relative).replace('/', '\\');
    }

    SambaServer& samba_;
    QString share_;
    QString folder_;
    store::Backends backends_;
};

} // namespace

std::unique_ptr<StoreEnvironment> makeLocalEnvironment()
{
    return std::make_unique<LocalEnvironment>();
}

std::vector<EnvironmentKind> storeEnvironments()
{
    // The second share compares letter case, as some servers do: the same suite must pass there.
    return {{"Local", makeLocalEnvironment},
            {"MountedShare",
             [] { return std::make_unique<LocalEnvironment>(store::LocalFileSystem::Replacement::InPlace); }},
            {"Samba", [] { return std::make_unique<SambaEnvironment>("parlo"); }},
            {"SambaComparingCase", [] { return std::make_unique<SambaEnvironment>("parlo-case"); }}};
}

void StoreTest::SetUp()
{
    // The environment must exist before the Store, which takes env->backends().
    env = GetParam().make();
    ASSERT_TRUE(env);
    store = std::make_unique<store::Store>(env->backends());
    // Made through the raw operations, so the program's code is not used to prepare its own store.
    for (const char* folder : {"Chat/Users", "Chat/Rooms/PW", "Chat/Lists"})
        env->rawMakeFolder(folder);
}
