#include "agent/Voice.h"

#include <QFile>
#include <QMetaObject>
#include <QStringList>

#include <espeak-ng/espeak_ng.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace agent {

// Where a line's result goes. The worker holds it while it works; a Voice that goes away empties it.
struct VoiceSink {
    std::mutex mutex;
    Voice* voice = nullptr;
    std::atomic<bool> dropped = false;
};

namespace {

QString statusText(espeak_ng_STATUS status)
{
    char buffer[512] = {};
    espeak_ng_GetStatusCodeMessage(status, buffer, sizeof buffer);
    return QString::fromLocal8Bit(buffer);
}

// espeak-ng keeps its state in globals, so the program has one engine and one thread that calls
// it. It is started once and never terminated: espeak-ng 1.51 hangs terminating a second time
// after a restart.
class Engine {
public:
    struct Job {
        quint64 ticket = 0;
        QByteArray text;   // UTF-8
        QByteArray voice;
        bool playAloud = false;
        std::shared_ptr<VoiceSink> sink;
    };

    static Engine& instance()
    {
        static Engine engine;
        return engine;
    }

    bool start(const QString& dataFolder, QString* error)
    {
        std::unique_lock lock(mutex_);
        if (state_ == State::NotStarted) {
            startWanted_ = true;
            dataFolder_ = dataFolder;
            wake_.notify_all();
            started_.wait(lock, [this] { return state_ != State::NotStarted; });
        }
        if (state_ == State::Failed)
            *error = startError_;
        return state_ == State::Started;
    }

    bool knows(const QString& name) const
    {
        std::lock_guard lock(mutex_);
        const QString base = name.section('+', 0, 0).trimmed().toLower();
        if (base.isEmpty())
            return false;
        const QString variant = name.section('+', 1).trimmed().toLower();
        return voiceNames_.contains(base) && (variant.isEmpty() || variantNames_.contains(variant));
    }

    quint64 add(Job job)
    {
        std::lock_guard lock(mutex_);
        job.ticket = ++lastTicket_;
        jobs_.push_back(std::move(job));
        wake_.notify_all();
        return lastTicket_;
    }

    void drop(const VoiceSink* sink)
    {
        std::lock_guard lock(mutex_);
        std::erase_if(jobs_, [sink](const Job& job) { return job.sink.get() == sink; });
    }

private:
    enum class State { NotStarted, Started, Failed };

    Engine() : worker_([this] { run(); }) { running_ = this; }

