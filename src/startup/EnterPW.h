#pragma once

#include <QHash>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace app { class Program; }

namespace startup {

// The room password prompt. A right password enters the room named in its Room box; the third wrong
// password in succession for one room, by a user who is not an administrator, blocks that user and
// ends the program. Each room keeps its own count (names compared ignoring letter case, as the files
// are) until a right password for that room: other rooms' prompts, cancelled or not, change nothing.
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
    int failures(const QString& room) const { return failures_.value(room.toCaseFolded()); }

    void Command1_Click();
    void Command2_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void addpoint(const QString& storedPassword);
    void dd();

    app::Program& program_;
    QHash<QString, int> failures_;  // wrong passwords per room, by the case-folded room name
};

} // namespace startup
