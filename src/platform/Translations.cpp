/*
 * Reads the wanted languages from the locale environment variables and installs the first built-in
 * translation found among them, together with Qt's own translation for that language.
 * preferredLanguages only reads and orders the languages. installTranslation walks that list and
 * stops at the first English entry or at the first translation that loads.
 */
#include "platform/Translations.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>

namespace platform {

namespace {

// "de_DE.UTF-8@euro" -> "de_DE".
QString withoutCodesetAndModifier(QString locale)
{
    // Each cut keeps what comes before the mark, so a name with neither mark comes back unchanged.
    for (const QChar mark : {QLatin1Char('@'), QLatin1Char('.')}) {
        const qsizetype at = locale.indexOf(mark);
        if (at >= 0)
            locale.truncate(at);
    }
    return locale;
}

} // namespace

QStringList preferredLanguages(const QProcessEnvironment& environment)
{
    QString locale;
    // The first variable that is set and not empty decides. The later ones are not read, even when
    // the first one names C.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = environment.value(QLatin1String(variable));
        if (!locale.isEmpty())
            break;
    }
    // As with the system's own programs: the plain C and POSIX locales ignore LANGUAGE, and
    // C.UTF-8 (many a server's and container's locale) asks for the program's own texts only
    // where LANGUAGE names nothing.
    const auto isPlain = [](const QString& name) {
        return name == QLatin1String("C") || name == QLatin1String("POSIX");
    };
    if (locale.isEmpty() || isPlain(locale))
        return {};

    QStringList asked = environment.value(QStringLiteral("LANGUAGE")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // With LANGUAGE unset or empty, the locale is the only entry: LANG=fr_CA.UTF-8 gives [fr_CA,
    // fr].
    if (asked.isEmpty())
        asked << locale;
    QStringList languages;
    for (const QString& entry : asked) {
        const QString language = withoutCodesetAndModifier(entry);
        // An entry that reduces to C or POSIX is skipped. So C.UTF-8 with LANGUAGE unset gives an
        // empty list, and English stays.
        if (language.isEmpty() || isPlain(language))
            continue;
        const QString alone = language.section(QLatin1Char('_'), 0, 0);
        // Duplicates are dropped: "de_AT:de_CH" gives de_AT, de, de_CH.
        for (const QString& candidate : {language, alone}) {
            if (!languages.contains(candidate))
                languages << candidate;
        }
    }
    return languages;
}

QString installTranslation(QCoreApplication& application, const QProcessEnvironment& environment)
{
    for (const QString& language : preferredLanguages(environment)) {
        // English is the language the texts are written in.
        if (language.section(QLatin1Char('_'), 0, 0) == QLatin1String("en"))
            return {};
        const QString own = QStringLiteral(":/translations/parlo_%1.qm").arg(language);
        if (!QFile::exists(own))
            continue;
        auto* translator = new QTranslator(&application);
        // A translator that fails to load is deleted at once. One that loads stays, owned by the
        // application.
        if (!translator->load(own)) {
            delete translator;
            continue;
        }
        application.installTranslator(translator);
        auto* toolkit = new QTranslator(&application);
        // A missing Qt translation is not an error; the program's own translation stays installed.
        if (toolkit->load(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            application.installTranslator(toolkit);
        else
            delete toolkit;
        return language;
    }
    return {};
}

} // namespace platform
