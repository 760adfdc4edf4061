/*
 * Parses a whole character file held in memory into CharacterData, and tells apart related file
 * kinds it does not read. Reader takes the header's four block locators, then reads the
 * information, image, sound and animation blocks, each through its own Cursor. Every Cursor reads
 * bounds-checked little-endian values from one block. All cursors of a Reader share one Failure:
 * the first fault is kept, and every read after it yields zeros, so parsing runs on harmlessly to
 * the end. Images and sounds are read before animations, because frames are checked against their
 * counts. One budget caps the bytes that decoding may allocate.
 */
#include "character/CharacterReader.h"

#include "character/Compression.h"

#include <QFile>
#include <QtEndian>

namespace character {

namespace {

constexpr quint32 characterSignature = 0xabcdabc3;
constexpr quint32 webCharacterSignature = 0xabcdabc4;
// Compared with the file's first eight bytes in recognise, which reports such files as
// Kind::Compound.
const QByteArray compoundSignature = QByteArray::fromHex("d0cf11e0a1b11ae1");
// A frame's sound index with this value means the frame plays none; it is exempt from the index
// check in readFrame.
constexpr quint16 noSound = 0xffff;

// Reading fails at the first fault; later reads return zeros, and the first fault is what the
// user is told.
struct Failure {
    QString reason;
    bool failed() const { return !reason.isEmpty(); }
    void set(const QString& why)
    {
        // Only the first reason is kept, so faults caused by the zeros that later reads return
        // cannot hide the real cause.
        if (reason.isEmpty())
            reason = why;
    }
};

// Reads values from one block of the file, never past its end.
class Cursor {
public:
    // The cursor only views `block`, so the bytes must outlive it. `failure` is shared with every
    // other cursor of the same Reader.
    Cursor(QByteArrayView block, const QString& name, Failure* failure) : block_(block), name_(name), failure_(failure) {}

    qsizetype remaining() const { return block_.size() - at_; }
    bool failed() const { return failure_->failed(); }
    // Prefixed with the block's name, e.g. "the image list runs past its end".
    void fail(const QString& why) { failure_->set(QStringLiteral("%1 %2").arg(name_, why)); }

    QByteArrayView bytes(quint64 count)
    {
        if (failed())
            return {};
        // Compared in 64 bits, so a huge count taken from the file cannot wrap around the check.
        if (count > quint64(remaining())) {
            fail(QStringLiteral("runs past its end"));
            return {};
        }
        const QByteArrayView taken = block_.sliced(at_, qsizetype(count));
        at_ += qsizetype(count);
        return taken;
    }
    // Little-endian: the bytes 0x34 0x12 give 0x1234. After a fault `raw` is empty and the value
    // is 0.
    quint32 unsignedValue(int size)
    {
        const QByteArrayView raw = bytes(quint64(size));
        quint32 value = 0;
        for (qsizetype i = 0; i < raw.size(); ++i)
            value |= quint32(quint8(raw[i])) << (8 * i);
        return value;
    }
    quint8 u8() { return quint8(unsignedValue(1)); }
    quint16 u16() { return quint16(unsignedValue(2)); }
    quint32 u32() { return unsignedValue(4); }
    qint16 i16() { return qint16(u16()); }
    qint32 i32() { return qint32(u32()); }

    // A count of items of at least `itemSize` bytes each, which the rest of the block must hold.
    quint32 count(quint32 raw, qsizetype itemSize)
    {
        if (failed())
            return 0;
        // Checked before any loop runs or memory is reserved. Example: 1000 items of at least 12
        // bytes need 12000 bytes left in the block. The product fits in 64 bits for any 32-bit
        // count.
        if (quint64(raw) * quint64(itemSize) > quint64(remaining())) {
            fail(QStringLiteral("counts more items than it holds"));
            return 0;
        }
        return raw;
    }