    ~Engine()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            jobs_.clear();
            wake_.notify_all();
        }
        worker_.join();
    }

    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || (startWanted_ && state_ == State::NotStarted) || !jobs_.empty(); });
            if (stopping_)
                return;
            if (state_ == State::NotStarted) {
                const QByteArray folder = QFile::encodeName(dataFolder_);
                lock.unlock();
                initialise(folder);
                lock.lock();
                started_.notify_all();
                continue;
            }
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            const bool ready = state_ == State::Started;
            const QString startError = startError_;
            lock.unlock();
            SpokenLine line;
            if (ready)
                line = speak(job);
            else
                line.problem = startError;
            line.ticket = job.ticket;
            line.finishedAt = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
            report(job, line);
            lock.lock();
        }
    }

    // Runs on the worker without the lock: only this thread touches espeak-ng.
    void initialise(const QByteArray& folder)
    {
        espeak_ng_InitializePath(folder.isEmpty() ? nullptr : folder.constData());
        espeak_ng_ERROR_CONTEXT context = nullptr;
        const espeak_ng_STATUS status = espeak_ng_Initialize(&context);
        espeak_ng_ClearErrorContext(&context);
        QStringList voices, variants;
        if (status == ENS_OK) {
            espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
            espeak_SetSynthCallback(&Engine::receive);
            voices = listVoices(nullptr);
            espeak_VOICE variantSpec {};
            variantSpec.languages = "variant";
            variants = listVoices(&variantSpec);
        }
        std::lock_guard lock(mutex_);
        voiceNames_ = voices;
        variantNames_ = variants;
        if (status == ENS_OK && espeak_ng_SetVoiceByName(Voice::defaultVoice) == ENS_OK) {
            currentVoice_ = Voice::defaultVoice;
            sampleRate_ = espeak_ng_GetSampleRate();
            state_ = State::Started;
        } else {
            state_ = State::Failed;
            startError_ = QStringLiteral("The character's voice could not be started: %1.")
                              .arg(status == ENS_OK ? statusText(ENS_VOICE_NOT_FOUND) : statusText(status));
        }
    }

    // Every name a voice answers to: its name, its file (with and without the folder) and its
    // languages, all in lower case.
    static QStringList listVoices(espeak_VOICE* spec)
    {
        QStringList names;
        for (const espeak_VOICE** voice = espeak_ListVoices(spec); voice && *voice; ++voice) {
            if ((*voice)->name) {
                // Listed with spaces, and shown by `espeak-ng --voices` with underscores.
                const QString name = QString::fromUtf8((*voice)->name).toLower();
                names << name << QString(name).replace(' ', '_');
            }
            if ((*voice)->identifier) {
                const QString identifier = QString::fromUtf8((*voice)->identifier).toLower();
                names << identifier << identifier.section('/', -1);
            }
            // Languages: a priority byte, then a name, repeated; a zero priority ends the list.
            for (const char* language = (*voice)->languages; language && *language;) {
                const QByteArray code(language + 1);
                names << QString::fromUtf8(code).toLower();
                language += 1 + code.size() + 1;
            }
        }
        return names;
    }

    SpokenLine speak(const Job& job)
    {
        SpokenLine line;
        line.sampleRate = sampleRate_;
        useVoice(job.voice);
        if (job.playAloud && !deviceMissing_) {
            espeak_ng_InitializeOutput(espeak_ng_OUTPUT_MODE(ENOUTPUT_MODE_SYNCHRONOUS | ENOUTPUT_MODE_SPEAK_AUDIO), 0, nullptr);
            const espeak_ng_STATUS status = synthesise(job, job.text);
            espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
            if (status != ENS_AUDIO_ERROR) {
                line.played = status == ENS_OK;
                if (status != ENS_OK)
                    line.problem = statusText(status);
                return line;
            }
            // No sound device: from now on lines are only synthesised, so the character still
            // talks for as long as the line lasts. The failed attempt left its text in the
            // engine; an empty line flushes it.
            deviceMissing_ = true;
            synthesise(job, QByteArray());
        }
        samples_ = 0;
        const espeak_ng_STATUS status = synthesise(job, job.text);
        line.samples = samples_;
        if (status != ENS_OK && status != ENS_SPEECH_STOPPED)
            line.problem = statusText(status);
        return line;
    }

    void useVoice(const QByteArray& voice)
    {
        const QByteArray wanted = voice.isEmpty() ? QByteArray(Voice::defaultVoice) : voice;
        if (wanted == currentVoice_)
            return;
        if (espeak_ng_SetVoiceByName(wanted.constData()) != ENS_OK)
            espeak_ng_SetVoiceByName(Voice::defaultVoice);
        currentVoice_ = wanted;
    }

    espeak_ng_STATUS synthesise(const Job& job, const QByteArray& text)
    {
        current_ = job.sink.get();
        // Plain text only: no markup or phoneme codes from a chat line reach the engine.
        const espeak_ng_STATUS status =
            espeak_ng_Synthesize(text.constData(), size_t(text.size()) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
        current_ = nullptr;
        return status;
    }

    static int receive(short*, int count, espeak_EVENT*)
    {
        Engine& engine = *running_;
        engine.samples_ += count;
        // Non-zero stops the line: its Voice is gone, or the program ends.
        const bool stop = (engine.current_ && engine.current_->dropped) || engine.stoppingNow();
        return stop ? 1 : 0;
    }

    bool stoppingNow()
    {
        std::lock_guard lock(mutex_);
        return stopping_;
    }

    static void report(const Job& job, const SpokenLine& line)
    {
        std::lock_guard lock(job.sink->mutex);
        if (Voice* voice = job.sink->voice)
            QMetaObject::invokeMethod(voice, [voice, line] { emit voice->spoken(line); }, Qt::QueuedConnection);
    }

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable started_;
    std::deque<Job> jobs_;
    quint64 lastTicket_ = 0;
    bool stopping_ = false;
    bool startWanted_ = false;
    QString dataFolder_;
    State state_ = State::NotStarted;
    QString startError_;
    QStringList voiceNames_;
    QStringList variantNames_;

    // Touched by the worker only.
    QByteArray currentVoice_;
    int sampleRate_ = 0;
    bool deviceMissing_ = false;
    qint64 samples_ = 0;
    const VoiceSink* current_ = nullptr;

    static inline Engine* running_ = nullptr;  // for espeak-ng's callback, which has no context
    std::thread worker_;  // last: it starts once everything above is ready
};

} // namespace

Voice::Voice(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), sink_(std::make_shared<VoiceSink>())
{
    sink_->voice = this;
}

Voice::~Voice()
{
    {
        std::lock_guard lock(sink_->mutex);
        sink_->voice = nullptr;
    }
    sink_->dropped = true;
    Engine::instance().drop(sink_.get());
}

bool Voice::start(QString* error)
{
    return Engine::instance().start(options_.dataFolder, error);
}

bool Voice::knows(const QString& name) const
{
    return Engine::instance().knows(name);
}

quint64 Voice::say(const QString& text, const QString& voiceName)
{
    Engine::Job job;
    job.text = text.toUtf8();
    job.voice = voiceName.trimmed().toUtf8();
    job.playAloud = options_.output == Output::SoundDevice;
    job.sink = sink_;
    return Engine::instance().add(std::move(job));
}

void Voice::dropPending()
{
    Engine::instance().drop(sink_.get());
}

} // namespace agent
