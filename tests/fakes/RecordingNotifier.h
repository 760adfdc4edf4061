#pragma once

#include "platform/Notifier.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <ostream>

namespace platform {

// Keeps the notices and alerts it is given; click() is the user clicking a notice.
class RecordingNotifier : public Notifier {
public:
    struct Notice {
        QString summary;
        QString body;
        bool operator==(const Notice&) const = default;
    };

    void notify(const QString& summary, const QString& body) override { notices.append({summary, body}); }
    void alert(QWidget* window) override { alerted.append(window); }
    void click() { emit clicked(); }

    QList<Notice> notices;
    QList<QPointer<QWidget>> alerted;
};

inline void PrintTo(const RecordingNotifier::Notice& notice, std::ostream* out)
{
    *out << '{' << notice.summary.toStdString() << " | " << notice.body.toStdString() << '}';
}

} // namespace platform
