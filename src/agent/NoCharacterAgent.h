#pragma once

#include "agent/Agent.h"

namespace agent {

// Stands in until the desktop character is built: it connects, but no character loads, and Load
// says so in words the room screen shows the user once.
class NoCharacterAgent : public Agent {
public:
    void setConnected(bool) override {}
    bool Load(const QString& id, const QString& filePath, QString* error) override;
    Character* Characters(const QString&) override { return nullptr; }
    void Unload(const QString&) override {}
};

} // namespace agent
