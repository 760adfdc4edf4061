#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace cli {

// What the command line asks for. Options may stand anywhere before "--", before the server path
// or after the command words; "--" ends them, and everything after it is taken as it stands. A lone
// "-" is no option: it names standard input.
struct Arguments {
    bool help = false;
    bool version = false;
    bool json = false;
    std::optional<int> lastLines;  // -n N
    QString passwordFile;
    QString authenticationFile;
    QStringList words;  // the server path, the command and its words
    qsizetype wordsAsGiven = -1;  // the index in `words` from which they came after "--"; -1: none did

    // Whether the word at `index` came after "--", to be taken as it stands.
    bool isAsGiven(qsizetype index) const { return wordsAsGiven >= 0 && index >= wordsAsGiven; }
};

// Empty when `arguments` (the program's name left out) are well formed; otherwise what is wrong.
QString parseArguments(const QStringList& arguments, Arguments& parsed);

} // namespace cli
