#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace agent {

// What became of one line given to the voice.
struct SpokenLine {
    quint64 ticket = 0;
    qint64 samples = 0;     // samples synthesised into memory (none are counted while playing)
    int sampleRate = 0;
    bool played = false;    // played on a sound device; the line took its real time already
    QString problem;        // why the line could not be synthesised; empty when it was
    qint64 finishedAt = 0;  // when it ended: std::chrono::steady_clock, in milliseconds

    // How long the line lasts when spoken, from the samples.
    qint64 durationMs() const { return sampleRate > 0 ? samples * 1000 / sampleRate : 0; }
};

struct VoiceSink;

// The character's voice, through espeak-ng. The engine is one per program: a single worker thread
// speaks the lines of every Voice one after another. say() returns at once; spoken() follows on
// this object's thread when the line is done.
class Voice : public QObject {
    Q_OBJECT
public:
    enum class Output {
        SoundDevice,  // play on the sound device; where there is none, only synthesise
        SamplesOnly   // synthesise into memory and play nothing
    };
    struct Options {
        Output output = Output::SoundDevice;
        QString dataFolder;  // espeak-ng's data folder; empty for the installed data
    };

    static constexpr const char* defaultVoice = "en";

    explicit Voice(Options options, QObject* parent = nullptr);
    ~Voice() override;

    // Starts the engine (the first start in the program decides its data folder) and waits until
    // it is ready. False, with `error` set for the user, when it cannot start.
    bool start(QString* error);
    // Whether the started engine has the voice `name` ("en-us", "English_(America)",
    // "gmw/en-US", "en+f3"...).
    bool knows(const QString& name) const;

    // Queues `text` to be spoken with the voice `voiceName` (the default voice when empty or
    // unknown) and returns its ticket at once.
    quint64 say(const QString& text, const QString& voiceName);
    // Forgets the lines not begun yet; the one being spoken ends on its own, unreported.
    void dropPending();

signals:
    void spoken(const agent::SpokenLine& line);

private:
    Options options_;
    std::shared_ptr<VoiceSink> sink_;
};

} // namespace agent
