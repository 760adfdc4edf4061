/*
 * Administers the user records kept in the store. setUsersFolder picks the server whose Users
 * folder users() lists. load reads one record and keeps its file name and raw bytes, and save
 * writes the choices back into that same file, passing those bytes along. add writes the default
 * record under a new name, and remove deletes a record file. The static helpers check or normalise
 * text that an administrator typed.
 */
#include "engine/UserAdministration.h"

#include "store/Paths.h"
#include "store/Store.h"
#include "store/StoreError.h"
#include "store/Text.h"

namespace engine {

UserAdministration::UserAdministration(store::Store& store) : store_(store) {}

void UserAdministration::setUsersFolder(const QString& server)
{
    usersServer_ = server;
}

QStringList UserAdministration::users() const
{
    if (!usersServer_)
        return {};
    return store_.listFiles(store::paths::usersFolder(*usersServer_), {});
}

void UserAdministration::forgetRecord()
{
    loadedName_.clear();
    loadedBytes_.clear();
}

UserAdministration::Choices UserAdministration::load(const QString& server, const QString& fileName)
{
    // The record is forgotten first so that a read which throws leaves no record loaded. A later
    // save then does nothing, rather than writing into the file loaded before.
    forgetRecord();
    QByteArray bytes;
    const store::UserRecord record =
        store::readWholeUserRecord(store_, store::paths::userRecordFile(server, fileName), &bytes);
    loadedName_ = fileName;
    loadedBytes_ = bytes;
    return store::adminChoices(record);
}

void UserAdministration::save(const QString& server, const Choices& choices)
{
    if (!hasRecord())
        return;
    store::writeUserRecord(store_, store::paths::userRecordFile(server, loadedName_), store::recordFromChoices(choices),
                           loadedBytes_);
}

QString UserAdministration::fixedNicknameAsWritten(const QString& typed)
{
    // Runs the typed text through the same conversion that save uses, with NoNick access. It
    // returns the access text that would be written.
    return store::recordFromChoices({AccessOption::NoNick, typed, false, false}).access;
}

QString UserAdministration::fixedNicknameProblem(const QString& nickname)
{
    return store::text::oneLineProblem(nickname, QStringLiteral("fixed nickname"));
}

void UserAdministration::add(const QString& server, const QString& name)
{
    // An empty name writes nothing, so no record file without a user name is created.
    if (name.isEmpty())
        return;
    store::writeUserRecord(store_, store::paths::userRecord(server, name), store::UserRecord::defaults());
}

QString UserAdministration::userNameProblem(const QString& name)
{
    return store::text::oneLineProblem(name, QStringLiteral("user name"));
}

void UserAdministration::remove(const QString& server, const QString& fileName)
{
    store_.deleteFile(store::paths::userRecordFile(server, fileName));
}

} // namespace engine
