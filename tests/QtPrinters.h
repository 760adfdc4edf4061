#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>

// GoogleTest prints Qt's strings as lists of characters; these print them as text, so a failing
// comparison reads well. Line ends and other control bytes show escaped.
inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << '"';
    for (const char c : bytes) {
        if (c == '\r')
            *out << "\\r";
        else if (c == '\n')
            *out << "\\n";
        else if (c == '\t')
            *out << "\\t";
        else if (c == '"' || c == '\\')
            *out << '\\' << c;
        else
            *out << c;
    }
    *out << '"';
}

inline void PrintTo(const QString& text, std::ostream* out)
{
    PrintTo(text.toUtf8(), out);
}
