#pragma once

#include <QCoreApplication>
#include <QString>

#include <optional>

namespace cli {

enum Exit { Success = 0, Failure = 1, Usage = 2 };

// What parlo-cli says to its user is written as Text::tr("...") and translated in the context "cli".
struct Text {
    Q_DECLARE_TR_FUNCTIONS(cli)
};

// Text on standard output, as it stands: callers make text from the store harmless first.
void out(const QString& text);
// "parlo-cli: " and the message on standard error. Pieces from the store go in through `shown`.
void err(const QString& message);
// A piece of text from the store or another user as a terminal may show it: every control
// character (an escape sequence among them) replaced by a stand-in.
QString shown(const QString& untrusted);

// A line typed on the terminal, without echo when `secret`; nothing when standard input is no
// terminal or ends.
std::optional<QString> askTerminal(const QString& question, bool secret);

// The first line of a file the user named, without its line end; nothing (and the reason in
// `problem`) when it cannot be read.
std::optional<QString> firstLineOf(const QString& fileName, QString& problem);

} // namespace cli