    QString string()
    {
        // The length counts UTF-16 units. A zero length reads no terminating zero.
        const quint32 length = u32();
        if (length == 0)
            return {};
        // The text and its two-byte terminator need 2*(length+1) bytes. Example: length 3 needs 8,
        // so with 7 bytes left 7/2 = 3 < 4 fails, and with 8 left it passes.
        if (quint64(length) + 1 > quint64(remaining()) / 2) {
            fail(QStringLiteral("holds a text longer than itself"));
            return {};
        }
        const QByteArrayView raw = bytes(quint64(length) * 2 + 2);  // with its terminating zero
        QString text(qsizetype(length), Qt::Uninitialized);
        for (quint32 i = 0; i < length; ++i)
            text[i] = QChar(quint16(quint8(raw[2 * i]) | quint8(raw[2 * i + 1]) << 8));
        return text;
    }

    QUuid uuid()
    {
        const QByteArrayView raw = bytes(16);
        // After a fault the result is the null QUuid.
        return raw.isEmpty() ? QUuid() : fromLittleEndian(raw);
    }

    QColor colourRGB()  // a colour as red, green, blue and a zero byte
    {
        const QByteArrayView raw = bytes(4);
        // The fourth byte is ignored, and after a fault the colour is invalid.
        return raw.isEmpty() ? QColor() : QColor(quint8(raw[0]), quint8(raw[1]), quint8(raw[2]));
    }

private:
    static QUuid fromLittleEndian(QByteArrayView raw)
    {
        auto at = [&](int i) { return quint8(raw[i]); };
        // The first three fields are stored little-endian; the last eight bytes are taken in
        // order.
        return QUuid(quint32(at(0) | at(1) << 8 | at(2) << 16 | quint32(at(3)) << 24), quint16(at(4) | at(5) << 8),
                     quint16(at(6) | at(7) << 8), at(8), at(9), at(10), at(11), at(12), at(13), at(14), at(15));
    }

    QByteArrayView block_;
    qsizetype at_ = 0;
    QString name_;
    Failure* failure_;
};

class Reader {
public:
    explicit Reader(QByteArrayView file) : file_(file) {}

    std::optional<CharacterData> read(QString* error)
    {
        // This cursor spans the whole file. A file shorter than four bytes reads 0 here and is
        // reported as not a character file.
        Cursor header(file_, QStringLiteral("the header"), &failure_);
        if (header.u32() != characterSignature) {
            *error = QStringLiteral("it is not a character file");
            return std::nullopt;
        }
        // The locators come in this order in the header, but the blocks are read in a different
        // order below.
        const QByteArrayView info = block(header, QStringLiteral("the character information"));
        const QByteArrayView animations = block(header, QStringLiteral("the animation list"));
        const QByteArrayView images = block(header, QStringLiteral("the image list"));
        const QByteArrayView sounds = block(header, QStringLiteral("the sound list"));
        if (!failure_.failed())
            readInfo(info);
        // Images and sounds must be in data_ before readAnimations, since readFrame checks indices
        // against their sizes.
        if (!failure_.failed())
            readImages(images);
        if (!failure_.failed())
            readSounds(sounds);
        if (!failure_.failed())
            readAnimations(animations);
        if (failure_.failed()) {
            *error = QStringLiteral("it is damaged (%1)").arg(failure_.reason);
            return std::nullopt;
        }
        // data_ is moved out, so each Reader serves a single read.
        return std::move(data_);
    }

private:
    // The block a locator (offset and size) names, which must lie inside the file.
    QByteArrayView block(Cursor& from, const QString& name)
    {
        // Offsets count from the start of the file, even for locators inside other blocks.
        const quint32 offset = from.u32();
        const quint32 size = from.u32();
        if (from.failed())
            return {};
        // Summed in 64 bits: in 32 bits, offset 0xfffffff0 with size 0x20 would wrap to 0x10 and
        // pass.
        if (quint64(offset) + size > quint64(file_.size())) {
            failure_.set(QStringLiteral("%1 lies outside the file").arg(name));
            return {};
        }
        // The result is a view into the file, not a copy.
        return file_.sliced(offset, size);
    }

