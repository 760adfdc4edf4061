#pragma once

#include <QObject>
#include <QString>

namespace ui {

// Whether the share answers, as the looks that run by themselves (polls) find it, whichever screen
// looks. No dialog: a poll never opens one, and a lost share is shown in a line of the screen's own
// (see lost() and back()), told once until some look finds the share back.
class ShareStatus : public QObject {
    Q_OBJECT
public:
    void failed(const QString& message)
    {
        if (lost_)
            return;
        lost_ = true;
        emit lost(message);
    }
    void succeeded()
    {
        if (!lost_)
            return;
        lost_ = false;
        emit back();
    }
    bool isLost() const { return lost_; }

signals:
    // The share stopped answering: `message` says which look failed and why.
    void lost(const QString& message);
    // The share answers again.
    void back();

private:
    bool lost_ = false;
};

} // namespace ui
