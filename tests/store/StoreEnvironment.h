#pragma once

#include "store/Backends.h"
#include "store/Store.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// A store root the tests work on, with a way to look at its files that does not go through the
// program's own backends: the plain folder, or an independent client of the share.
// `relative` paths use "/" and the exact letter case ("Chat/Rooms/Lobby.txt").
class StoreEnvironment {
public:
    virtual ~StoreEnvironment() = default;

    // The server path a user would type for this root.
    virtual QString serverPath() const = 0;
    virtual store::Backends& backends() = 0;

    virtual QByteArray rawRead(const QString& relative) = 0;
    virtual void rawWrite(const QString& relative, const QByteArray& bytes) = 0;
    virtual bool rawExists(const QString& relative) = 0;
    virtual void rawMakeFolder(const QString& relative) = 0;
    virtual QStringList rawList(const QString& folder) = 0;
    // The file of this machine behind `relative`, for what no client can make (a sparse file).
    virtual QString localFile(const QString& relative) const = 0;
};

struct EnvironmentKind {
    std::string name;
    std::function<std::unique_ptr<StoreEnvironment>()> make;
};

inline void PrintTo(const EnvironmentKind& kind, std::ostream* out) { *out << kind.name; }

// Every kind of store root the store suite runs on.
std::vector<EnvironmentKind> storeEnvironments();

std::unique_ptr<StoreEnvironment> makeLocalEnvironment();

// A test on each kind of store root, with the Chat folder and its four folders in place.
class StoreTest : public ::testing::TestWithParam<EnvironmentKind> {
protected:
    void SetUp() override;

    QString server() const { return env->serverPath(); }

    std::unique_ptr<StoreEnvironment> env;
    std::unique_ptr<store::Store> store;
};

#define PARLO_STORE_SUITE(Suite)                                                                                \
    INSTANTIATE_TEST_SUITE_P(, Suite, ::testing::ValuesIn(storeEnvironments()),                                 \
                             [](const ::testing::TestParamInfo<EnvironmentKind>& info) { return info.param.name; })