    // Takes `size` bytes off the budget for what the file makes us hold.
    bool spend(quint64 size, Cursor& in)
    {
        // budget_ is shared by all images and sounds of the file, and it is charged before
        // anything is decompressed or copied. A size claimed by the file therefore cannot cause a
        // large allocation.
        if (size > quint64(budget_)) {
            in.fail(QStringLiteral("needs more memory than a character may take"));
            return false;
        }
        budget_ -= qint64(size);
        return true;
    }

    void readInfo(QByteArrayView block)
    {
        Cursor in(block, QStringLiteral("the character information"), &failure_);
        // The fields are read in their stored order, minor version before major.
        data_.minorVersion = in.u16();
        data_.majorVersion = in.u16();
        // Only located here; the names are read last, by readLanguages.
        const QByteArrayView languages = this->block(in, QStringLiteral("the list of names"));
        data_.id = in.uuid();
        data_.width = in.u16();
        data_.height = in.u16();
        data_.transparentIndex = in.u8();
        data_.flags = in.u32();
        data_.animationSetMajor = in.u16();
        data_.animationSetMinor = in.u16();
        if (in.failed())
            return;
        // Only the major version is checked; any minor version is accepted.
        if (data_.majorVersion != CharacterData::majorVersionSupported) {
            failure_.set(QStringLiteral("it says it is of version %1.%2, not 2").arg(data_.majorVersion).arg(data_.minorVersion));
            return;
        }
        if (data_.width > CharacterReader::imageSideLimit || data_.height > CharacterReader::imageSideLimit) {
            in.fail(QStringLiteral("gives a size larger than %1 pixels").arg(CharacterReader::imageSideLimit));
            return;
        }
        // Voice and balloon data follow in the block only when their flag bits are set, so both
        // flags must be tested in this order.
        if (data_.flags & CharacterData::voiceEnabled)
            data_.voice = readVoice(in);
        if (data_.flags & CharacterData::balloonEnabled)
            data_.balloon = readBalloon(in);
        // Each palette entry takes four bytes.
        const quint32 colours = in.count(in.u32(), 4);
        for (quint32 i = 0; i < colours; ++i) {
            const QByteArrayView raw = in.bytes(4);  // blue, green, red and a zero byte
            // Entries past the 256th are still read, which keeps the cursor on the later fields,
            // but they are dropped.
            if (raw.size() == 4 && i < 256)
                data_.palette.append(qRgb(quint8(raw[2]), quint8(raw[1]), quint8(raw[0])));
        }
        // The two tray icons follow only when this byte is nonzero, each as a length and its
        // bytes.
        if (in.u8() != 0) {
            data_.trayIconMonochrome = in.bytes(in.u32()).toByteArray();
            data_.trayIconColour = in.bytes(in.u32()).toByteArray();
        }
        // At least 6 bytes a state: a 4-byte empty name and a 2-byte animation count. An animation
        // name takes at least 4 bytes.
        const quint32 states = in.count(in.u16(), 6);
        for (quint32 i = 0; i < states && !in.failed(); ++i) {
            State state;
            state.name = in.string();
            const quint32 animations = in.count(in.u16(), 4);
            for (quint32 j = 0; j < animations && !in.failed(); ++j)
                state.animations.append(in.string());
            data_.states.append(state);
        }
        readLanguages(languages);
    }

    VoiceInfo readVoice(Cursor& in)
    {
        VoiceInfo voice;
        voice.engine = in.uuid();
        voice.mode = in.uuid();
        voice.speed = in.u32();
        voice.pitch = in.u16();
        voice.hasExtra = in.u8() != 0;
        if (voice.hasExtra) {
            voice.language = in.u16();
            voice.dialect = in.string();
            voice.gender = in.u16();
            voice.age = in.u16();
            voice.style = in.string();
        }
        return voice;
    }

