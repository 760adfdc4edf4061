/*
 * Converts between text and Windows code pages chosen by number, using Qt's QStringEncoder and
 * QStringDecoder where Qt knows the page and iconv otherwise. make picks the converter. system
 * picks one page for the process, from PARLO_CODEPAGE, then the locale, then 1252, then UTF-8.
 * numberForLocale maps a locale's language to a page number. For 874 and 1250 to 1258 the
 * constructor decodes all 256 bytes once into byteTable_, which decode then reads byte by byte.
 * encode accepts only bytes that decode back to the exact text.
 */
#include "platform/CodePage.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <iconv.h>

namespace platform {

namespace {

constexpr int utf8Number = 65001;
constexpr int fallbackNumber = 1252;

// An iconv conversion for one call; closed again at the end of it.
class IconvCall {
public:
    IconvCall(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~IconvCall()
    {
        if (valid())
            iconv_close(handle_);
    }
    IconvCall(const IconvCall&) = delete;
    IconvCall& operator=(const IconvCall&) = delete;

    bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of `input`; nothing when a byte sequence cannot be converted, unless `standIn` is
    // given: then each such byte is skipped and `standIn` put in its place.
    std::optional<QByteArray> convert(const QByteArray& input, const QByteArray& standIn = {})
    {
        // Four output bytes per input byte plus slack is the first guess at the output size. The
        // E2BIG branch below doubles the buffer when that is not enough.
        QByteArray output(input.size() * 4 + 16, Qt::Uninitialized);
        char* in = const_cast<char*>(input.constData());
        size_t inLeft = size_t(input.size());
        qsizetype written = 0;
        while (inLeft > 0) {
            char* out = output.data() + written;
            size_t outLeft = size_t(output.size() - written);
            const size_t result = iconv(handle_, &in, &inLeft, &out, &outLeft);
            written = out - output.data();
            if (result != size_t(-1))
                break;
            // E2BIG only means the output ran short. iconv keeps its input position, so the loop
            // goes on with a bigger buffer.
            if (errno == E2BIG) {
                output.resize(output.size() * 2);
                continue;
            }
            if (standIn.isEmpty())
                return std::nullopt;
            // Resets iconv's shift state so that the byte after the skipped one starts a fresh
            // sequence.
            iconv(handle_, nullptr, nullptr, nullptr, nullptr);
            output.resize(qMax(output.size(), written + standIn.size() + qsizetype(inLeft) * 4 + 16));
            memcpy(output.data() + written, standIn.constData(), size_t(standIn.size()));
            written += standIn.size();
            ++in;
            --inLeft;
        }
        // Code pages with combining characters (1255, 1258) hold the last character back until told
        // that the input has ended.
        output.resize(written + 16);
        char* out = output.data() + written;
        size_t outLeft = 16;
        if (iconv(handle_, nullptr, nullptr, &out, &outLeft) == size_t(-1) && standIn.isEmpty())
            return std::nullopt;
        output.resize(out - output.data());
        return output;
    }

private:
    iconv_t handle_;
};

QByteArray qtName(int number)
{
    // Qt's name for a non-UTF-8 page is windows-N, and iconvName below gives CPN. 65001 is UTF-8
    // for both.
    return number == utf8Number ? QByteArrayLiteral("UTF-8") : "windows-" + QByteArray::number(number);
}

QByteArray iconvName(int number)
{
    return number == utf8Number ? QByteArrayLiteral("UTF-8") : "CP" + QByteArray::number(number);
}

// What a locale name says: "sr_RS.UTF-8@latin" gives sr, RS and latin.
struct LocaleParts {
    QString language;
    QString territory;
    QString modifier;
};

LocaleParts localeParts(const QString& locale)
{
    QString rest = locale;
    LocaleParts parts;
    const qsizetype at = rest.indexOf('@');
    if (at >= 0) {
        // The modifier is cut off first because it comes after the codeset: in sr_RS.UTF-8@latin
        // the dot comes before the at sign.
        parts.modifier = rest.mid(at + 1).toLower();
        rest.truncate(at);
    }
    const qsizetype dot = rest.indexOf('.');
    if (dot >= 0)
        rest.truncate(dot);
    const qsizetype underscore = rest.indexOf('_');
    // With no underscore, left(-1) returns the whole string. So "C" gives language "c" and no
    // territory, and the lookup below falls back to 1252.
    parts.language = rest.left(underscore).toLower();
    if (underscore >= 0)
        parts.territory = rest.mid(underscore + 1).toUpper();
    return parts;
}

QString localeOfTheEnvironment()
{
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

} // namespace

CodePage::CodePage(int number, QByteArray name, bool iconv) : number_(number), name_(std::move(name)), iconv_(iconv)
{
    // Only these single-byte pages get a table. Any other number leaves byteTable_ empty, and
    // decode goes through convert.
    if (number_ != 874 && (number_ < 1250 || number_ > 1258))
        return;
    QString table;
    for (int byte = 0; byte < 256; ++byte) {
        const QString character = convert(QByteArray(1, char(byte)));
        // A byte that does not decode to exactly one UTF-16 unit leaves the table empty. decode
        // then uses the converter for the whole page.
        if (character.size() != 1)
            return;
        table += character;
    }
    byteTable_ = table;
}

std::optional<CodePage> CodePage::make(int number, Converter converter)
{
    // Windows page numbers fit in 16 bits. Zero, negative or larger numbers are rejected before
    // any converter is tried.
    if (number <= 0 || number > 65535)
        return std::nullopt;
    if (converter == Converter::Best) {
        const QByteArray name = qtName(number);
        if (QStringEncoder(name.constData()).isValid())
            return CodePage(number, name, false);
    }
    const QByteArray name = iconvName(number);
    // Both directions must open, because encode converts into the page and decode converts out of
    // it.
    if (IconvCall("UTF-8", name.constData()).valid() && IconvCall(name.constData(), "UTF-8").valid())
        return CodePage(number, name, true);
    return std::nullopt;
}

int CodePage::numberForLocale(const QString& locale)
{
    const LocaleParts parts = localeParts(locale);
    const QString& language = parts.language;
    const bool cyrillic = parts.modifier == "cyrillic";
    const bool latin = parts.modifier == "latin";

    if (language == "zh")
        return QStringList{"TW", "HK", "MO"}.contains(parts.territory) ? 950 : 936;
    // The modifier chooses between two pages here. sr_RS gives 1251 and sr_RS@latin gives 1250,
    // while bs_BA gives 1250 and bs_BA@cyrillic gives 1251.
    if (language == "sr")
        return latin ? 1250 : 1251;
    if (language == "bs")
        return cyrillic ? 1251 : 1250;
    if (language == "az" || language == "uz")
        return cyrillic ? 1251 : 1254;

    static const QHash<QString, int> byLanguage = [] {
        QHash<QString, int> table;
        const auto add = [&](int number, std::initializer_list<const char*> languages) {
            for (const char* name : languages)
                table.insert(QString::fromLatin1(name), number);
        };
        add(1250, {"cs", "pl", "sk", "hu", "sl", "hr", "sq", "ro", "tk", "hsb", "dsb"});
        add(1251, {"ru", "uk", "be", "bg", "mk", "kk", "ky", "tt", "mn", "ba", "sah", "tg"});
        add(1253, {"el"});
        add(1254, {"tr"});
        add(1255, {"he", "iw", "yi"});
        add(1256, {"ar", "fa", "ur", "ps", "sd", "ug", "ckb"});
        add(1257, {"et", "lv", "lt"});
        add(1258, {"vi"});
        add(874, {"th"});
        add(932, {"ja"});
        add(949, {"ko"});
        return table;
    }();
    return byLanguage.value(language, fallbackNumber);
}

const CodePage& CodePage::system()
{
    static const CodePage page = [] {
        bool isNumber = false;
        // A value that is not a whole number, or a page that make cannot convert, falls through to
        // the locale.
        const int chosen = qEnvironmentVariable("PARLO_CODEPAGE").trimmed().toInt(&isNumber);
        if (isNumber) {
            if (const auto page = make(chosen))
                return *page;
        }
        if (const auto page = make(numberForLocale(localeOfTheEnvironment())))
            return *page;
        if (const auto page = make(fallbackNumber))
            return *page;
        return CodePage(utf8Number, qtName(utf8Number), false);
    }();
    return page;
}

std::optional<QByteArray> CodePage::encode(const QString& text) const
{
    std::optional<QByteArray> bytes;
    if (iconv_) {
        bytes = IconvCall(name_.constData(), "UTF-8").convert(text.toUtf8());
    } else {
        QStringEncoder encoder(name_.constData());
        bytes = encoder.encode(text);
        // hasError reports characters the encoder could not map. Such a result is dropped before
        // the round-trip check.
        if (encoder.hasError())
            bytes.reset();
    }
    // Converters put best-fit look-alikes in for some characters ("A" for "Ā"): only bytes that
    // read back as the very text count.
    if (!bytes || decode(*bytes) != text)
        return std::nullopt;
    return bytes;
}

QString CodePage::decode(const QByteArray& bytes) const
{
    if (byteTable_.isEmpty())
        return convert(bytes);
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes)
        *out++ = byteTable_.at(static_cast<unsigned char>(byte));
    return text;
}

QString CodePage::convert(const QByteArray& bytes) const
{
    if (iconv_) {
        // Each byte that iconv cannot convert comes out as U+FFFD, given to convert already
        // encoded as UTF-8.
        static const QByteArray standIn = QString(QChar::ReplacementCharacter).toUtf8();
        return QString::fromUtf8(IconvCall("UTF-8", name_.constData()).convert(bytes, standIn).value_or(QByteArray()));
    }
    // A line end after the bytes makes the converter give out a character left incomplete at
    // their end (as a stand-in) instead of holding it back for more bytes.
    QStringDecoder decoder(name_.constData());
    QString text = decoder.decode(bytes + '\n');
    // If the bytes themselves ended in a line end, only the added one is chopped, so the text
    // keeps its own.
    if (text.endsWith('\n'))
        text.chop(1);
    return text;
}

} // namespace platform
