/*
 * Records, for tests, every call made to a character facility: calls to the agent and to its one
 * character are appended as text to the same calls list, so a test can compare the whole sequence.
 * loads decides whether Load succeeds. Characters returns the character only after a successful
 * Load and before Unload.
 */
#pragma once

#include "agent/Agent.h"

#include <QStringList>

// A character facility that loads any file and records every call, in order.
class RecordingAgent : public agent::Agent {
public:
    class RecordingCharacter : public agent::Character {
    public:
        explicit RecordingCharacter(QStringList& calls) : calls_(calls) {}
        void Show() override { calls_.append(QStringLiteral("Show")); }
        void Speak(const QString& text) override { calls_.append(QStringLiteral("Speak ") + text); }
        void MoveTo(int x, int y) override { calls_.append(QStringLiteral("MoveTo %1 %2").arg(x).arg(y)); }

    private:
        QStringList& calls_;
    };

    QStringList calls;
    bool loads = true;

    void setConnected(bool connected) override { calls.append(connected ? "Connect" : "Disconnect"); }
    bool Load(const QString& id, const QString& path, QString* error) override
    {
        calls.append(QStringLiteral("Load %1 %2").arg(id, path));
        loaded_ = loads;
        if (!loads && error)
            *error = QStringLiteral("cannot load");
        return loads;
    }
    agent::Character* Characters(const QString&) override { return loaded_ ? &character_ : nullptr; }
    void Unload(const QString& id) override
    {
        calls.append(QStringLiteral("Unload ") + id);
        loaded_ = false;
    }

private:
    // calls is declared before this member, so it already exists when the character takes a
    // reference to it; agent and character then write to one list in call order.
    RecordingCharacter character_{calls};
    bool loaded_ = false;
};
