#pragma once

#include "store/TranscriptChange.h"
#include "ui/FailureReport.h"
#include "ui/TranscriptView.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace agent { class Character; }
namespace app { class Program; }
namespace store { class StoreError; struct StorePath; }
namespace ui { class Timer; }

namespace room {

// The room screen: the transcript (newest line first) and the members, each re-read on its own
// timer, the input line, and leaving, quitting, clearing and the speaking character.
class Chat : public QWidget {
    Q_OBJECT
public:
    explicit Chat(app::Program& program);

    QLabel* Label2;
    QLabel* RoomName;
    ui::TranscriptView* Said;
    QListWidget* UsrList;
    QPlainTextEdit* users;
    QLabel* Label1;
    QLineEdit* Say;
    QPushButton* CommandButton1;
    QPushButton* Leave;
    QPushButton* CommandButton2;
    QPushButton* AgentSelect;
    QCheckBox* EVoice;
    QPushButton* Clear;
    ui::Timer* Timer1;
    ui::Timer* Timer2;

    // The transcript as last read, exactly (or the notice shown in its place).
    QString said() const;
    // A notice of the program's own in place of the transcript.
    void setSaid(const QString& text);
    // The room's whole transcript, as read on entering it.
    void showTranscript(const QByteArray& transcript);
    // The member list as last read, or "LOGIN" while the user is in no room.
    const QString& usersText() const { return users_; }
    void setUsers(const QString& text);

    // Administrators get the Clear button, shown below a shorter member list.
    void showAdministratorControls();
    void showScreen();

    void Timer1_Timer();
    void Timer2_Timer();
    void CommandButton1_Click();
    void Clear_Click();
    void CommandButton2_Click();
    void Leave_Click();
    void AgentSelect_Click();
    void loadagent();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void readchat(const QByteArray& transcript);
    QString decode(const QByteArray& bytes) const;
    void checkagent(const QByteArray& transcript);
    void checkifsame(const QByteArray& memberList);
    void readusrs(const QByteArray& memberList);
    void transcriptMissing();
    void remfromList();
    void report(const QString& message);
    // A file of the room is missing: it was deleted only if its folder is still there. A share that
    // lost its folders (a mount gone away) has not lost the room; that is reported as a failure.
    void folderStillThere(const store::StorePath& file, const store::StorePath& folder);
    void pollFailed(ui::FailureReport& report, const store::StoreError& error);
    void pollSucceeded(ui::FailureReport& report);
    QString room() const;

    app::Program& program_;
    QString said_;
    // The transcript as last read (the poll's own buffer, not a copy), and what the next poll
    // compares with; said_ counts instead while no transcript is shown.
    QByteArray transcript_;
    store::text::Seen seen_;
    bool transcriptShown_ = false;
    QString users_;
    agent::Character* character_ = nullptr;
    ui::FailureReport transcriptReport_;
    ui::FailureReport membersReport_;
    ui::FailureReport shareReport_;  // a share that cannot be reached fails both polls: said once
    // A character that cannot load is told once, not at every visit; choosing again tells anew.
    ui::FailureReport characterReport_;
};

} // namespace room
