// A client of its own locale: puts message lines in front of a room's transcript, then prints the
// transcript as it reads it. Used by the tests to run clients of different locales on one store.
//   parlo_text_worker <server path> <room> <nickname> <message as hex UTF-8>...
// Prints the locale's character set as the process found it, the legacy code page it chose, then
// each line of the transcript as hex UTF-8, one a line.
#include "store/RoomFiles.h"
#include "store/Store.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QStringList>

#include <clocale>
#include <cstdio>
#include <langinfo.h>

int main(int argc, char* argv[])
{
    std::setlocale(LC_ALL, "");
    std::printf("%s\n", nl_langinfo(CODESET));
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: parlo_text_worker <server path> <room> <nickname> <message as hex UTF-8>...\n");
        return 2;
    }
    store::Backends backends;
    if (const int port = qEnvironmentVariableIntValue("PARLO_TEST_SMB_PORT"))
        backends.setSmbOptionsForTests({quint16(port), 5000});
    store::Store shared(backends);
    std::printf("%d\n", shared.codec().legacy().number());
    try {
        for (qsizetype i = 4; i < args.size(); ++i) {
            const QString message = QString::fromUtf8(QByteArray::fromHex(args[i].toLatin1()));
            store::rooms::addTranscriptLine(shared, args[1], args[2], store::rooms::messageLine(args[3], message));
        }
        const QByteArray transcript = shared.read(store::paths::roomTranscript(args[1], args[2]));
        for (const QString& line : shared.codec().decode(transcript).split(QStringLiteral("\r\n")))
            std::printf("%s\n", line.toUtf8().toHex().constData());
    } catch (const store::StoreError& error) {
        std::fprintf(stderr, "%s\n", error.message().toUtf8().constData());
        return 1;
    }
    return 0;
}
