#pragma once

#include "engine/UserAdministration.h"

#include <QWidget>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace app { class Program; class Services; }
namespace ui { class FileList; }

namespace admin {

// User administration: every user record of the store, listed by file name, and per user the
// access line (own nickname, fixed nickname, or no access), the administration right and the
// character right. Registers new users and removes records. It changes only files: a user's client
// applies a changed record at its next start.
class UserAdmin : public QWidget {
    Q_OBJECT
public:
    explicit UserAdmin(app::Program& program);

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    ui::FileList* UsrLst;
    QLabel* Label4;
    QPushButton* CommandButton1;
    QPushButton* CommandButton2;
    QPushButton* Command1;
    QGroupBox* Frame1;
    QLabel* Label5;
    QRadioButton* Full;
    QRadioButton* NoNick;
    QLineEdit* DefaultNick;
    QRadioButton* Disable;
    QFrame* Line1;
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox2;
    QPushButton* CommandButton4;

    void showScreen();
    // Points UsrLst at the Users folder of the server path in force and reads it.
    void setUsersFolder();

    void UsrLst_Click();
    void CommandButton1_Click();
    void CommandButton2_Click();
    void CommandButton4_Click();
    void Command1_Click();

private:
    // Re-reads UsrLst from its folder; a failure is shown and leaves the list empty.
    void readUsrLst();
    // No record is loaded: the frame is disabled and Save Changes has nothing to write to.
    void forgetRecord();
    void report(const QString& message);

    app::Program& program_;
    app::Services& services_;
    engine::UserAdministration administration_;
};

} // namespace admin
