#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace app { class Program; }

namespace startup {

// The room password prompt. A right password enters the room named in its Room box; the third wrong
// password in succession of a user who is not an administrator blocks that user and ends the program.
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
    int failures() const { return failures_; }

    void Command1_Click();
    void Command2_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void addpoint(const QString& storedPassword);
    void dd();

    app::Program& program_;
    int failures_ = 0;
};

} // namespace startup
