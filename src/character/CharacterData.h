#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QLocale>
#include <QRegion>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// What a character file in the binary character format (version 2) holds, as plain values. The
// reader fills it from a file, the writer turns it into one.
namespace character {

// A language identifier as the format stores it (0x0409 is English, United States).
constexpr quint16 englishUnitedStates = 0x0409;

// The character's name and description in one language.
struct Localized {
    quint16 language = englishUnitedStates;
    QString name;
    QString description;
    QString extra;
};

struct VoiceInfo {
    QUuid engine;
    QUuid mode;
    quint32 speed = 0;   // words per minute as the file gives it; 0 when the file gives none
    quint16 pitch = 0;   // in Hz; 0 when the file gives none
    bool hasExtra = false;
    quint16 language = 0;
    QString dialect;
    quint16 gender = 0;
    quint16 age = 0;
    QString style;
};

struct BalloonInfo {
    quint8 lines = 2;
    quint8 charactersPerLine = 32;
    QColor foreground = Qt::black;
    QColor background = QColor(0xff, 0xff, 0xe1);
    QColor border = Qt::black;
    QString fontName;
    qint32 fontHeight = -13;   // in pixels; negative as the format stores a character height
    qint32 fontWeight = 400;
    bool italic = false;
    quint8 unknown = 0;
};

// The seven mouth shapes a speaking frame can show.
enum class Mouth : quint8 { Closed, WideOpen1, WideOpen2, WideOpen3, WideOpen4, Medium, Narrow };
constexpr int mouthCount = 7;

struct MouthOverlay {
    Mouth mouth = Mouth::Closed;
    bool replacesTopImage = false;
    quint16 image = 0;
    qint16 x = 0;
    qint16 y = 0;
    quint16 width = 0;    // as the file stores it
    quint16 height = 0;
    QByteArray region;    // the region's bytes as stored; empty when the overlay has none
};

struct FrameImage {
    quint32 image = 0;
    qint16 x = 0;
    qint16 y = 0;
};

struct Branch {
    quint16 frame = 0;
    quint16 probability = 0;   // percent
};

// A frame: the images drawn from last to first, shown for `duration` hundredths of a second.
struct Frame {
    static constexpr quint16 noSound = 0xffff;
    QList<FrameImage> images;
    quint16 sound = noSound;
    quint16 duration = 10;
    qint16 exitFrame = -1;   // the frame to go on with when the animation is asked to end; -1 none
    QList<Branch> branches;
    QList<MouthOverlay> mouths;
};

enum class Transition : quint8 { ReturnAnimation = 0, ExitBranches = 1, None = 2 };

struct Animation {
    QString name;
    Transition transition = Transition::None;
    QString returnAnimation;
    QList<Frame> frames;
};

struct State {
    QString name;
    QStringList animations;
};

// An 8-bit picture: one palette index a pixel, rows from the bottom up, each row padded to four
// bytes, as the file stores it.
struct Image {
    quint16 width = 0;
    quint16 height = 0;
    quint8 unknown = 0;
    QByteArray pixels;
    QByteArray region;   // the region's bytes, decompressed; empty when none

    static int stride(int width) { return (width + 3) & ~3; }
    quint8 pixel(int x, int y) const
    {
        return quint8(pixels[(height - 1 - y) * stride(width) + x]);
    }
};

struct CharacterData {
    static constexpr quint16 majorVersionSupported = 2;

    quint16 majorVersion = 2;
    quint16 minorVersion = 1;
    QList<Localized> languages;
    QUuid id;
    quint16 width = 0;
    quint16 height = 0;
    quint8 transparentIndex = 0;
    quint32 flags = 0;
    quint16 animationSetMajor = 2;
    quint16 animationSetMinor = 0;
    std::optional<VoiceInfo> voice;       // present when the file enables voice output
    std::optional<BalloonInfo> balloon;   // present when the file enables the balloon
    QList<QRgb> palette;
    QByteArray trayIconMonochrome;        // empty when the file has no tray icon
    QByteArray trayIconColour;
    QList<State> states;
    QList<Animation> animations;
    QList<Image> images;
    QList<QByteArray> sounds;             // RIFF WAV files

    // The flag bits: voice output and the balloon enabled, the standard animation set supported.
    static constexpr quint32 voiceEnabled = 1u << 5;
    static constexpr quint32 balloonDisabled = 1u << 8;
    static constexpr quint32 balloonEnabled = 1u << 9;
    static constexpr quint32 standardAnimationSet = 1u << 20;

    // The texts in `language`, else in English (United States), else the first; nullptr when the
    // file has none.
    const Localized* localized(quint16 language) const;
    const Animation* animation(const QString& name) const;
    const State* state(const QString& name) const;

    // The image as a picture with the palette, the transparent colour see-through.
    QImage picture(int image) const;
    // The frame composed of its images (drawn last to first) at the character's size, and the
    // mouth overlay for `mouth` where the frame has one.
    QImage compose(const Frame& frame, std::optional<Mouth> mouth = std::nullopt) const;
};

// The language identifier for a locale (e.g. 0x0407 for German), 0 when unknown.
quint16 languageIdFor(const QLocale& locale);
// The language of a language identifier; QLocale::AnyLanguage when unknown.
QLocale::Language languageOf(quint16 id);

} // namespace character
