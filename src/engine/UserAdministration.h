#pragma once

#include "store/Settings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace store { class Store; }

namespace engine {

// What user administration does, without any screen: the user records of the store, listed by
// file name; one record loaded as the choices an administrator makes (access, administration
// right, character right) and saved back over the bytes it was loaded from; new users registered
// with the default record; records removed. Only files change: a user's client applies a changed
// record at its next start. Steps throw store::StoreError.
class UserAdministration {
public:
    using Choices = store::AdminChoices;
    using AccessOption = store::AccessOption;

    explicit UserAdministration(store::Store& store);

    // users() lists the Users folder of `server` from now on.
    void setUsersFolder(const QString& server);
    // The records' file names; none before a folder is set.
    QStringList users() const;

    // Loads the record `fileName`, as users() lists it. After a failure no record is loaded, so
    // nothing of another record can be saved into it.
    Choices load(const QString& server, const QString& fileName);
    bool hasRecord() const { return !loadedName_.isEmpty(); }
    void forgetRecord();
    // Writes `choices` into the loaded record, even if the list lost its selection since; nothing
    // while no record is loaded.
    void save(const QString& server, const Choices& choices);
    // A fixed nickname as it is written: an empty one names nobody.
    static QString fixedNicknameAsWritten(const QString& typed);
    static QString fixedNicknameProblem(const QString& nickname);

    // Registers `name` with the default record. An empty name registers nobody.
    void add(const QString& server, const QString& name);
    static QString userNameProblem(const QString& name);
    void remove(const QString& server, const QString& fileName);

private:
    store::Store& store_;
    std::optional<QString> usersServer_;
    QString loadedName_;
    QByteArray loadedBytes_;
};

} // namespace engine
