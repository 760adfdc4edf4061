#pragma once

#include "character/CharacterData.h"

#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace agent {

// Plays a character's animations as its file describes them, on a clock it is given: advance()
// moves time on, so a window drives it with a timer and a test with its own steps. Knows nothing
// of windows.
//
// Requests queue behind the animation that plays. An idle animation playing when a request comes
// leaves through its exit branches first, so speaking and hiding cut idling short cleanly. With
// nothing to do the character rests, and after a while idles with an animation of the idling state.
class AnimationPlayer {
public:
    static constexpr int idleAfterMs = 6000;

    // `random(n)` gives a number from 0 to n - 1 (branch and idle choices); a test gives its own.
    explicit AnimationPlayer(std::shared_ptr<const character::CharacterData> data,
                             std::function<int(int)> random = {});

    // Plays the animation of that state (one of them, chosen at random) or of that name; nothing
    // when the file has neither.
    void play(const QString& stateOrAnimation);
    void show();   // the showing state, the character visible from then on
    void hide();   // the hiding state, invisible once it ends
    // Speaking: the speaking state's animation, held on its last frame until stopSpeaking().
    void startSpeaking();
    void stopSpeaking();
    // The mouth shape the voice asks for; none to show the frame as drawn.
    void setMouth(std::optional<character::Mouth> mouth);

    void advance(int ms);
    // How long until the picture next changes by itself; -1 when it waits for a request.
    int msUntilChange() const;

    bool visible() const { return visible_; }
    // The frame to show; nullptr before the first.
    const character::Frame* frame() const;
    std::optional<character::Mouth> mouth() const { return speaking_ ? mouth_ : std::nullopt; }
    QString animationName() const;
    const character::CharacterData& data() const { return *data_; }

    // Called whenever the picture changes, an animation starts, a frame with a sound begins.
    std::function<void()> onChange;
    std::function<void(const QString& animation)> onAnimationStarted;
    std::function<void(int sound)> onSound;

private:
    enum class Kind { Plain, Showing, Hiding, Speaking, Idling, Returning, Resting };
    struct Request {
        QString name;
        Kind kind;
    };
    void request(const QString& name, Kind kind);
    void startNext();
    void start(const character::Animation* animation, Kind kind);
    void enterFrame(int index);
    void stepFrame();
    void finishAnimation();
    void rest();
    const character::Animation* resolve(const QString& stateOrAnimation) const;
    int frameMs() const;
    void changed();

    std::shared_ptr<const character::CharacterData> data_;
    std::function<int(int)> random_;
    std::deque<Request> queue_;
    const character::Animation* animation_ = nullptr;
    Kind kind_ = Kind::Resting;
    int frameIndex_ = -1;
    int elapsedMs_ = 0;      // in the frame, or in resting
    int steps_ = 0;          // frames stepped in this animation
    bool playing_ = false;   // false: resting on the last frame shown, or holding a speaking frame
    bool exiting_ = false;
    bool speaking_ = false;
    bool visible_ = false;
    std::optional<character::Mouth> mouth_;
};

} // namespace agent
