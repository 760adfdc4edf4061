#pragma once

#include <QString>

#include <stdexcept>

namespace store {

// A file operation that failed, or a name the store refuses. The message is meant for the user: it
// names the file and says what failed. Whoever throws it has written nothing, or left every file it
// touched whole (as it was, or as it was meant to become), unless it says it is undecided.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}

    // "Could not <action> "<file>": <reason>."
    static StoreError failed(const QString& action, const QString& file, const QString& reason)
    {
        StoreError error(QStringLiteral("Could not %1 \"%2\": %3.").arg(action, file, reason));
        error.reason_ = reason;
        return error;
    }

    // The same, for a share that cannot be reached at all: every other file on it fails alike.
    static StoreError unreachable(const QString& action, const QString& file, const QString& reason)
    {
        StoreError error = failed(action, file, reason);
        error.shareUnreachable_ = true;
        return error;
    }

    // A write cut off at a point where it cannot be known whether it took effect: the complete new
    // content waits beside the file, and the next writer of the file completes the write (or finds
    // it never began and drops it). `cause` is the error that cut it off.
    static StoreError undecided(const QString& file, const StoreError& cause)
    {
        StoreError error(QStringLiteral("The change to \"%1\" may or may not have been saved: %2 It is completed "
                                        "the next time the file is written.")
                             .arg(file, cause.message()));
        error.shareUnreachable_ = cause.shareUnreachable_;
        error.undecided_ = true;
        return error;
    }

    // The same failure told of `file`, which the user knows, instead of a helper file of the
    // program's own that serves it.
    StoreError about(const QString& action, const QString& file) const
    {
        if (reason_.isEmpty())
            return *this;
        StoreError error = failed(action, file, reason_);
        error.shareUnreachable_ = shareUnreachable_;
        return error;
    }

    const QString& message() const { return message_; }
    bool shareUnreachable() const { return shareUnreachable_; }
    // The change may have been saved; see undecided().
    bool isUndecided() const { return undecided_; }

private:
    QString message_;
    QString reason_;  // of failed(): what went wrong, without the file
    bool shareUnreachable_ = false;
    bool undecided_ = false;
};

} // namespace store
