#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// A code page as Windows numbers them (1252, 1250, 1251, 932, 65001 for UTF-8 ...): the one in which
// Windows clients of the store write their text. Converted by Qt where it knows the code page, else
// by the C library's iconv.
class CodePage {
public:
    enum class Converter { Best, Iconv };

    // Nothing when this system cannot convert the code page.
    static std::optional<CodePage> make(int number, Converter converter = Converter::Best);

    // The ANSI code page Windows uses for the user's language, taken from the locale (LC_ALL, else
    // LC_CTYPE, else LANG); the environment variable PARLO_CODEPAGE, a number, overrides it.
    static const CodePage& system();
    // The ANSI code page for a locale name such as "de_DE.UTF-8", "sr_RS@latin" or "C": 1252 for
    // any language Windows has no other one for.
    static int numberForLocale(const QString& locale);

    int number() const { return number_; }

    // The bytes of `text` when every character of it is in this code page; nothing when one is not
    // (a character is never replaced by a stand-in or a look-alike).
    std::optional<QByteArray> encode(const QString& text) const;
    // Bytes that are not valid in the code page come out as stand-in characters.
    QString decode(const QByteArray& bytes) const;

private:
    CodePage(int number, QByteArray name, bool iconv);
    QString convert(const QByteArray& bytes) const;

    int number_;
    QByteArray name_;  // as Qt or iconv knows it
    bool iconv_;
    // For a code page of one byte a character: the character of each byte, so that reading a long
    // file costs no converter per line.
    QString byteTable_;
};

} // namespace platform
