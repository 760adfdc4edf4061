/*
 * Checks that watch requests and events come back unchanged after a round trip through their line
 * encoding. A request is encoded to bytes, the bytes are handed to WatchRequest::read as a C
 * stream, and the result is compared field by field. Events are encoded and decoded one line at a
 * time. Awkward text, a guest request, a ticket login and broken requests each get a case.
 */
#include "engine/WatchProtocol.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using engine::WatchEvent;
using engine::WatchRequest;

// fmemopen wraps the bytes in a read-only in-memory stream, so read() takes them as it would take
// a pipe. The const_cast is there only because fmemopen's buffer parameter is not const.
std::optional<WatchRequest> readBack(const QByteArray& bytes)
{
    std::FILE* input = fmemopen(const_cast<char*>(bytes.constData()), size_t(bytes.size()), "r");
    std::optional<WatchRequest> request = WatchRequest::read(input);
    std::fclose(input);
    return request;
}

// Names and passwords come from the user and file names from the share: none of them may end a
// line early or be read as another field.
TEST(WatchProtocol, RequestsAndEventsComeBackWhateverTheyHold)
{
    // Each text tries to break the line format in its own way: a blank, newlines that imitate a
    // second folder field and an end line, a percent sign with carriage return and tab, non-ASCII
    // letters, and an empty string.
    const QStringList awkward{QStringLiteral("plain"), QStringLiteral("two words"),
                              QStringLiteral("line\nfolder smb://elsewhere/x\nend"), QStringLiteral("100% \r\t"),
                              QStringLiteral("Zoë 日本"), QString()};
    for (const QString& text : awkward) {
        SCOPED_TRACE(text.toStdString());
        const WatchRequest request{QStringLiteral("smb://fs1/Chat%20Share/Chat/Rooms"), {4450, 3000},
                                   store::SmbCredentials{QStringLiteral("ann ") + text, text, text, false}};
        const QByteArray encoded = request.encode();
        // The request takes seven newlines whatever the text holds, so any newline inside a field
        // must have been encoded rather than written as is.
        EXPECT_EQ(encoded.count('\n'), 7);
        const std::optional<WatchRequest> back = readBack(encoded);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->folderUrl, request.folderUrl);
        EXPECT_EQ(back->options.port, 4450);
        EXPECT_EQ(back->options.timeoutMs, 3000);
        ASSERT_TRUE(back->login);
        EXPECT_EQ(back->login->user, request.login->user);
        EXPECT_EQ(back->login->domain, text);
        EXPECT_EQ(back->login->password, text);

        // Both kinds carry the same awkward text, and each must fit on exactly one line.
        for (const auto kind : {WatchEvent::Kind::Changed, WatchEvent::Kind::Failed}) {
            const QByteArray line = WatchEvent{kind, text}.encode();
            EXPECT_EQ(line.count('\n'), 1);
            const std::optional<WatchEvent> event = WatchEvent::decode(line);
            ASSERT_TRUE(event);
            EXPECT_EQ(event->kind, kind);
            EXPECT_EQ(event->text, text);
        }
    }
}

TEST(WatchProtocol, AGuestRequestHasNoLogin)
{
    // Empty options and no credentials make a guest request, and it must read back with no login
    // at all rather than an empty one.
    const std::optional<WatchRequest> back = readBack(WatchRequest{QStringLiteral("smb://fs1/chat"), {}, {}}.encode());
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->login);
}

TEST(WatchProtocol, ATicketLoginGoesOverAsATicket)
{
    store::SmbCredentials ticket;
    ticket.user = QStringLiteral("ann@PARLO.TEST");
    ticket.ticket = true;
    const std::optional<WatchRequest> back = readBack(WatchRequest{QStringLiteral("smb://fs1/chat"), {}, ticket}.encode());
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->login);
    EXPECT_TRUE(back->login->ticket);
    EXPECT_EQ(back->login->user, ticket.user);
    // A ticket login goes over with its user name only, and no password comes back.
    EXPECT_TRUE(back->login->password.isEmpty());
}

TEST(WatchProtocol, WhatIsNotAWholeRequestIsRefused)
{
    // Each case spoils one part: a bare newline, a request cut off before its end line, one with
    // no folder line, a port that is not a number, an unknown field, and an unaccepted ticket
    // value.
    const QByteArray cases[] = {
        "\n",
        "folder smb%3A%2F%2Ffs1%2Fchat\nport 445\n",        // no end: the pipe closed early
        "port 445\nend\n",                                 // no folder
        "folder smb%3A%2F%2Ffs1%2Fchat\nport many\nend\n",
        "folder smb%3A%2F%2Ffs1%2Fchat\nshell rm\nend\n",
        "folder smb%3A%2F%2Ffs1%2Fchat\nticket no\nend\n",
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        EXPECT_FALSE(readBack(bytes));
    }
    // A line that is not in event form decodes to nothing.
    EXPECT_FALSE(WatchEvent::decode("hello there\n"));
}

} // namespace
