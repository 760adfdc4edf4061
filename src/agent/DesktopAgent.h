#pragma once

#include "agent/Agent.h"
#include "agent/CharacterFile.h"
#include "agent/CharacterWindow.h"
#include "agent/Voice.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace agent {

// A loaded character: its window and its voice, and the queue of its requests, which run one after
// another (a move waits until the words before it have been spoken).
class DesktopCharacter : public QObject, public Character {
    Q_OBJECT
public:
    DesktopCharacter(const QString& name, const CharacterLook& look, const QString& voiceName,
                     const Voice::Options& voiceOptions);
    ~DesktopCharacter() override;

    void Show() override;
    void Speak(const QString& text) override;
    void MoveTo(int x, int y) override;
    void StandBeside(QWidget* window) override;

    // Takes the character off the desktop for good; later requests do nothing.
    void unload();
    // The window, or nullptr once unloaded.
    CharacterWindow* window() const { return window_.get(); }
    QString voiceName() const { return voiceName_; }

signals:
    // After each request: "show", "speak: <text>", "move: <x>,<y>".
    void requestDone(const QString& request);
    void lineSpoken(const agent::SpokenLine& line);

private:
    struct Request {
        enum class Kind { Show, Speak, Move } kind;
        QString text;
        QPoint point;
    };

    void add(Request request);
    void runNext();
    void finishSpeaking(const SpokenLine& line);
    void finish(const QString& request);

    std::unique_ptr<CharacterWindow> window_;
    QPointer<QWidget> beside_;  // where windows cannot place themselves: the window it stands beside
    std::unique_ptr<Voice> voice_;
    QString voiceName_;
    std::deque<Request> queue_;
    bool busy_ = false;
    bool unloaded_ = false;
    QString speaking_;
    quint64 ticket_ = 0;
    QElapsedTimer speakClock_;
    QTimer talkTimer_;     // keeps the mouth moving for as long as the line lasts
    QTimer balloonTimer_;  // leaves the words up for a while to be read
    bool warnedOfVoice_ = false;
};

// The speaking character on this desktop: a window of our own with a voice from espeak-ng.
class DesktopAgent : public QObject, public Agent {
    Q_OBJECT
public:
    explicit DesktopAgent(Voice::Options voiceOptions = {}, QObject* parent = nullptr);
    ~DesktopAgent() override;

    void setConnected(bool connected) override;
    bool connected() const { return connected_; }
    bool Load(const QString& id, const QString& filePath, QString* error) override;
    Character* Characters(const QString& id) override;
    void Unload(const QString& id) override;

    // The character loaded under `id` with its window, or nullptr.
    DesktopCharacter* character(const QString& id) const;

private:
    Voice::Options voiceOptions_;
    bool connected_ = false;
    std::map<QString, std::unique_ptr<DesktopCharacter>> loaded_;
    // Unloaded characters stay (silent, windowless) until the end: whoever kept a reference to one
    // may still call it without harm.
    std::vector<std::unique_ptr<DesktopCharacter>> unloaded_;
};

} // namespace agent
