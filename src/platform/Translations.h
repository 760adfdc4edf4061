#pragma once

#include <QProcessEnvironment>
#include <QStringList>

class QCoreApplication;

namespace platform {

// The languages the user wants texts in, most wanted first, read from the environment as the
// system's own programs read it: the locale of messages (LC_ALL, else LC_MESSAGES, else LANG)
// decides, and where it is set and not "C" or "POSIX", LANGUAGE may list languages in its place
// ("de_AT:fr"). Each language with a region is followed by the language alone ("de_AT", "de").
// Empty: no language asked for, the program's own English texts.
QStringList preferredLanguages(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// Installs in `application` the translation built into the program for the first of
// preferredLanguages() it has, with Qt's own for its standard dialogs, and returns the language
// taken ("de", "fr"), or an empty string when English stays: English asked for first, or no
// translation for any language asked for.
QString installTranslation(QCoreApplication& application,
                           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

} // namespace platform