    BalloonInfo readBalloon(Cursor& in)
    {
        BalloonInfo balloon;
        balloon.lines = in.u8();
        balloon.charactersPerLine = in.u8();
        balloon.foreground = in.colourRGB();
        balloon.background = in.colourRGB();
        balloon.border = in.colourRGB();
        balloon.fontName = in.string();
        balloon.fontHeight = in.i32();
        balloon.fontWeight = in.i32();
        balloon.italic = in.u8() != 0;
        balloon.unknown = in.u8();
        return balloon;
    }

    void readLanguages(QByteArrayView block)
    {
        Cursor in(block, QStringLiteral("the list of names"), &failure_);
        // At least 14 bytes an entry: a 2-byte identifier and three strings of at least 4 bytes
        // each.
        const quint32 count = in.count(in.u16(), 14);
        for (quint32 i = 0; i < count && !in.failed(); ++i) {
            Localized texts;
            texts.language = in.u16();
            texts.name = in.string();
            texts.description = in.string();
            texts.extra = in.string();
            data_.languages.append(texts);
        }
    }

    void readImages(QByteArrayView list)
    {
        Cursor in(list, QStringLiteral("the image list"), &failure_);
        // At least 12 bytes an entry: an 8-byte locator and a 4-byte checksum. That bounds `count`
        // before reserve.
        const quint32 count = in.count(in.u32(), 12);
        data_.images.reserve(count);
        for (quint32 i = 0; i < count && !failure_.failed(); ++i) {
            const QByteArrayView block = this->block(in, QStringLiteral("image %1").arg(i));
            // The checksum is read only to step past it; it is not compared.
            in.u32();  // a checksum
            if (!failure_.failed())
                data_.images.append(readImage(block, i));
        }
    }

    Image readImage(QByteArrayView block, quint32 index)
    {
        Cursor in(block, QStringLiteral("image %1").arg(index), &failure_);
        Image image;
        image.unknown = in.u8();
        image.width = in.u16();
        image.height = in.u16();
        const bool compressed = in.u8() != 0;
        const QByteArrayView pixels = in.bytes(in.u32());
        // When the compressed size is nonzero, that many stored bytes decompress to regionSize
        // bytes; otherwise regionSize raw bytes are stored.
        const quint32 regionCompressedSize = in.u32();
        const quint32 regionSize = in.u32();
        const QByteArrayView region = in.bytes(regionCompressedSize != 0 ? regionCompressedSize : regionSize);
        if (in.failed())
            return image;
        // The sides are checked before the budget is charged.
        if (image.width > CharacterReader::imageSideLimit || image.height > CharacterReader::imageSideLimit) {
            in.fail(QStringLiteral("is larger than %1 pixels").arg(CharacterReader::imageSideLimit));
            return image;
        }
        // Example: width 5 pads to a stride of 8, so height 10 charges 80 bytes plus regionSize.
        const qsizetype size = qsizetype(Image::stride(image.width)) * image.height;
        if (!spend(quint64(size) + regionSize, in))
            return image;
        image.pixels = unpack(in, pixels, compressed, size, QStringLiteral("pixels"));
        image.region = unpack(in, region, regionCompressedSize != 0, regionSize, QStringLiteral("region"));
        return image;
    }

    QByteArray unpack(Cursor& in, QByteArrayView stored, bool compressed, qsizetype size, const QString& what)
    {
        if (in.failed())
            return {};
        if (!compressed) {
            // Stored bytes beyond `size` are allowed and left out.
            if (stored.size() < size) {
                in.fail(QStringLiteral("has fewer %1 than its size needs").arg(what));
                return {};
            }
            return stored.first(size).toByteArray();
        }
        QString why;
        // decompress is given the expected size, and its reason for refusing is passed on,
        // prefixed with `what`.
        std::optional<QByteArray> bytes = decompress(stored, size, &why);
        if (!bytes) {
            in.fail(QStringLiteral("%1: %2").arg(what, why));
            return {};
        }
        return *bytes;
    }

