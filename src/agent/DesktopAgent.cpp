/*
 * Gives each loaded character a queue of requests that run one at a time: Show, Speak and MoveTo
 * only enqueue, runNext starts the front request from the event loop, and finish marks it done,
 * emits requestDone and schedules the next. A spoken line ends in two steps: the Voice's spoken
 * signal reaches finishSpeaking, which starts talkTimer_ for the time the line still lasts, and
 * that timer's timeout stops the mouth, leaves the balloon up and finishes the request.
 * DesktopAgent owns the characters by id and moves unloaded ones aside instead of deleting them.
 */
#include "agent/DesktopAgent.h"

#include "platform/Compositor.h"

#include <QFileInfo>
#include <QPropertyAnimation>
#include <QtDebug>

namespace agent {

namespace {

constexpr int balloonStaysMs = 3500;
constexpr int moveMs = 600;

// How long to show words that could not be synthesised, so they can still be read.
qint64 readingTimeMs(const QString& text)
{
    // 55 ms per character, kept between 1.2 and 8 seconds: 10 characters give 550, raised to 1200;
    // 100 characters give 5500.
    return std::clamp<qint64>(text.size() * 55, 1200, 8000);
}

} // namespace

DesktopCharacter::DesktopCharacter(const QString& name, const CharacterLook& look, const QString& voiceName,
                                   const Voice::Options& voiceOptions)
    : window_(std::make_unique<CharacterWindow>(name, look)),
      voice_(std::make_unique<Voice>(voiceOptions)),
      voiceName_(voiceName)
{
    connect(voice_.get(), &Voice::spoken, this, &DesktopCharacter::finishSpeaking);
    talkTimer_.setSingleShot(true);
    // The speak request is done only here, so a move queued after it waits until the line has
    // lasted its time.
    connect(&talkTimer_, &QTimer::timeout, this, [this] {
        window_->stopTalking();
        balloonTimer_.start(balloonStaysMs);
        finish("speak: " + speaking_);
    });
    balloonTimer_.setSingleShot(true);
    connect(&balloonTimer_, &QTimer::timeout, this, [this] { window_->closeBalloon(); });
}

DesktopCharacter::~DesktopCharacter() = default;

void DesktopCharacter::Show()
{
    add({Request::Kind::Show, {}, {}});
}

void DesktopCharacter::Speak(const QString& text)
{
    add({Request::Kind::Speak, text, {}});
}

void DesktopCharacter::MoveTo(int x, int y)
{
    add({Request::Kind::Move, {}, QPoint(x, y)});
}

void DesktopCharacter::StandBeside(QWidget* window)
{
    // Where windows place themselves, beside_ stays null and MoveTo keeps gliding to its point.
    if (unloaded_ || !window || platform::windowsPlaceThemselves())
        return;
    beside_ = window;
    window_->standBeside(window);
}

void DesktopCharacter::unload()
{
    unloaded_ = true;
    queue_.clear();
    talkTimer_.stop();
    balloonTimer_.stop();
    // Destroying the Voice marks its sink dropped, which also stops a line being synthesised for
    // it.
    voice_.reset();  // drops the lines not yet spoken
    if (window_ && window_->player())
        window_.release()->leave();  // goes once its hiding animation has played
    window_.reset();
}

void DesktopCharacter::add(Request request)
{
    if (unloaded_)
        return;
    // When busy, or when requests were already waiting, the next call to finish schedules runNext,
    // so only the first request into an idle queue needs one here.
    queue_.push_back(std::move(request));
    // Always later, from the event loop: the caller gets control back at once.
    if (!busy_ && queue_.size() == 1)
        QTimer::singleShot(0, this, &DesktopCharacter::runNext);
}

void DesktopCharacter::runNext()
{
    if (busy_ || queue_.empty() || unloaded_)
        return;
    // Copied, because pop_front destroys the front element.
    const Request request = queue_.front();
    queue_.pop_front();
    busy_ = true;
    switch (request.kind) {
    case Request::Kind::Show:
        window_->appear();
        // Show finishes at once, so the queue does not wait for the showing animation.
        finish("show");
        break;
    case Request::Kind::Speak:
        balloonTimer_.stop();
        speaking_ = request.text;
        window_->startTalking(request.text);
        // Started before say, so finishSpeaking can subtract the time synthesis took from the
        // line's length.
        speakClock_.start();
        // The ticket lets finishSpeaking ignore results that belong to earlier lines.
        ticket_ = voice_->say(request.text, voiceName_);
        break;
    case Request::Kind::Move: {
        const QString done = QStringLiteral("move: %1,%2").arg(request.point.x()).arg(request.point.y());
        if (beside_) {
            // The point means nothing where the window cannot place itself.
            window_->standBeside(beside_);
            finish(done);
            break;
        }
        window_->startMoving(request.point);
        // Animating pos glides the window; the animation belongs to this character and deletes
        // itself when it stops.
        auto* glide = new QPropertyAnimation(window_.get(), "pos", this);
        glide->setDuration(moveMs);
        glide->setEasingCurve(QEasingCurve::InOutCubic);
        glide->setEndValue(request.point);
        connect(glide, &QPropertyAnimation::finished, this, [this, done] { finish(done); });
        glide->start(QAbstractAnimation::DeleteWhenStopped);
        break;
    }
    }
}

void DesktopCharacter::finishSpeaking(const SpokenLine& line)
{
    if (line.ticket != ticket_ || unloaded_)
        return;
    emit lineSpoken(line);
    // Warns once per character, however many lines fail.
    if (!line.problem.isEmpty() && !warnedOfVoice_) {
        warnedOfVoice_ = true;
        qWarning().noquote() << "The character's voice failed:" << line.problem;
    }
    // A played line took its time already; a line only synthesised (no sound device) still
    // lasts as long as it would sound, and words with no sound at all stay long enough to read.
    qint64 lasts = 0;
    if (!line.played)
        lasts = line.samples > 0 ? line.durationMs() : readingTimeMs(speaking_);
    // A synthesised line of 2000 ms whose synthesis took 700 ms keeps the mouth moving for 1300 ms
    // more; a played line gives 0, so the timer fires on the next pass of the event loop.
    talkTimer_.start(int(std::max<qint64>(0, lasts - speakClock_.elapsed())));
}

void DesktopCharacter::finish(const QString& request)
{
    if (unloaded_)
        return;
    busy_ = false;
    emit requestDone(request);
    if (!queue_.empty())
        QTimer::singleShot(0, this, &DesktopCharacter::runNext);
}

DesktopAgent::DesktopAgent(Voice::Options voiceOptions, QObject* parent)
    : QObject(parent), voiceOptions_(std::move(voiceOptions))
{
}

DesktopAgent::~DesktopAgent() = default;

void DesktopAgent::setConnected(bool connected)
{
    connected_ = connected;
    if (!connected) {
        // Unload erases the entry, so taking begin() each time empties the map.
        while (!loaded_.empty())
            Unload(loaded_.begin()->first);
    }
}

bool DesktopAgent::Load(const QString& id, const QString& filePath, QString* error)
{
    // Reusing an id first unloads the old character; if this load then fails, nothing is left
    // under the id.
    Unload(id);
    connected_ = true;

    CharacterLook look;
    if (!CharacterFile::read(filePath, &look, error))
        return false;
    // This Voice only checks that the engine starts and knows the file's voice; the character gets
    // its own.
    Voice voice(voiceOptions_);
    if (!voice.start(error))
        return false;
    QString voiceName = look.voice;
    if (!voiceName.isEmpty() && !voice.knows(voiceName)) {
        qWarning().noquote() << "The voice" << voiceName << "of" << filePath << "is not installed; using the default voice.";
        voiceName.clear();
    }

    // The file robot.v2.acs gives the name robot.v2.
    const QString name = QFileInfo(filePath).completeBaseName();
    loaded_[id] = std::make_unique<DesktopCharacter>(name, look, voiceName, voiceOptions_);
    return true;
}

Character* DesktopAgent::Characters(const QString& id)
{
    return character(id);
}

DesktopCharacter* DesktopAgent::character(const QString& id) const
{
    const auto found = loaded_.find(id);
    return found == loaded_.end() ? nullptr : found->second.get();
}

void DesktopAgent::Unload(const QString& id)
{
    const auto found = loaded_.find(id);
    if (found == loaded_.end())
        return;
    found->second->unload();
    // Kept in unloaded_ so pointers handed out by Characters stay valid.
    unloaded_.push_back(std::move(found->second));
    loaded_.erase(found);
}

} // namespace agent
