#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// A Kerberos credential cache file as kinit leaves it, for the user ann@PARLO.TEST, which
// KRB5CCNAME names while this lives. Its tickets are made up: no server would take them, but
// whoever reads the cache sees them as real.
class FakeCredentialCache {
public:
    struct Ticket {
        QString server;       // "krbtgt/PARLO.TEST@PARLO.TEST"
        qint64 secondsLeft;   // negative: expired that long ago
    };
    // Nothing: KRB5CCNAME names a file that does not exist.
    explicit FakeCredentialCache(const std::optional<QList<Ticket>>& tickets);
    ~FakeCredentialCache();

    FakeCredentialCache(const FakeCredentialCache&) = delete;
    FakeCredentialCache& operator=(const FakeCredentialCache&) = delete;

    QString path() const { return dir_.filePath("ccache"); }

private:
    QTemporaryDir dir_;
    QByteArray oldName_;
    bool hadName_;
};
