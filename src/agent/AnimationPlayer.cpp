/*
 * Plays a character's animations as a small state machine over a request queue. play, show, hide
 * and startSpeaking queue a request; startNext resolves it to an animation, and start enters the
 * animation's first frame. advance() spends the milliseconds it is given frame by frame through
 * stepFrame, which picks the next frame by an exit branch or a random branch. Past an animation's
 * last frame, finishAnimation starts the next request, a return animation or rest, and after
 * idleAfterMs of rest advance starts an idling animation. Each change to the picture goes out
 * through onChange, and the caller asks msUntilChange when to drive it again.
 */
#include "agent/AnimationPlayer.h"

#include <QRandomGenerator>

namespace agent {

using character::Animation;
using character::Frame;

namespace {

// A frame of no duration is a branching point; it still takes a moment, so that a file whose
// branches circle through such frames cannot keep the clock busy.
constexpr int shortestFrameMs = 10;
// An animation that still circles this many frames after a request came is made to leave.
constexpr int stepsBeforeLeaving = 200;

} // namespace

AnimationPlayer::AnimationPlayer(std::shared_ptr<const character::CharacterData> data, std::function<int(int)> random)
    : data_(std::move(data)), random_(std::move(random))
{
    // With no random source given, the global generator is used; bounded(n) gives 0 to n - 1, as
    // the header asks.
    if (!random_)
        random_ = [](int n) { return int(QRandomGenerator::global()->bounded(n)); };
}

void AnimationPlayer::play(const QString& stateOrAnimation)
{
    request(stateOrAnimation, Kind::Plain);
}

void AnimationPlayer::show()
{
    visible_ = true;
    request(QStringLiteral("Showing"), Kind::Showing);
}

void AnimationPlayer::hide()
{
    request(QStringLiteral("Hiding"), Kind::Hiding);
}

void AnimationPlayer::startSpeaking()
{
    speaking_ = true;
    // The mouth is only shown while speaking_ is set, as mouth() hides it otherwise; it stays
    // closed until setMouth gives a shape.
    mouth_ = character::Mouth::Closed;  // until the voice moves it
    request(QStringLiteral("Speaking"), Kind::Speaking);
}

void AnimationPlayer::stopSpeaking()
{
    speaking_ = false;
    mouth_.reset();
    // A speaking animation that still plays is made to leave through its exit frames. A speaking
    // frame already held (not playing) with nothing waiting goes to rest at once.
    if (kind_ == Kind::Speaking && playing_)
        exiting_ = true;
    else if (kind_ == Kind::Speaking && queue_.empty())
        rest();
    changed();
}

void AnimationPlayer::setMouth(std::optional<character::Mouth> mouth)
{
    // The same shape twice changes nothing, and outside speaking the shape is stored but not
    // drawn, so no redraw is asked for.
    if (mouth_ == mouth)
        return;
    mouth_ = mouth;
    if (speaking_)
        changed();
}

void AnimationPlayer::request(const QString& name, Kind kind)
{
    queue_.push_back({name, kind});
    // With nothing playing the request starts now. An idle animation is cut short through its exit
    // branches; any other animation plays to its end, and the request waits in the queue.
    if (!playing_)
        startNext();
    else if (kind_ == Kind::Idling)
        exiting_ = true;
}

const Animation* AnimationPlayer::resolve(const QString& stateOrAnimation) const
{
    // A state name wins over an animation of the same name. The state's animations that are
    // missing or have no frames are dropped and one of the rest is chosen, e.g. three usable ones
    // give random_(3). A state with none usable falls back to an animation of that name.
    if (const character::State* state = data_->state(stateOrAnimation)) {
        QList<const Animation*> choices;
        for (const QString& name : state->animations) {
            const Animation* animation = data_->animation(name);
            if (animation && !animation->frames.isEmpty())
                choices.append(animation);
        }
        if (!choices.isEmpty())
            return choices[random_(int(choices.size()))];
    }
    const Animation* animation = data_->animation(stateOrAnimation);
    return animation && !animation->frames.isEmpty() ? animation : nullptr;
}

void AnimationPlayer::startNext()
{
    // Requests that resolve to nothing are dropped one by one. A Hiding request with nothing to
    // play makes the character invisible at once. A Speaking request with nothing to play, while
    // speech goes on, holds the current frame with playing_ false so the mouth moves on it.
    while (!queue_.empty()) {
        const Request next = queue_.front();
        queue_.pop_front();
        if (const Animation* animation = resolve(next.name)) {
            start(animation, next.kind);
            return;
        }
        if (next.kind == Kind::Hiding) {  // nothing to play: gone at once
            visible_ = false;
            kind_ = Kind::Hiding;
            changed();
        }
        if (next.kind == Kind::Speaking && speaking_) {
            kind_ = Kind::Speaking;  // speaks on the frame it shows
            playing_ = false;
            return;
        }
    }
    // The queue ran out without anything playable.
    rest();
}

void AnimationPlayer::start(const Animation* animation, Kind kind)
{
    animation_ = animation;
    kind_ = kind;
    // Exit state and step count belong to one animation, so each start clears them.
    exiting_ = false;
    steps_ = 0;
    playing_ = true;
    if (onAnimationStarted)
        onAnimationStarted(animation->name);
    enterFrame(0);
}

void AnimationPlayer::enterFrame(int index)
{
    frameIndex_ = index;
    elapsedMs_ = 0;
    const Frame& frame = animation_->frames[index];
    // A frame's sound is reported when the frame is entered, once per entry, so a frame looped
    // through by a branch sounds each time.
    if (frame.sound != Frame::noSound && onSound)
        onSound(frame.sound);
    changed();
}

int AnimationPlayer::frameMs() const
{
    // Durations count hundredths of a second: 5 gives 50 ms, while 0 or 1 gives the 10 ms floor.
    return std::max(shortestFrameMs, animation_->frames[frameIndex_].duration * 10);
}

void AnimationPlayer::stepFrame()
{
    const Frame& frame = animation_->frames[frameIndex_];
    const int count = int(animation_->frames.size());
    // steps_ counts every frame stepped. With 12 frames, after 212 steps and a request waiting,
    // the animation is made to exit. Exit branches are followed only up to 424 steps; after that
    // each step goes to the next frame in order, so even exit frames that circle reach the end
    // within 12 more steps.
    if (++steps_ > stepsBeforeLeaving + count && !queue_.empty())
        exiting_ = true;
    int next = frameIndex_ + 1;
    if (exiting_) {
        if (frame.exitFrame >= 0 && steps_ <= 2 * (stepsBeforeLeaving + count))
            next = frame.exitFrame;
    } else {
        // Branch probabilities add up in order against a roll of 0 to 99. With branches of 30 to
        // frame 2 and 50 to frame 5, a roll of 10 goes to 2, 60 to 5, and 90 to the next frame in
        // order.
        const int roll = random_(100);
        int below = 0;
        for (const character::Branch& branch : frame.branches) {
            below += branch.probability;
            if (roll < below) {
                next = branch.frame;
                break;
            }
        }
    }
    // Running past the last frame, or a branch to a frame number of count or more, ends the
    // animation.
    if (next >= count)
        finishAnimation();
    else
        enterFrame(next);
}

void AnimationPlayer::finishAnimation()
{
    playing_ = false;
    // The kind is saved because startNext and start overwrite kind_.
    const Kind finished = kind_;
    if (finished == Kind::Hiding) {
        visible_ = false;
        changed();
    }
    if (!queue_.empty()) {
        startNext();
        return;
    }
    // A speaking animation with nothing queued after it stays on its last frame while speech goes
    // on.
    if (finished == Kind::Speaking && speaking_)
        return;  // holds the last frame; the mouth moves on it
    if (finished == Kind::Plain || finished == Kind::Showing) {
        // The return animation plays only when it exists, has frames and is not the same
        // animation, so it cannot start itself again and again.
        if (animation_->transition == character::Transition::ReturnAnimation) {
            const Animation* back = data_->animation(animation_->returnAnimation);
            if (back && back != animation_ && !back->frames.isEmpty()) {
                start(back, Kind::Returning);
                return;
            }
        }
    }
    rest();
}

void AnimationPlayer::rest()
{
    playing_ = false;
    exiting_ = false;
    elapsedMs_ = 0;
    // A hidden character keeps the Hiding kind, so advance does nothing and idling never starts
    // while it is invisible.
    if (kind_ == Kind::Hiding && !visible_)
        return;
    kind_ = Kind::Resting;
    // Without a usable RestPose the last frame shown stays on screen.
    if (const Animation* pose = data_->animation(QStringLiteral("RestPose")); pose && !pose->frames.isEmpty()) {
        animation_ = pose;
        frameIndex_ = 0;
    }
    changed();
}

void AnimationPlayer::advance(int ms)
{
    // Each pass takes at least the shortest frame off `ms`, so this loop ends.
    while (ms > 0) {
        // Not playing, only a visible resting character waits for anything: time adds to
        // elapsedMs_ until the idle wait is over, then the idling animation starts and the rest of
        // ms is spent on it.
        if (!playing_) {
            if (kind_ != Kind::Resting || !visible_)
                return;
            const int wait = msUntilChange();
            if (wait < 0)
                return;
            if (ms < wait) {
                elapsedMs_ += ms;
                return;
            }
            ms -= wait;
            if (const Animation* idle = resolve(QStringLiteral("IdlingLevel1")))
                start(idle, Kind::Idling);
            continue;
        }
        const int remaining = frameMs() - elapsedMs_;
        if (ms < remaining) {
            elapsedMs_ += ms;
            return;
        }
        ms -= remaining;
        stepFrame();
    }
}

int AnimationPlayer::msUntilChange() const
{
    if (playing_)
        return frameMs() - elapsedMs_;
    // The idle countdown counts only when the file has a usable idling animation; otherwise
    // nothing changes until a request comes.
    if (kind_ == Kind::Resting && visible_ && resolve(QStringLiteral("IdlingLevel1")))
        return std::max(0, idleAfterMs - elapsedMs_);
    return -1;
}

const Frame* AnimationPlayer::frame() const
{
    // Also guards the frame index of -1 set before any animation started.
    if (!animation_ || frameIndex_ < 0 || frameIndex_ >= animation_->frames.size())
        return nullptr;
    return &animation_->frames[frameIndex_];
}

QString AnimationPlayer::animationName() const
{
    return animation_ ? animation_->name : QString();
}

void AnimationPlayer::changed()
{
    if (onChange)
        onChange();
}

} // namespace agent
