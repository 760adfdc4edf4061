#pragma once

#include "ui/Dialogs.h"

#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace app { class Program; }
namespace ui { class ClickableLabel; class ClickablePicture; class Timer; }

namespace startup {

// The sign-in screen, the program's home: the room, the nickname and the character file are chosen
// here, and it keeps the server path in force. Entering a room starts here too.
class Login : public QWidget {
    Q_OBJECT
public:
    explicit Login(app::Program& program);

    static inline const QString administratorWelcome = QStringLiteral("Welcome, Administrator");

    QLabel* Cap;
    ui::ClickablePicture* Image5;
    ui::ClickableLabel* Label1;
    QLabel* Label2;
    QLineEdit* Nick;
    QLabel* Label3;
    QComboBox* Chatroom;
    QLabel* Label4;
    QLineEdit* Server;
    QPushButton* Command3;
    QPushButton* Command2;
    QPushButton* Command1;
    QFrame* Shape1;
    ui::Timer* Timer1;
    // The character file dialog: its settings and the file chosen, empty until one is.
    ui::FileDialogSettings dlg;
    QString dlgFileName;

    // Makes sure the room list file exists and fills the room choice from it.
    void Form();
    void showScreen();

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Label1_Click();
    void Image5_Click();
    void Timer1_Timer();

    // True, once the user is told, when the nickname cannot go into the files. The box stays open
    // under the password prompt and room creation, so each checks it again before writing.
    bool refusesNickname();

    // Entering a room: the lookup, the password gate, the room screen and the member entry.
    void star();
    void checkpw(const QString& room);
    void showRoom(const QString& room);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void readrooms();
    void addusr2lst(const QString& room);
    void report(const QString& message);

    app::Program& program_;
};

} // namespace startup
