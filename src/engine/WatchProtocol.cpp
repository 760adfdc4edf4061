/*
 * Encodes and decodes the line protocol between FolderWatch and its helper. Each line is a key, a
 * space and a percent-encoded value, so a value can hold spaces, line breaks or any text.
 * WatchRequest::encode and read carry the folder, the connection options and an optional login,
 * closed by an end line. WatchEvent carries one ready, changed or failed line back.
 */
#include "engine/WatchProtocol.h"

#include <QUrl>

namespace engine {

namespace {

QByteArray line(const QByteArray& key, const QString& value)
{
    return key + ' ' + QUrl::toPercentEncoding(value) + '\n';
}

// "key value" -> key and the decoded value.
std::pair<QByteArray, QString> split(QByteArray line)
{
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    const qsizetype space = line.indexOf(' ');
    // A line with no space, such as end or ready, gives the whole line as key and an empty value.
    if (space < 0)
        return {line, QString()};
    return {line.left(space), QUrl::fromPercentEncoding(line.mid(space + 1))};
}

} // namespace

QByteArray WatchRequest::encode() const
{
    QByteArray out = line("folder", folderUrl) + line("port", QString::number(options.port)) +
                     line("timeout", QString::number(options.timeoutMs));
    if (login)
        out += line("user", login->user) + line("domain", login->domain) + line("password", login->password);
    if (login && login->ticket)
        out += line("ticket", QStringLiteral("yes"));
    return out + "end\n";
}

std::optional<WatchRequest> WatchRequest::read(std::FILE* input)
{
    WatchRequest request;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, input)) {
        const auto [key, value] = split(QByteArray(buffer));
        bool number = true;
        // A request counts only if it has a folder. Input that ends before an end line gives
        // nothing, through the return after the loop.
        if (key == "end")
            return request.folderUrl.isEmpty() ? std::nullopt : std::optional(request);
        if (key == "folder")
            request.folderUrl = value;
        else if (key == "port")
            request.options.port = quint16(value.toUInt(&number));
        else if (key == "timeout")
            request.options.timeoutMs = value.toInt(&number);
        else if (key == "ticket" && value == "yes" && request.login)
            request.login->ticket = true;
        else if (key == "user")
            request.login.emplace().user = value;
        else if (key == "domain" && request.login)
            request.login->domain = value;
        else if (key == "password" && request.login)
            request.login->password = value;
        else
            return std::nullopt;
        // toUInt and toInt clear number when a port or timeout value is not a number, so "port x"
        // rejects the request.
        if (!number)
            return std::nullopt;
    }
    return std::nullopt;
}

QByteArray WatchEvent::encode() const
{
    switch (kind) {
    case Kind::Ready:
        return "ready\n";
    case Kind::Changed:
        return line("changed", text);
    case Kind::Failed:
        return line("failed", text);
    }
    return {};
}

std::optional<WatchEvent> WatchEvent::decode(QByteArray bytes)
{
    const auto [key, value] = split(bytes);
    if (key == "ready")
        return WatchEvent{Kind::Ready, {}};
    if (key == "changed")
        return WatchEvent{Kind::Changed, value};
    if (key == "failed")
        return WatchEvent{Kind::Failed, value};
    return std::nullopt;
}

} // namespace engine