    void readSounds(QByteArrayView list)
    {
        Cursor in(list, QStringLiteral("the sound list"), &failure_);
        // At least 12 bytes an entry: a locator and a checksum.
        const quint32 count = in.count(in.u32(), 12);
        for (quint32 i = 0; i < count && !failure_.failed(); ++i) {
            const QByteArrayView sound = block(in, QStringLiteral("sound %1").arg(i));
            in.u32();  // a checksum
            // Each sound is copied out of the file, so it is charged to the budget first.
            if (!spend(quint64(sound.size()), in))
                return;
            data_.sounds.append(sound.toByteArray());
        }
    }

    void readAnimations(QByteArrayView list)
    {
        Cursor in(list, QStringLiteral("the animation list"), &failure_);
        // At least 12 bytes an entry: a 4-byte empty name and an 8-byte locator.
        const quint32 count = in.count(in.u32(), 12);
        for (quint32 i = 0; i < count && !failure_.failed(); ++i) {
            const QString name = in.string();
            const QByteArrayView block = this->block(in, QStringLiteral("animation %1").arg(i));
            if (!failure_.failed())
                data_.animations.append(readAnimation(block, name));
        }
    }

    Animation readAnimation(QByteArrayView block, const QString& listedName)
    {
        // The name is cut to 40 characters, which keeps long names out of error messages.
        Cursor in(block, QStringLiteral("the animation \"%1\"").arg(listedName.left(40)), &failure_);
        Animation animation;
        const QString upperCaseName = in.string();
        // The name inside the block is used only when the list gives none.
        animation.name = listedName.isEmpty() ? upperCaseName : listedName;
        const quint8 transition = in.u8();
        // Transition bytes above 2 are read as None.
        animation.transition = transition <= 2 ? Transition(transition) : Transition::None;
        animation.returnAnimation = in.string();
        // At least 10 bytes a frame: six 2-byte fields less the two 1-byte counts, i.e. image
        // count, sound, duration, exit frame, branch count and mouth count.
        const quint32 frames = in.count(in.u16(), 10);
        animation.frames.reserve(frames);
        for (quint32 i = 0; i < frames && !in.failed(); ++i)
            animation.frames.append(readFrame(in));
        // The targets are checked only after all frames are read, since a frame may lead to a
        // later one. An exitFrame of -1 never reaches `frames`.
        for (const Frame& frame : std::as_const(animation.frames)) {
            if (frame.exitFrame >= qsizetype(frames))
                in.fail(QStringLiteral("exits to a frame it does not have"));
            for (const Branch& branch : frame.branches) {
                if (branch.frame >= frames)
                    in.fail(QStringLiteral("branches to a frame it does not have"));
            }
        }
        return animation;
    }

    Frame readFrame(Cursor& in)
    {
        Frame frame;
        // At least 8 bytes an image: a 4-byte index and two 2-byte offsets.
        const quint32 images = in.count(in.u16(), 8);
        for (quint32 i = 0; i < images; ++i) {
            FrameImage image;
            image.image = in.u32();
            image.x = in.i16();
            image.y = in.i16();
            if (image.image >= quint32(data_.images.size()))
                in.fail(QStringLiteral("shows an image the file does not have"));
            frame.images.append(image);
        }
        frame.sound = in.u16();
        if (frame.sound != noSound && frame.sound >= data_.sounds.size())
            in.fail(QStringLiteral("plays a sound the file does not have"));
        frame.duration = in.u16();
        frame.exitFrame = in.i16();
        // Every negative exit frame is stored as -1, meaning none.
        if (frame.exitFrame < 0)
            frame.exitFrame = -1;
        const quint32 branches = in.count(in.u8(), 4);
        for (quint32 i = 0; i < branches; ++i) {
            Branch branch;
            branch.frame = in.u16();
            branch.probability = in.u16();
            frame.branches.append(branch);
        }
        // At least 14 bytes an overlay: six 1- or 2-byte fields before the region flag, plus four
        // 2-byte fields.
        const quint32 mouths = in.count(in.u8(), 14);
        for (quint32 i = 0; i < mouths && !in.failed(); ++i) {
            MouthOverlay overlay;
            const quint8 shape = in.u8();
            // Shapes past the last mouth are clamped only to stay a valid enum value; they are
            // still read in full to advance the cursor.
            overlay.mouth = Mouth(std::min<quint8>(shape, mouthCount - 1));
            overlay.replacesTopImage = in.u8() != 0;
            overlay.image = in.u16();
            in.u8();  // always zero
            const bool hasRegion = in.u8() != 0;
            overlay.x = in.i16();
            overlay.y = in.i16();
            overlay.width = in.u16();
            overlay.height = in.u16();
            if (hasRegion)
                overlay.region = in.bytes(in.u32()).toByteArray();
            if (overlay.image >= data_.images.size())
                in.fail(QStringLiteral("shows a mouth image the file does not have"));
            // Overlays with an unknown shape are dropped.
            if (shape < mouthCount)
                frame.mouths.append(overlay);
        }
        return frame;
    }

