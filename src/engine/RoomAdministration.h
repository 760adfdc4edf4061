#pragma once

#include "store/Text.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace store { class Store; struct StorePath; }

namespace engine {

// What room administration does, without any screen: the list of rooms; one open room whose
// transcript, member list and password are read, re-read on a period and saved back; and the
// start-up options (the global switch with its reason, and the room list offered at sign-in).
// Saving gives every line nobody edited its bytes back, and writes only what was read: a box that
// could not be filled never overwrites the file it stands for. Steps throw store::StoreError.
class RoomAdministration {
public:
    explicit RoomAdministration(store::Store& store);

    // --- The rooms ---
    // rooms() lists the Rooms folder of `server` from now on.
    void setRoomsFolder(const QString& server);
    // The transcripts' file names, extension included; none before a folder is set.
    QStringList rooms() const;

    // --- The open room ---
    // What one look at the open room found: the lines of each box that was read, and a failure to
    // show. A failure is shown once, then kept quiet until a look reads both files again.
    struct Look {
        std::optional<QStringList> transcript;
        std::optional<QStringList> members;
        std::optional<QString> password;
        QString failure;
    };
    // Opens the room whose transcript is `fileName`, as rooms() lists it. Every box is set: what
    // cannot be read shows empty, and the next refresh() fills it when it can.
    Look open(const QString& server, const QString& fileName);
    // Re-reads the transcript and the member list. A file being written, or empty, is left as shown
    // for the next look; a missing one is a failure.
    Look refresh();
    void close() { open_ = false; }
    bool isOpen() const { return open_; }
    // Both the transcript and the member list were read, so both can be saved.
    bool canSave() const { return open_ && transcriptRead_ && membersRead_; }

    // What is wrong with a text as a room's password; empty when nothing is.
    static QString passwordProblem(const QString& password);
    // Writes the transcript, the password and the member list from the edited boxes. An empty
    // password removes the room's password, unless the password file could not be read. Does
    // nothing unless canSave().
    void save(const QStringList& transcript, const QStringList& members, const QString& password);

    // --- The start-up options ---
    struct StartupOptions {
        // The room list's lines; unset when it could not be read.
        std::optional<QStringList> roomList;
        // Whether access is closed to all but administrators, and why; unset when it could not
        // be read.
        struct Access {
            bool closed = false;
            QString reason;
        };
        std::optional<Access> access;
        // What could not be read, one message per file.
        QStringList failures;
    };
    StartupOptions startupOptions(const QString& server);
    static QString reasonProblem(const QString& reason);
    // Access stays open after saving these options: the switch is off, or its reason is the very
    // line that means open.
    static bool leavesAccessOpen(bool closed, const QString& reason);
    // Writes the global switch (with `reason` while `closed`), then the room list, each over what
    // startupOptions() read.
    void saveStartupOptions(const QString& server, bool closed, const QString& reason, const QStringList& roomList);

private:
    bool refreshFile(const store::StorePath& path, store::text::EditableText& read, bool& wasRead, Look& look);
    void failed(const QString& message, Look& look);

    store::Store& store_;
    std::optional<QString> roomsServer_;

    // The open room: where it is, its transcript's file name as listed, and the room it stands for.
    bool open_ = false;
    QString server_;
    QString fileName_;
    QString room_;
    bool failureShown_ = false;
    // Whether each file was read since the room was opened.
    bool transcriptRead_ = false;
    bool membersRead_ = false;
    bool passwordRead_ = false;
    // What each box was last filled from.
    store::text::EditableText transcript_;
    store::text::EditableText members_;
    store::text::EditableText password_;
    store::text::EditableText reason_;
    store::text::EditableText roomList_;
};

} // namespace engine
