#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace app { class Program; }

namespace startup {

// Room creation: the room's transcript, optional password file and empty member list, and
// optionally the room's name in front of the room list.
class NewRoom : public QWidget {
    Q_OBJECT
public:
    explicit NewRoom(app::Program& program);

    QLabel* Cap;
    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* RoomName;
    QCheckBox* CheckBox1;
    QLabel* Label3;
    QLineEdit* PW1;
    QLabel* Label4;
    QLineEdit* PW2;
    QPushButton* Command2;
    QPushButton* Command1;

    // Shows the screen for `room`; the other boxes keep what they held.
    void offer(const QString& room);

    void Command1_Click();
    void Command2_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void step2();
    void add2list();
    void setup();

    app::Program& program_;
};

} // namespace startup
