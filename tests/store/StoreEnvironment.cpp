#include "StoreEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class LocalEnvironment : public StoreEnvironment {
public:
    QString serverPath() const override { return dir_.path(); }
    store::Backends& backends() override { return backends_; }

    QByteArray rawRead(const QString& relative) override
    {
        QFile file(dir_.filePath(relative));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
        return file.readAll();
    }
    void rawWrite(const QString& relative, const QByteArray& bytes) override
    {
        QFile file(dir_.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << relative.toStdString();
        file.write(bytes);
    }
    bool rawExists(const QString& relative) override { return QFile::exists(dir_.filePath(relative)); }
    void rawMakeFolder(const QString& relative) override { ASSERT_TRUE(QDir(dir_.path()).mkpath(relative)); }
    QStringList rawList(const QString& folder) override
    {
        return QDir(dir_.filePath(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

private:
    QTemporaryDir dir_;
    store::Backends backends_;
};

} // namespace

std::unique_ptr<StoreEnvironment> makeLocalEnvironment()
{
    return std::make_unique<LocalEnvironment>();
}

std::vector<EnvironmentKind> storeEnvironments()
{
    return {{"Local", makeLocalEnvironment}};
}

void StoreTest::SetUp()
{
    env = GetParam().make();
    ASSERT_TRUE(env);
    store = std::make_unique<store::Store>(env->backends());
    for (const char* folder : {"Chat/Users", "Chat/Rooms/PW", "Chat/Lists"})
        env->rawMakeFolder(folder);
}
