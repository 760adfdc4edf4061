/*
 * Reads a character file into a CharacterLook. read() checks the path and reads at most the first
 * 64 KiB, then asks CharacterReader whether the bytes are a binary character; if so, readBinary
 * reads the whole file again from its path and takes the localized name, balloon colour, voice and
 * animation data. Other bytes are taken as UTF-8 text, a leading byte order mark is dropped, and
 * parse fills the look from the key=value lines after the heading. Whatever a file leaves out
 * keeps the defaults that read() sets first.
 */
#include "agent/CharacterFile.h"

#include "character/CharacterReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>

namespace agent {

namespace {

// Our files are a few lines long; a large file is another program's character, and reading all of
// it would only waste time.
constexpr qint64 readLimit = 64 * 1024;
// Larger pictures are scaled to fit a 512 square, keeping their shape: 1024 by 600 becomes 512 by
// 300.
constexpr int pictureLimit = 512;

void setColour(QColor* colour, const QString& value)
{
    // A value that is not a colour leaves the default colour in place.
    const QColor parsed = QColor::fromString(value);
    if (parsed.isValid())
        *colour = parsed;
}

QImage readPicture(const QString& folder, const QString& name)
{
    QImageReader reader(QDir(folder).filePath(name));
    const QSize size = reader.size();
    // The size comes from the picture's header, before decoding; when it cannot be told, the
    // picture is decoded anyway.
    if (size.isValid() && (size.width() > 4096 || size.height() > 4096))
        return {};  // a picture that size would only be scaled down from a needless amount of memory
    QImage picture = reader.read();
    if (picture.width() > pictureLimit || picture.height() > pictureLimit)
        picture = picture.scaled(pictureLimit, pictureLimit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return picture;
}

void parse(const QString& text, const QString& folder, CharacterLook* look)
{
    bool headingSeen = false;
    for (const QString& rawLine : text.split('\n')) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        // The first line that is neither blank nor a comment must be the heading, in any letter
        // case; otherwise parsing stops, the look stays at its defaults and read() still succeeds.
        if (!headingSeen) {
            if (line.compare(QLatin1String(CharacterFile::heading), Qt::CaseInsensitive) != 0)
                return;
            headingSeen = true;
            continue;
        }
        // Lines without '=' are skipped. The line is split at the first '=', so a value may
        // contain one; keys are lower-cased, and a key given twice keeps its last value.
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed().toLower();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == "name")
            look->fullName = value;
        else if (key == "voice")
            look->voice = value;
        else if (key == "body")
            setColour(&look->body, value);
        else if (key == "belly")
            setColour(&look->belly, value);
        else if (key == "accent")
            setColour(&look->accent, value);
        else if (key == "balloon")
            setColour(&look->balloon, value);
        else if (key == "picture" && !value.isEmpty())
            look->picture = readPicture(folder, value);
    }
}

// An espeak-ng voice for the file's voice: ours name one as the dialect; for others, the voice of
// the file's language.
QString voiceFor(const character::VoiceInfo& voice)
{
    // A dialect that holds a space is not taken as a voice name.
    if (!voice.dialect.isEmpty() && !voice.dialect.contains(' '))
        return voice.dialect;
    // Without the extra voice fields the default voice is used.
    if (!voice.hasExtra)
        return {};
    if (voice.language == 0x0809)
        return QStringLiteral("en-gb");
    const QLocale::Language language = character::languageOf(voice.language);
    if (language == QLocale::English)
        return QStringLiteral("en-us");
    // Other languages give their code, e.g. French gives "fr"; a language that cannot be told
    // gives the default voice.
    return language == QLocale::AnyLanguage ? QString() : QLocale::languageToCode(language);
}

bool readBinary(const QString& path, CharacterLook* look, QString* error)
{
    std::optional<character::CharacterData> data = character::CharacterReader::readFile(path, error);
    if (!data)
        return false;
    // The name comes from the texts for the user's locale, when the file has them.
    if (const character::Localized* texts = data->localized(character::languageIdFor(QLocale())))
        look->fullName = texts->name;
    if (data->balloon)
        look->balloon = data->balloon->background;
    if (data->voice)
        look->voice = voiceFor(*data->voice);
    look->animated = std::make_shared<const character::CharacterData>(std::move(*data));
    return true;
}

} // namespace

bool CharacterFile::read(const QString& path, CharacterLook* look, QString* error)
{
    *look = CharacterLook();
    if (path.isEmpty()) {
        *error = QStringLiteral("No character file was chosen.");
        return false;
    }
    const QFileInfo info(path);
    if (info.isDir()) {
        *error = QStringLiteral("The character file \"%1\" could not be read: it is a folder.").arg(path);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("The character file \"%1\" could not be read: %2.").arg(path, file.errorString());
        return false;
    }
    // Only the first readLimit bytes are read; the rest of a text file is ignored, while a binary
    // file is read again in full by readBinary.
    const QByteArray bytes = file.read(readLimit);
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("The character file \"%1\" could not be read: %2.").arg(path, file.errorString());
        return false;
    }
    if (character::CharacterReader::recognise(bytes, path) != character::CharacterReader::Kind::Other)
        return readBinary(path, look, error);
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))  // editors on Windows start UTF-8 files with a byte order mark
        text.remove(0, 1);
    parse(text, info.absolutePath(), look);
    return true;
}

} // namespace agent
