#pragma once

#include "store/TranscriptChange.h"
#include "ui/FailureReport.h"
#include "ui/TranscriptView.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace agent { class Character; }
namespace app { class Program; }
namespace engine { class Room; }
namespace ui { class Anchors; class Timer; }
namespace store { class WindowSettings; }

namespace room {

// The room screen: the transcript (newest line first) and the members, each re-read on its own
// timer, the input line, and leaving, quitting, clearing and the speaking character.
class Chat : public QWidget {
    Q_OBJECT
public:
    explicit Chat(app::Program& program);
    ~Chat() override;

    QLabel* Label2;
    QLabel* RoomName;
    ui::TranscriptView* Said;
    QListWidget* UsrList;
    QPlainTextEdit* users;
    QLabel* Label1;
    // The room's trouble while it lasts (a lost share, a poll that fails), in place of a message box.
    QLabel* Status;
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
    // The room engine, seated in `roomName` as the sign-in screen's boxes say now.
    engine::Room& engineFor(const QString& roomName);

    // Polls as soon as the room's files change, where the store can tell.
    void watchChanges();

    // The member list as last read, or "LOGIN" while the user is in no room.
    const QString& usersText() const { return users_; }
    // What the status line says, whole; empty while it shows nothing.
    QString status() const;
    // The room's polls found the share lost and have not found it back yet.
    bool shareLost() const;
    // The access check's trouble, shown in the status line while it lasts; empty once it reads again.
    void showAccessCheckTrouble(const QString& message);
    void setUsers(const QString& text);

    // The room the screen is in, shown (shortened where it is long) above the member list.
    void setRoom(const QString& name);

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
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    void readchat(const QByteArray& transcript, const store::text::TranscriptChange& change);
    engine::Room& seated();
    QString decode(const QByteArray& bytes) const;
    void checkagent(const QByteArray& transcript);
    void checkifsame(const QStringList& entries, const QString& text);
    void readusrs(const QStringList& entries);
    void transcriptMissing();
    void report(const QString& message);
    void showStatus();
    QString room() const;
    void keepInPlace();
    void drawPictures();
    void applyDesktopFont();
    // The size and maximised state the user left the window in, from the window settings.
    void restoreWindowState();
    void keepWindowState();

    app::Program& program_;
    QString room_;
    QString said_;
    engine::Room* engine_;
    QString users_;
    // What the status line says: a lost share comes first, then a poll that fails, then the access
    // check that fails, then a note.
    QString shareTrouble_;
    QString pollTrouble_;
    QString accessCheckTrouble_;
    QString statusNote_;
    agent::Character* character_ = nullptr;
    // A character that cannot load is told once, not at every visit; choosing again tells anew.
    ui::FailureReport characterReport_;
    QLabel* banner_;
    QLabel* leftSide_;
    QLabel* rightSide_;
    std::unique_ptr<ui::Anchors> anchors_;
    std::unique_ptr<store::WindowSettings> windowSettings_;
    // The window's size when last neither maximised nor full screen: what is kept.
    QSize normalSize_;
    bool maximizeWhenShown_ = false;
};

} // namespace room
