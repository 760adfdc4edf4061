/*
 * Looks up a character's texts, animations and states by language or name, and turns its stored
 * 8-bit images into pictures. picture flips the bottom-up rows and applies the palette. compose
 * paints a frame's images and an optional mouth overlay over one another at the character's size.
 * A single table of primary language numbers converts between locales and the format's language
 * identifiers in both directions.
 */
#include "character/CharacterData.h"

#include <QLocale>
#include <QPainter>

namespace character {

namespace {

// The low ten bits of a language identifier name the language, the high six its region.
constexpr quint16 primaryLanguage(quint16 id) { return id & 0x3ff; }

} // namespace

// Four passes, and the first match wins: the exact identifier, then the same primary language,
// then English (United States), then the first entry. Example: asking for 0x0807 when only 0x0407
// and 0x0409 are listed finds no exact match. Both 0x0807 & 0x3ff and 0x0407 & 0x3ff are 0x07, so
// the 0x0407 texts are returned.
const Localized* CharacterData::localized(quint16 language) const
{
    if (languages.isEmpty())
        return nullptr;
    for (const Localized& texts : languages) {
        if (texts.language == language)
            return &texts;
    }
    for (const Localized& texts : languages) {
        // Identifier 0 is kept out of this pass, so asking for it never matches entries whose
        // primary part is also 0; it falls through to English or the first entry.
        if (language != 0 && primaryLanguage(texts.language) == primaryLanguage(language))
            return &texts;
    }
    for (const Localized& texts : languages) {
        if (texts.language == englishUnitedStates)
            return &texts;
    }
    return &languages.first();
}

const Animation* CharacterData::animation(const QString& name) const
{
    // Names match without regard to case, and with duplicates the first in the list is returned;
    // state() below works the same way.
    for (const Animation& animation : animations) {
        if (animation.name.compare(name, Qt::CaseInsensitive) == 0)
            return &animation;
    }
    return nullptr;
}

const State* CharacterData::state(const QString& name) const
{
    for (const State& state : states) {
        if (state.name.compare(name, Qt::CaseInsensitive) == 0)
            return &state;
    }
    return nullptr;
}

QImage CharacterData::picture(int index) const
{
    // Out-of-range indices, and sizes QImage cannot allocate, give a null image.
    if (index < 0 || index >= images.size())
        return {};
    const Image& image = images[index];
    QImage picture(image.width, image.height, QImage::Format_Indexed8);
    if (picture.isNull())
        return {};
    // The palette is padded to 256 entries with opaque black, so every byte value has a colour.
    // transparentIndex, being 8 bits, always falls inside, and its entry is made fully
    // transparent.
    QList<QRgb> colours = palette;
    colours.resize(256, qRgb(0, 0, 0));
    colours[transparentIndex] = qRgba(0, 0, 0, 0);
    picture.setColorTable(colours);
    const int stride = Image::stride(image.width);
    // Stored rows run bottom up, so picture row y comes from stored row height-1-y. Only width
    // bytes are copied, which leaves the stride padding behind. This relies on pixels holding
    // stride*height bytes, as the reader's unpack ensures.
    for (int y = 0; y < image.height; ++y)
        memcpy(picture.scanLine(y), image.pixels.constData() + qsizetype(image.height - 1 - y) * stride, image.width);
    return picture;
}

QImage CharacterData::compose(const Frame& frame, std::optional<Mouth> mouth) const
{
    QImage composed(width, height, QImage::Format_ARGB32_Premultiplied);
    composed.fill(Qt::transparent);
    const MouthOverlay* overlay = nullptr;
    if (mouth) {
        // There is no break, so when several overlays name the same mouth, the last one is used.
        for (const MouthOverlay& candidate : frame.mouths) {
            if (candidate.mouth == *mouth)
                overlay = &candidate;
        }
    }
    QPainter painter(&composed);
    // Drawing runs from the last image to the first, so image 0 ends on top. An overlay that
    // replaces the top image skips image 0 and is painted after all the rest.
    for (qsizetype i = frame.images.size() - 1; i >= 0; --i) {
        if (i == 0 && overlay && overlay->replacesTopImage)
            continue;
        const FrameImage& part = frame.images[i];
        painter.drawImage(part.x, part.y, picture(int(part.image)));
    }
    if (overlay)
        painter.drawImage(overlay->x, overlay->y, picture(overlay->image));
    return composed;
}

namespace {

struct Pair {
    QLocale::Language language;
    quint16 primary;
};
constexpr Pair pairs[] = {
        {QLocale::Arabic, 0x01},    {QLocale::Chinese, 0x04},   {QLocale::Czech, 0x05},     {QLocale::Danish, 0x06},
        {QLocale::German, 0x07},    {QLocale::Greek, 0x08},     {QLocale::English, 0x09},   {QLocale::Spanish, 0x0a},
        {QLocale::Finnish, 0x0b},   {QLocale::French, 0x0c},    {QLocale::Hebrew, 0x0d},    {QLocale::Hungarian, 0x0e},
        {QLocale::Italian, 0x10},   {QLocale::Japanese, 0x11},  {QLocale::Korean, 0x12},    {QLocale::Dutch, 0x13},
        {QLocale::NorwegianBokmal, 0x14}, {QLocale::Polish, 0x15}, {QLocale::Portuguese, 0x16}, {QLocale::Russian, 0x19},
        {QLocale::Swedish, 0x1d},   {QLocale::Turkish, 0x1f},
};

} // namespace

// Example: German is paired with 0x07, so the result is 0x07 | 0x400 = 0x0407.
quint16 languageIdFor(const QLocale& locale)
{
    for (const Pair& pair : pairs) {
        if (pair.language == locale.language())
            return quint16(pair.primary | 1 << 10);  // the language's main region
    }
    return 0;
}

// Only the low ten bits are compared, so any region of a listed language maps back to it. 0 and
// unlisted primaries give AnyLanguage.
QLocale::Language languageOf(quint16 id)
{
    for (const Pair& pair : pairs) {
        if (pair.primary == primaryLanguage(id))
            return pair.language;
    }
    return QLocale::AnyLanguage;
}

} // namespace character