    // Only a view: the caller's bytes must outlive the Reader.
    QByteArrayView file_;
    Failure failure_;
    CharacterData data_;
    // Starts at CharacterReader::decodedLimit and only goes down, across all images and sounds.
    qint64 budget_ = CharacterReader::decodedLimit;
};

QString cannotRead(const QString& path, const QString& why)
{
    return QStringLiteral("The character file \"%1\" could not be read: %2.").arg(path, why);
}

} // namespace

CharacterReader::Kind CharacterReader::recognise(QByteArrayView start, const QString& fileName)
{
    // Inputs shorter than four bytes match no signature.
    auto signature = [&](quint32 value) { return start.size() >= 4 && qFromLittleEndian<quint32>(start.data()) == value; };
    if (signature(characterSignature))
        return Kind::Character;
    if (start.startsWith(compoundSignature))
        return Kind::Compound;
    if (signature(webCharacterSignature))
        return Kind::WebCharacter;
    // The name is consulted only when no signature matches, and without regard to case, so "X.ACA"
    // counts.
    if (fileName.endsWith(QLatin1String(".aca"), Qt::CaseInsensitive))
        return Kind::WebAnimation;
    return Kind::Other;
}

std::optional<CharacterData> CharacterReader::read(QByteArrayView bytes, QString* error)
{
    return Reader(bytes).read(error);
}

std::optional<CharacterData> CharacterReader::readFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = cannotRead(path, file.errorString());
        return std::nullopt;
    }
    // The size is checked before reading, so nothing larger than the limit is loaded.
    if (file.size() > fileSizeLimit) {
        *error = cannotRead(path, QStringLiteral("it is larger than %1 MB").arg(fileSizeLimit / (1024 * 1024)));
        return std::nullopt;
    }
    // Reading one byte past the limit lets a file that grew after the size check show up as too
    // large below.
    const QByteArray bytes = file.read(fileSizeLimit + 1);
    if (file.error() != QFileDevice::NoError) {
        *error = cannotRead(path, file.errorString());
        return std::nullopt;
    }
    if (bytes.size() > fileSizeLimit) {  // it grew while we read it
        *error = cannotRead(path, QStringLiteral("it is larger than %1 MB").arg(fileSizeLimit / (1024 * 1024)));
        return std::nullopt;
    }
    QString why;
    // Kinds other than Character get a reason naming what the file is; a Character that fails to
    // parse gets the parser's reason in `why`.
    switch (recognise(bytes, path)) {
    case Kind::Compound:
        why = QStringLiteral("it is an older character file (version 1.5), which Parlo does not read; "
                             "a character editor can save it again in version 2");
        break;
    case Kind::WebCharacter:
    case Kind::WebAnimation:
        why = QStringLiteral("it is part of a character made for web pages (.acf and .aca files), which Parlo does not "
                             "read; choose the single .acs file of the character");
        break;
    case Kind::Other:
        why = QStringLiteral("it is not a character file");
        break;
    case Kind::Character:
        if (std::optional<CharacterData> data = read(bytes, &why))
            return data;
        break;
    }
    *error = cannotRead(path, why);
    return std::nullopt;
}

} // namespace character
