#pragma once

#include <QString>

class QWidget;

namespace agent {

// A speaking character on the desktop, as the room screen uses it. Requests queue behind one
// another; every call returns at once.
class Character {
public:
    virtual ~Character() = default;
    virtual void Show() = 0;
    virtual void Speak(const QString& text) = 0;
    // Moves to that screen point after the requests queued before it.
    virtual void MoveTo(int x, int y) = 0;
    // The window the character belongs to, told before Show(). Where a window cannot place itself
    // on the screen (Wayland), the character stands beside that window's lower right corner, and
    // moves to a screen point take it there.
    virtual void StandBeside(QWidget* window) = 0;
};

// The character facility: connect, load a character file under an identifier, get it, unload it.
// Failures (no such file, no voice) are reported through the return values; none of these calls
// throws.
class Agent {
public:
    virtual ~Agent() = default;

    virtual void setConnected(bool connected) = 0;
    // Loads the character in `filePath` under `id`; a character still loaded under `id` is
    // unloaded first. False, with `error` set for the user, when it cannot be loaded.
    virtual bool Load(const QString& id, const QString& filePath, QString* error) = 0;
    // The character loaded under `id`, or nullptr.
    virtual Character* Characters(const QString& id) = 0;
    virtual void Unload(const QString& id) = 0;
};

} // namespace agent
