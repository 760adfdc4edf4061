#pragma once

#include "engine/RoomPassword.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace app { class Program; }

namespace startup {

// The room password prompt. A right password enters the room named in its Room box; a wrong one is
// counted by the rule of engine::RoomPasswordAttempts, and the one that blocks the user ends the
// program. Other rooms' prompts, cancelled or not, change no room's count.
class EnterPW : public QWidget {
    Q_OBJECT
public:
    explicit EnterPW(app::Program& program);

    QLabel* Cap;
    QLabel* Label1;
    QLabel* Label3;
    QLineEdit* Room;
    QLabel* Label2;
    QLineEdit* PW;
    QLabel* Label4;
    QPushButton* Command2;
    QPushButton* Command1;

    // Shows the prompt for `room`, the focus in PW.
    void ask(const QString& room);
    int failures(const QString& room) const { return attempts_.failures(room); }

    void Command1_Click();
    void Command2_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void addpoint(const QString& storedPassword, bool administrator);
    void dd();

    app::Program& program_;
    engine::RoomPasswordAttempts attempts_;
};

} // namespace startup
