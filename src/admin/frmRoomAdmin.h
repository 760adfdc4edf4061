#pragma once

#include "engine/RoomAdministration.h"

#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace app { class Program; class Services; }
namespace ui { class FileList; class MultiLineBox; class Timer; class WrappingCheckBox; }

namespace admin {

// Room administration. Any room of the store can be opened here: its transcript and member list
// are re-read on a period the administrator chooses, both can be edited and saved, and the room's
// password set, changed or removed. The start-up options below the room list close the system to
// everybody but administrators, with a reason, and edit the room list offered at sign-in.
class frmRoomAdmin : public QWidget {
    Q_OBJECT
public:
    explicit frmRoomAdmin(app::Program& program);

    QLabel* Label1;
    QLabel* RoomAdmin;
    QLabel* Label3;
    ui::FileList* roomselect;
    QLabel* Label5;
    ui::MultiLineBox* RoomContent;
    QLabel* Label6;
    ui::MultiLineBox* UserList;
    QLabel* Label2;
    QLineEdit* Password;
    QPushButton* Command1;
    QPushButton* SaveData;
    QPushButton* Command3;
    QLineEdit* Text1;
    ui::Timer* Timer1;
    QFrame* Line1;
    // The start-up options group.
    QLabel* Label8;
    QFrame* Line2;
    ui::WrappingCheckBox* Check1;
    QLabel* Label4;
    QLineEdit* Reason;
    QFrame* Line3;
    QLabel* Label7;
    ui::MultiLineBox* Roomlist;
    QPushButton* Command2;

    static inline const QString showCaption = QStringLiteral("&Show Password");
    static inline const QString hideCaption = QStringLiteral("&Hide Password");

    void showScreen();
    // Points roomselect at the Rooms folder of the server path in force; it is read at each opening.
    void setRoomsFolder();
    // Re-reads roomselect from its folder; a failure is shown and leaves the list empty.
    void readRoomselect();
    // Fills the start-up options from the room list file and the global settings file.
    void fillStartupOptions();

    // The refresh period in milliseconds; 0 while the refresh is stopped by Text1.
    int refreshPeriod() const { return refreshPeriod_; }

    void roomselect_Click();
    void Timer1_Timer();
    void Text1_Change();
    void Command1_Click();
    void SaveData_Click();
    void Command3_Click();
    void Check1_Click();
    void Command2_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setRoomControlsEnabled(bool enabled);
    void applyRefreshPeriod();
    // Puts what a look at the open room found into the boxes.
    void fillBoxes(const engine::RoomAdministration::Look& look);
    void report(const QString& message);

    app::Program& program_;
    app::Services& services_;
    engine::RoomAdministration administration_;
    int refreshPeriod_ = 3000;
};

} // namespace admin
