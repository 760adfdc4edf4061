#pragma once

#include <QString>

#include <stdexcept>

namespace store {

// A file operation that failed, or a name the store refuses. The message is meant for the user: it
// names the file and says what failed. Whoever throws it has written nothing, or left every file it
// touched whole (as it was, or as it was meant to become).
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}

    // "Could not <action> "<file>": <reason>."
    static StoreError failed(const QString& action, const QString& file, const QString& reason)
    {
        return StoreError(QStringLiteral("Could not %1 \"%2\": %3.").arg(action, file, reason));
    }

    // The same, for a share that cannot be reached at all: every other file on it fails alike.
    static StoreError unreachable(const QString& action, const QString& file, const QString& reason)
    {
        StoreError error = failed(action, file, reason);
        error.shareUnreachable_ = true;
        return error;
    }

    const QString& message() const { return message_; }
    bool shareUnreachable() const { return shareUnreachable_; }

private:
    QString message_;
    bool shareUnreachable_ = false;
};

} // namespace store
