#include "platform/CodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <clocale>
#include <langinfo.h>
#include <locale.h>

namespace platform {

namespace {

QByteArray localeCharset()
{
    // Read the charset the user's environment asks for without touching the process-wide locale.
    locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (!locale)
        return "UTF-8";
    QByteArray name = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    if (name.isEmpty() || name == "ANSI_X3.4-1968" || name == "ASCII")
        return "UTF-8";
    return name;
}

} // namespace

CodePage::CodePage(const QByteArray& name) : name_(name)
{
    if (!QStringEncoder(name_.constData()).isValid())
        name_ = "UTF-8";
}

const CodePage& CodePage::system()
{
    static const CodePage page(localeCharset());
    return page;
}

QByteArray CodePage::encode(const QString& text) const
{
    QStringEncoder encoder(name_.constData());
    return encoder.encode(text);
}

QString CodePage::decode(const QByteArray& bytes) const
{
    QStringDecoder decoder(name_.constData());
    return decoder.decode(bytes);
}

} // namespace platform
