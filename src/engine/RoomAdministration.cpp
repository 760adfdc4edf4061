/*
 * Reads, re-reads and saves back one open room's transcript, member list and password, and a
 * server's start-up options, all through the store. open() fills every box, refresh() then polls
 * the transcript and member list, and save() writes only once both were read. Each EditableText
 * kept from a read is what the matching save turns the edited lines back into bytes with. failed()
 * shares one failureShown_ flag across open() and refresh(), so a failure is shown once and kept
 * quiet until a refresh reads both files again.
 */
#include "engine/RoomAdministration.h"

#include "store/Paths.h"
#include "store/RoomFiles.h"
#include "store/Settings.h"
#include "store/Store.h"
#include "store/StoreError.h"

namespace engine {

namespace {

const QString roomSuffix = QStringLiteral(".txt");

} // namespace

RoomAdministration::RoomAdministration(store::Store& store) : store_(store) {}

void RoomAdministration::setRoomsFolder(const QString& server)
{
    roomsServer_ = server;
}

QStringList RoomAdministration::rooms() const
{
    // No folder set yet gives an empty list, not a store call.
    if (!roomsServer_)
        return {};
    return store_.listFiles(store::paths::roomsFolder(*roomsServer_), roomSuffix);
}

void RoomAdministration::failed(const QString& message, Look& look)
{
    // Only the first failure since the flag was last cleared reaches `look`; later ones are
    // dropped.
    if (failureShown_)
        return;
    failureShown_ = true;
    look.failure = message;
}

RoomAdministration::Look RoomAdministration::open(const QString& server, const QString& fileName)
{
    open_ = true;
    server_ = server;
    fileName_ = fileName;
    // Strips the suffix case-insensitively: "Lobby.TXT" gives room "Lobby"; a name without it is
    // the room name as it stands.
    room_ = fileName.endsWith(roomSuffix, Qt::CaseInsensitive) ? fileName.chopped(roomSuffix.size()) : fileName;
    // Clearing every flag and box keeps a previous room's reads from making canSave() true for
    // this one.
    transcriptRead_ = membersRead_ = passwordRead_ = false;
    transcript_ = members_ = password_ = {};
    failureShown_ = false;

    Look look;
    // Each step catches its own StoreError, so a failed transcript read still lets the member list
    // and password be read.
    auto attempt = [&](auto step) {
        try {
            step();
        } catch (const store::StoreError& error) {
            failed(error.message(), look);
        }
    };
    attempt([&] {
        transcript_ = {store_.read(store::paths::roomTranscriptFile(server_, fileName_)), store_.codec()};
        transcriptRead_ = true;
    });
    attempt([&] {
        members_ = {store_.read(store::paths::memberList(server_, room_)), store_.codec()};
        membersRead_ = true;
    });
    attempt([&] {
        const std::optional<QByteArray> line = store::rooms::readPasswordLine(store_, server_, room_);
        // No password line gives an empty box that still counts as read, so save() may remove the
        // file.
        password_ = line ? store::text::EditableText(*line, store_.codec()) : store::text::EditableText();
        passwordRead_ = true;
    });
    // Boxes whose read failed are still set, to their empty lines.
    look.transcript = transcript_.lines();
    look.members = members_.lines();
    // value(0) gives an empty string when the password box has no lines.
    look.password = password_.lines().value(0);
    return look;
}

bool RoomAdministration::refreshFile(const store::StorePath& path, store::text::EditableText& read, bool& wasRead,
                                     Look& look)
{
    const store::Poll poll = store_.poll(path);
    switch (poll.state) {
    case store::PollState::Read:
        read = {poll.bytes, store_.codec()};
        wasRead = true;
        return true;
    case store::PollState::Missing:
        failed(store::StoreError::failed(QStringLiteral("read"), store_.display(path),
                                         QStringLiteral("the file does not exist"))
                   .message(),
               look);
        return false;
    // A file being written leaves the box and its read flag as they were, with no failure.
    case store::PollState::Unsettled:
        return false;
    }
    return false;
}

RoomAdministration::Look RoomAdministration::refresh()
{
    Look look;
    if (!open_)
        return look;
    try {
        const bool transcript =
            refreshFile(store::paths::roomTranscriptFile(server_, fileName_), transcript_, transcriptRead_, look);
        if (transcript)
            look.transcript = transcript_.lines();
        const bool members = refreshFile(store::paths::memberList(server_, room_), members_, membersRead_, look);
        if (members)
            look.members = members_.lines();
        // Only a refresh that reads both files lets the next failure be shown; a missing file is
        // otherwise reported once.
        if (transcript && members)
            failureShown_ = false;
    } catch (const store::StoreError& error) {
        // Only errors thrown by the store's poll land here; a missing file went through failed()
        // above.
        failed(error.message(), look);
    }
    return look;
}

QString RoomAdministration::passwordProblem(const QString& password)
{
    return store::text::oneLineProblem(password, QStringLiteral("room password"));
}

void RoomAdministration::save(const QStringList& transcript, const QStringList& members, const QString& password)
{
    if (!canSave())
        return;
    store_.write(store::paths::roomTranscriptFile(server_, fileName_), transcript_.bytes(transcript, store_.codec()));
    const store::StorePath passwordFile = store::paths::roomPassword(server_, room_);
    // A non-empty password is always written, even when the old password file could not be read.
    if (!password.isEmpty()) {
        store_.write(passwordFile, store::rooms::savedPasswordBytes(password_.bytes({password}, store_.codec())));
    } else if (passwordRead_ && store_.fileExists(passwordFile)) {
        store_.deleteFile(passwordFile);
    }
    store_.write(store::paths::memberList(server_, room_),
                 store::rooms::savedListBytes(members_.bytes(members, store_.codec())));
}

RoomAdministration::StartupOptions RoomAdministration::startupOptions(const QString& server)
{
    StartupOptions options;
    try {
        // The box is kept so saveStartupOptions() gives unedited room-list lines their read bytes
        // back.
        roomList_ = {store_.read(store::paths::roomList(server)), store_.codec()};
        options.roomList = roomList_.lines();
    } catch (const store::StoreError& error) {
        options.failures.append(error.message());
    }
    try {
        // Administrators never run the access check that creates a missing file: missing means open.
        const bool exists = store_.fileExists(store::paths::globalSettings(server));
        // With no settings file, the default bytes stand in for its enabled line, so access reads
        // as open.
        reason_ = {exists ? store::global::enabledLineBytes(store_, server) : store::global::defaultBytes(),
                   store_.codec()};
        const QString enabledLine = reason_.lines().value(0);
        if (store::global::isOpen(enabledLine))
            options.access = StartupOptions::Access{};
        else
            options.access = StartupOptions::Access{true, enabledLine};
    } catch (const store::StoreError& error) {
        options.failures.append(error.message());
    }
    return options;
}

QString RoomAdministration::reasonProblem(const QString& reason)
{
    return store::text::oneLineProblem(reason, QStringLiteral("reason for disabled access"));
}

bool RoomAdministration::leavesAccessOpen(bool closed, const QString& reason)
{
    return !closed || store::global::isOpen(reason);
}

void RoomAdministration::saveStartupOptions(const QString& server, bool closed, const QString& reason,
                                            const QStringList& roomList)
{
    // While open, the saved line is openLine whatever `reason` holds.
    const QString enabledLine = closed ? reason : store::global::openLine;
    // The bytes come from the box startupOptions() filled; without a prior call, reason_ is empty.
    store::global::saveOptions(store_, server, reason_.bytes({enabledLine}, store_.codec()));
    store_.write(store::paths::roomList(server),
                 store::rooms::savedListBytes(roomList_.bytes(roomList, store_.codec())));
}

} // namespace engine
