// Puts numbered message lines in front of one room's transcript as fast as it can, the way a busy
// client would. Used by the tests to race two processes against each other.
//   parlo_prepend_worker <server path> <room> <nickname> <count>
#include "store/RoomFiles.h"
#include "store/Store.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: parlo_prepend_worker <server path> <room> <nickname> <count>\n");
        return 2;
    }
    store::Backends backends;
    // A test that races writers on the Samba fixture passes its port down (see SambaFixture.h).
    if (const int port = qEnvironmentVariableIntValue("PARLO_TEST_SMB_PORT"))
        backends.setSmbOptionsForTests({quint16(port), 5000});
    store::Store shared(backends);
    const int count = args[4].toInt();
    try {
        for (int i = 0; i < count; ++i)
            store::rooms::addTranscriptLine(shared, args[1], args[2],
                                            store::rooms::messageLine(args[3], QString::number(i)));
    } catch (const store::StoreError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
