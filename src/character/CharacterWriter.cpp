/*
 * Turns a CharacterData into the little-endian bytes of the binary character format. The file
 * starts with a signature and four eight-byte locators (offset, then size) for the info,
 * animations, images and sounds; `Out` appends everything to one QByteArray, `locatorPlace`
 * reserves a locator as zeros, and `locate` fills it in later. The sections are written in this
 * order: languages, info (which points back at the languages), image data then image list, sound
 * data then sound list, animation data then animation list. Each list gives every entry's offset
 * and size, and each size is the difference between one entry's start and the next.
 */
#include "character/CharacterWriter.h"

#include "character/Compression.h"

namespace character {

namespace {

// The first four bytes of every file this writes.
constexpr quint32 characterSignature = 0xabcdabc3;

// Every multi-byte value is little-endian: u16 writes its low byte first, and u32 writes its low
// half first, so u32(0x12345678) appends 78 56 34 12.
class Out {
public:
    QByteArray bytes;

    qsizetype size() const { return bytes.size(); }
    // Only the low eight bits are kept, so callers can pass wider values and the higher bits are
    // dropped.
    void u8(quint32 value) { bytes.append(char(value & 0xff)); }
    void u16(quint32 value)
    {
        u8(value);
        u8(value >> 8);
    }
    void u32(quint32 value)
    {
        u16(value);
        u16(value >> 16);
    }
    // Overwrites four bytes that were already written; `at + 3` must lie inside `bytes`.
    void putU32At(qsizetype at, quint32 value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((value >> (8 * i)) & 0xff);
    }
    void block(const QByteArray& data)
    {
        u32(quint32(data.size()));
        bytes.append(data);
    }
    // The count is in UTF-16 units and does not include the zero terminator: "Hi" gives 02 00 00
    // 00 48 00 69 00 00 00. An empty string is just a zero count, with no terminator.
    void string(const QString& text)
    {
        u32(quint32(text.size()));
        if (text.isEmpty())
            return;
        for (QChar c : text)
            u16(c.unicode());
        u16(0);
    }
    // Sixteen bytes: data1 and data2/data3 little-endian, then data4's eight bytes as they are.
    void uuid(const QUuid& id)
    {
        u32(id.data1);
        u16(id.data2);
        u16(id.data3);
        for (uchar b : id.data4)
            u8(b);
    }
    // Red first; palette entries, in contrast, are written blue first.
    void colourRGB(const QColor& colour)
    {
        u8(quint32(colour.red()));
        u8(quint32(colour.green()));
        u8(quint32(colour.blue()));
        u8(0);
    }
    // A locator's place, filled in by `locate` once the block it names is written.
    qsizetype locatorPlace()
    {
        const qsizetype at = size();
        u32(0);
        u32(0);
        return at;
    }
    // The size runs to the current end, so this must be called straight after the block it names,
    // before anything else is appended.
    void locate(qsizetype place, qsizetype start)
    {
        putU32At(place, quint32(start));
        putU32At(place + 4, quint32(size() - start));
    }
};

void writeInfo(Out& out, const CharacterData& data, qsizetype languagesPlace)
{
    out.u16(data.minorVersion);
    out.u16(data.majorVersion);
    // The info begins with a locator for the languages. Its offset is known here, but its size is
    // patched in by `write`.
    const qsizetype place = out.locatorPlace();
    out.putU32At(place, quint32(languagesPlace));
    out.uuid(data.id);
    out.u16(data.width);
    out.u16(data.height);
    out.u8(data.transparentIndex);
    // The three voice and balloon bits are taken from whether `voice` and `balloon` are present,
    // never from `data.flags`, so the flags always agree with the optional blocks written below.
    // No balloon sets balloonDisabled.
    quint32 flags = data.flags & ~(CharacterData::voiceEnabled | CharacterData::balloonEnabled | CharacterData::balloonDisabled);
    flags |= data.voice ? CharacterData::voiceEnabled : 0;
    flags |= data.balloon ? CharacterData::balloonEnabled : CharacterData::balloonDisabled;
    out.u32(flags);
    out.u16(data.animationSetMajor);
    out.u16(data.animationSetMinor);
    // These bytes appear only when the voiceEnabled bit set above is on.
    if (const auto& voice = data.voice) {
        out.uuid(voice->engine);
        out.uuid(voice->mode);
        out.u32(voice->speed);
        out.u16(voice->pitch);
        // This byte tells whether the language, dialect, gender, age and style fields follow.
        out.u8(voice->hasExtra ? 1 : 0);
        if (voice->hasExtra) {
            out.u16(voice->language);
            out.string(voice->dialect);
            out.u16(voice->gender);
            out.u16(voice->age);
            out.string(voice->style);
        }
    }
    if (const auto& balloon = data.balloon) {
        out.u8(balloon->lines);
        out.u8(balloon->charactersPerLine);
        out.colourRGB(balloon->foreground);
        out.colourRGB(balloon->background);
        out.colourRGB(balloon->border);
        out.string(balloon->fontName);
        // A negative height keeps its two's-complement bits: -14 is written as F2 FF FF FF.
        out.u32(quint32(balloon->fontHeight));
        out.u32(quint32(balloon->fontWeight));
        out.u8(balloon->italic ? 1 : 0);
        out.u8(balloon->unknown);
    }
    out.u32(quint32(data.palette.size()));
    for (QRgb colour : data.palette) {
        out.u8(quint32(qBlue(colour)));
        out.u8(quint32(qGreen(colour)));
        out.u8(quint32(qRed(colour)));
        out.u8(0);
    }
    // One flag byte, set if either icon is present; both length-prefixed blocks then follow, and
    // an absent icon is written with length 0.
    const bool tray = !data.trayIconMonochrome.isEmpty() || !data.trayIconColour.isEmpty();
    out.u8(tray ? 1 : 0);
    if (tray) {
        out.block(data.trayIconMonochrome);
        out.block(data.trayIconColour);
    }
    // The state count, then for each state its name, a u16 count and its animation names.
    out.u16(quint32(data.states.size()));
    for (const State& state : data.states) {
        out.string(state.name);
        out.u16(quint32(state.animations.size()));
        for (const QString& animation : state.animations)
            out.string(animation);
    }
}

void writeFrame(Out& out, const Frame& frame)
{
    out.u16(quint32(frame.images.size()));
    for (const FrameImage& image : frame.images) {
        out.u32(image.image);
        // Negative offsets are stored as their 16-bit two's complement.
        out.u16(quint16(image.x));
        out.u16(quint16(image.y));
    }
    out.u16(frame.sound);
    out.u16(frame.duration);
    // No exit frame (any negative value) is written as 0xFFFF.
    out.u16(quint16(frame.exitFrame < 0 ? -1 : frame.exitFrame));
    out.u8(quint32(frame.branches.size()));
    for (const Branch& branch : frame.branches) {
        out.u16(branch.frame);
        out.u16(branch.probability);
    }
    // Each overlay takes fourteen fixed bytes (mouth, replace flag, image u16, a zero byte, region
    // flag, x, y, width, height). A length-prefixed region follows only when the region flag is 1.
    out.u8(quint32(frame.mouths.size()));
    for (const MouthOverlay& mouth : frame.mouths) {
        out.u8(quint32(mouth.mouth));
        out.u8(mouth.replacesTopImage ? 1 : 0);
        out.u16(mouth.image);
        out.u8(0);
        out.u8(mouth.region.isEmpty() ? 0 : 1);
        out.u16(quint16(mouth.x));
        out.u16(quint16(mouth.y));
        out.u16(mouth.width);
        out.u16(mouth.height);
        if (!mouth.region.isEmpty())
            out.block(mouth.region);
    }
}

} // namespace

QByteArray CharacterWriter::write(const CharacterData& data, Images images)
{
    Out out;
    out.u32(characterSignature);
    // With the signature at 0, the four locators sit at offsets 4, 12, 20 and 28, so the languages
    // start at 36.
    const qsizetype infoPlace = out.locatorPlace();
    const qsizetype animationsPlace = out.locatorPlace();
    const qsizetype imagesPlace = out.locatorPlace();
    const qsizetype soundsPlace = out.locatorPlace();

    const qsizetype languagesStart = out.size();
    out.u16(quint32(data.languages.size()));
    for (const Localized& texts : data.languages) {
        out.u16(texts.language);
        out.string(texts.name);
        out.string(texts.description);
        out.string(texts.extra);
    }
    const qsizetype languagesSize = out.size() - languagesStart;

    const qsizetype infoStart = out.size();
    writeInfo(out, data, languagesStart);
    // Offset 8 of the info is the size half of the languages locator, after two u16 version fields
    // and the four-byte offset.
    out.putU32At(infoStart + 8, quint32(languagesSize));
    out.locate(infoPlace, infoStart);

    // An extra start is appended after the last image, so the size of entry i is `imageStarts[i +
    // 1] - imageStarts[i]`.
    QList<qsizetype> imageStarts;
    for (const Image& image : data.images) {
        imageStarts.append(out.size());
        const bool compressed = images == Images::Compressed;
        out.u8(image.unknown);
        out.u16(image.width);
        out.u16(image.height);
        out.u8(compressed ? 1 : 0);
        // When compressed, the block's length is the compressed size.
        out.block(compressed ? compress(image.pixels) : image.pixels);
        // The region is stored as its compressed size, then its unpacked size, then its bytes. A
        // compressed size of 0 means the bytes are stored as they are, which is also how an empty
        // region is written (0, 0).
        if (compressed && !image.region.isEmpty()) {
            const QByteArray region = compress(image.region);
            out.u32(quint32(region.size()));
            out.u32(quint32(image.region.size()));
            out.bytes.append(region);
        } else {
            out.u32(0);
            out.u32(quint32(image.region.size()));
            out.bytes.append(image.region);
        }
    }
    imageStarts.append(out.size());
    // The images locator names this list, which comes after all the image data.
    const qsizetype imageListStart = out.size();
    out.u32(quint32(data.images.size()));
    for (qsizetype i = 0; i < data.images.size(); ++i) {
        out.u32(quint32(imageStarts[i]));
        out.u32(quint32(imageStarts[i + 1] - imageStarts[i]));
        out.u32(0);  // a checksum, which the reader does not use
    }
    out.locate(imagesPlace, imageListStart);

    // Sounds are stored as raw bytes, one after another; each list entry takes its size straight
    // from the sound's length.
    QList<qsizetype> soundStarts;
    for (const QByteArray& sound : data.sounds) {
        soundStarts.append(out.size());
        out.bytes.append(sound);
    }
    const qsizetype soundListStart = out.size();
    out.u32(quint32(data.sounds.size()));
    for (qsizetype i = 0; i < data.sounds.size(); ++i) {
        out.u32(quint32(soundStarts[i]));
        out.u32(quint32(data.sounds[i].size()));
        out.u32(0);
    }
    out.locate(soundsPlace, soundListStart);

    QList<qsizetype> animationStarts;
    for (const Animation& animation : data.animations) {
        animationStarts.append(out.size());
        // The animation's own name and its return animation are stored in upper case, while the
        // list below keeps the name as given.
        out.string(animation.name.toUpper());
        out.u8(quint32(animation.transition));
        out.string(animation.returnAnimation.toUpper());
        out.u16(quint32(animation.frames.size()));
        for (const Frame& frame : animation.frames)
            writeFrame(out, frame);
    }
    animationStarts.append(out.size());
    const qsizetype animationListStart = out.size();
    out.u32(quint32(data.animations.size()));
    for (qsizetype i = 0; i < data.animations.size(); ++i) {
        out.string(data.animations[i].name);
        out.u32(quint32(animationStarts[i]));
        out.u32(quint32(animationStarts[i + 1] - animationStarts[i]));
    }
    // As with images and sounds, the locator names the list, not the first animation.
    out.locate(animationsPlace, animationListStart);
    return out.bytes;
}

} // namespace character
