/*
 * Writes to standard output and standard error, reads a typed answer with echo off when it is
 * secret, and reads the first line of a named file. Both readers drop trailing line ends through
 * withoutLineEnd.
 */
#include "cli/Terminal.h"

#include "store/Text.h"

#include <QFile>

#include <cstdio>

#include <termios.h>
#include <unistd.h>

namespace cli {

namespace {

QString withoutLineEnd(QString line)
{
    // Drops every trailing \n and \r, so "pw\r\n" becomes "pw".
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

void out(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

void err(const QString& message)
{
    std::fputs(("parlo-cli: " + message + "\n").toLocal8Bit().constData(), stderr);
}

QString shown(const QString& untrusted)
{
    return store::text::withStandIns(untrusted);
}

std::optional<QString> askTerminal(const QString& question, bool secret)
{
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    // Echo goes off before the question shows, so nothing typed in answer is seen or thrown away.
    termios saved{};
    // Echo is turned off only when a secret is asked for and the terminal settings could be read,
    // since those saved settings are what gets put back afterwards.
    const bool quiet = secret && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    // The question goes to standard error, leaving standard output for data.
    std::fputs(question.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    char buffer[1024];
    const bool read = std::fgets(buffer, sizeof buffer, stdin) != nullptr;
    if (quiet) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The Enter key was not echoed, so the line break is written here.
        std::fputs("\n", stderr);
    }
    if (!read)
        return std::nullopt;
    return withoutLineEnd(QString::fromLocal8Bit(buffer));
}

std::optional<QString> firstLineOf(const QString& fileName, QString& problem)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = Text::tr("cannot read %1: %2").arg(fileName, file.errorString());
        return std::nullopt;
    }
    // A password is one short line; nothing further is read.
    return withoutLineEnd(QString::fromUtf8(file.readLine(4096)));
}

} // namespace cli
