#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The 8-bit character set that every shared file is written in: the system code page on Windows,
// the locale's charset here. Files are exchanged with clients on other machines, so every text
// that goes into or comes out of a file passes through exactly one of these.
class CodePage {
public:
    // `name` as iconv or Qt knows it ("UTF-8", "windows-1252", "ISO-8859-15"); an unknown name falls
    // back to UTF-8.
    explicit CodePage(const QByteArray& name);

    // The locale's charset; the C locale's plain ASCII counts as UTF-8, as it does for Qt itself.
    static const CodePage& system();

    QByteArray name() const { return name_; }
    QByteArray encode(const QString& text) const;
    QString decode(const QByteArray& bytes) const;

private:
    QByteArray name_;
};

} // namespace platform
