/*
 * Builds a small CharacterData in code: sampleImage draws a disc of palette indices into a padded
 * pixel buffer stored bottom row first, and sampleCharacter fills every section, from identity,
 * languages, voice, balloon, palette and tray icons to images, an optional sound, animations with
 * branching frames and mouth overlays, and states. The images come first, framesPerAnimation of
 * them per animation, then one small image per mouth. Each frame points at its own body image by
 * index and the Speak frames' overlays point at the mouth images, so the counts in SampleOptions
 * decide every index used later.
 */
#pragma once

#include "character/CharacterData.h"

// A small character made in code for the tests, the fuzz run's seeds and the benchmark: every
// part of the format filled in, pictures of odd widths.
namespace character::testing {

struct SampleOptions {
    int width = 37;      // odd, so that rows carry padding
    int height = 29;
    // Sets both the number of body images per animation and the number of frames; with fewer than
    // two frames no frame gets branches.
    int framesPerAnimation = 3;
    bool withSound = true;
};

inline Image sampleImage(int width, int height, int seed)
{
    Image image;
    image.width = quint16(width);
    image.height = quint16(height);
    // Each row takes stride(width) bytes, so the zero fill leaves the padding and everything
    // outside the disc at index 0, which sampleCharacter makes the transparent one.
    image.pixels = QByteArray(qsizetype(Image::stride(width)) * height, '\0');
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // a disc of colour 1..4 on the transparent colour 0, shifted by the seed
            const int dx = x - width / 2 - seed % 3;
            const int dy = y - height / 2;
            const bool inside = dx * dx + dy * dy < (width / 3) * (width / 3);
            // Row y is written at row height - 1 - y, so the picture's top row is stored last; for
            // height 29, y 0 starts at 28 * stride.
            image.pixels[(height - 1 - y) * Image::stride(width) + x] = char(inside ? 1 + (x + y + seed) % 4 : 0);
        }
    }
    return image;
}

inline CharacterData sampleCharacter(const SampleOptions& options = {})
{
    CharacterData data;
    data.id = QUuid(0x12345678, 0x9abc, 0xdef0, 1, 2, 3, 4, 5, 6, 7, 8);
    data.width = quint16(options.width);
    data.height = quint16(options.height);
    data.transparentIndex = 0;
    data.flags = CharacterData::standardAnimationSet;
    data.languages = {{0x0407, "Lotte", "Eine Testfigur", ""}, {0x0409, "Lottie", "A test character", "extra"}};
    VoiceInfo voice;
    voice.speed = 160;
    voice.pitch = 120;
    voice.hasExtra = true;
    voice.language = 0x0409;
    voice.dialect = "American";
    voice.gender = 2;
    voice.age = 30;
    voice.style = "Bright";
    data.voice = voice;
    BalloonInfo balloon;
    balloon.lines = 3;
    balloon.charactersPerLine = 28;
    balloon.foreground = QColor(0x10, 0x20, 0x30);
    balloon.background = QColor(0xff, 0xf0, 0xc0);
    balloon.border = QColor(0x40, 0x50, 0x60);
    balloon.fontName = "Sans";
    balloon.fontHeight = -14;
    balloon.fontWeight = 700;
    balloon.italic = true;
    data.balloon = balloon;
    data.palette = {qRgb(255, 0, 255), qRgb(200, 30, 30), qRgb(30, 200, 30), qRgb(30, 30, 200), qRgb(250, 250, 250)};
    data.trayIconMonochrome = QByteArray(8, '\x11');
    data.trayIconColour = QByteArray(12, '\x22');

    const QStringList animations = {"Show", "Hide", "RestPose", "Greet", "Speak", "IdleOne", "IdleTwo", "MoveLeft"};
    // Index of the first mouth image, just past the body images: 8 animations × 3 frames puts it
    // at 24 by default.
    const int mouthImage = int(animations.size()) * options.framesPerAnimation;
    for (int i = 0; i < mouthImage; ++i)
        data.images.append(sampleImage(options.width, options.height, i));
    for (int mouth = 0; mouth < mouthCount; ++mouth)
        data.images.append(sampleImage(9, 5 + mouth % 2, mouth));
    // Only the last mouth image carries a region.
    data.images.last().region = QByteArray::fromHex("2000000001000000000000000000000000000000000000000000000000000000");
    if (options.withSound)
        data.sounds.append(QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) + QByteArray(28, '\x01'));

    for (int a = 0; a < animations.size(); ++a) {
        Animation animation;
        animation.name = animations[a];
        // Only RestPose, at index 2, names a return animation, and it names itself; every other
        // animation leaves through branches.
        animation.transition = a == 2 ? Transition::ReturnAnimation : Transition::ExitBranches;
        animation.returnAnimation = a == 2 ? "RestPose" : "";
        for (int f = 0; f < options.framesPerAnimation; ++f) {
            Frame frame;
            // Frame f of animation a shows image a * frames + f at offset (f, -f); with 3 frames,
            // Speak's frame 1 shows image 13 at (1, -1).
            frame.images = {{quint32(a * options.framesPerAnimation + f), qint16(f), qint16(-f)}};
            frame.duration = quint16(10 + f);
            // Every frame but the last exits to the last frame, and the last has -1; with 3 frames
            // that gives 2, 2, -1.
            frame.exitFrame = qint16(f + 1 < options.framesPerAnimation ? options.framesPerAnimation - 1 : -1);
            if (f == 0 && options.withSound)
                frame.sound = 0;
            if (f == 1)
                frame.branches = {{0, 40}, {quint16(options.framesPerAnimation - 1), 30}};
            if (animations[a] == "Speak") {
                for (int mouth = 0; mouth < mouthCount; ++mouth) {
                    MouthOverlay overlay;
                    overlay.mouth = Mouth(mouth);
                    // Odd mouths replace the top image and even ones are drawn over it, all in the
                    // same 5×3 box at (14, 18).
                    overlay.replacesTopImage = mouth % 2 == 1;
                    overlay.image = quint16(mouthImage + mouth);
                    overlay.x = 14;
                    overlay.y = 18;
                    overlay.width = 5;
                    overlay.height = 3;
                    // Only the overlay for mouth 6 carries a region.
                    if (mouth == 6)
                        overlay.region = QByteArray::fromHex("20000000010000000000000000000000");
                    frame.mouths.append(overlay);
                }
            }
            animation.frames.append(frame);
        }
        data.animations.append(animation);
    }
    // IdlingLevel1 lists two animations and Empty lists none, so both a multi-animation state and
    // an empty one are present.
    data.states = {{"Showing", {"Show"}}, {"Hiding", {"Hide"}}, {"Speaking", {"Speak"}},
                   {"IdlingLevel1", {"IdleOne", "IdleTwo"}}, {"MovingLeft", {"MoveLeft"}}, {"Empty", {}}};
    return data;
}

} // namespace character::testing
