#pragma once

#include "agent/Agent.h"

#include <QWidget>

#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace agent {

// A stand-in for the speaking character in the screens' tests: writes every call, with its
// arguments, into one log ("Load Merlin /x/Pip.acs", "Speak Ann -- hello", "MoveTo 320,96").
// Loading fails with `loadError` when that is set. Like the real one, a second Load unloads first,
// and a character reference stays safe to call after its unload.
class RecordingAgent : public Agent {
public:
    class RecordingCharacter : public Character {
    public:
        RecordingCharacter(RecordingAgent& agent, QString id) : agent_(agent), id_(std::move(id)) {}
        void Show() override { write("Show"); }
        void Speak(const QString& text) override { write("Speak " + text); }
        void MoveTo(int x, int y) override { write(QStringLiteral("MoveTo %1,%2").arg(x).arg(y)); }
        void StandBeside(QWidget* window) override { write("StandBeside " + window->objectName()); }
        bool loaded = true;

    private:
        void write(const QString& call) { agent_.write(loaded ? call : call + " (unloaded " + id_ + ")"); }
        RecordingAgent& agent_;
        QString id_;
    };

    QStringList log;
    QString loadError;
    // Runs right after each call is written to the log, to look at the world at that moment.
    std::function<void(const QString& call)> whileCalled;

    void setConnected(bool connected) override { write(connected ? "setConnected true" : "setConnected false"); }

    bool Load(const QString& id, const QString& filePath, QString* error) override
    {
        write("Load " + id + " " + filePath);
        drop(id);
        if (!loadError.isEmpty()) {
            *error = loadError;
            return false;
        }
        loaded_[id] = std::make_unique<RecordingCharacter>(*this, id);
        return true;
    }

    Character* Characters(const QString& id) override
    {
        write("Characters " + id);
        const auto found = loaded_.find(id);
        return found == loaded_.end() ? nullptr : found->second.get();
    }

    void Unload(const QString& id) override
    {
        write("Unload " + id);
        drop(id);
    }

private:
    void write(const QString& call)
    {
        log << call;
        if (whileCalled)
            whileCalled(call);
    }

    void drop(const QString& id)
    {
        const auto found = loaded_.find(id);
        if (found == loaded_.end())
            return;
        found->second->loaded = false;
        unloaded_.push_back(std::move(found->second));
        loaded_.erase(found);
    }

    std::map<QString, std::unique_ptr<RecordingCharacter>> loaded_;
    std::vector<std::unique_ptr<RecordingCharacter>> unloaded_;
};

} // namespace agent
