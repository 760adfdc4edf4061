// What showing a room's transcript costs in the room view (offscreen), the old way (the whole
// transcript decoded and set as the view's text on every change) against the transcript view (only
// the new head inserted; a bounded newest part shown on entering), side by side in one run.
// Every case runs in a child process of its own, so that its peak memory is its own and a case the
// old way cannot finish is stopped after a time limit.
//   QT_QPA_PLATFORM=offscreen parlo_view_bench [changes] [limit-seconds]
#include "BenchSupport.h"

#include "platform/CodePage.h"
#include "store/TranscriptChange.h"
#include "ui/TranscriptView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Case {
    const char* name;
    qsizetype size;
    qsizetype unbrokenLines = 0;  // lines of this many bytes without a space, instead of chat lines
};

const Case cases[] = {
    {"1 MB", 1 << 20},
    {"10 MB", 10 << 20},
    {"100 MB", 100 << 20},
    {"1 MB one line", 1 << 20, 1 << 20},
    {"10 MB one line", 10 << 20, 10 << 20},
    {"10 MB of 3 KB lines", 10 << 20, 3 << 10},
};

QByteArray transcriptOf(const Case& c)
{
    if (c.unbrokenLines >= c.size)
        return QByteArray(c.size, 'x');
    QByteArray bytes;
    if (c.unbrokenLines) {
        while (bytes.size() < c.size)
            bytes += QByteArray(c.unbrokenLines - 2, 'x') + "\r\n";
        return bytes;
    }
    bytes.reserve(c.size + 100);
    for (int line = 0; bytes.size() < c.size; ++line)
        bytes += "Ann -- a line of chat, about as long as people write them, number " + QByteArray::number(line) +
                 "\r\n";
    return bytes;
}

double msSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double peakMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// The room screen's transcript box, as the room screen sets it up.
void likeTheRoom(QPlainTextEdit& view)
{
    view.setGeometry(40, 88, 417, 273);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view.setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    view.setStyleSheet(QStringLiteral("QPlainTextEdit { color: rgb(128,128,255); background: rgb(255,255,192); }"));
    view.show();
    QApplication::processEvents();
}

// One way of showing the room: `enter` shows the first read, `change` each later read.
struct Way {
    std::function<void(const QByteArray&)> enter;
    std::function<void(const QByteArray&)> change;
};

int runOne(const Case& c, bool oldWay, int changes)
{
    const platform::CodePage& codePage = platform::CodePage::system();
    QByteArray file = transcriptOf(c);

    QPlainTextEdit plain;
    ui::TranscriptView view([&codePage](const QByteArray& line) { return codePage.decode(line); });
    QPlainTextEdit& shown = oldWay ? plain : static_cast<QPlainTextEdit&>(view);
    likeTheRoom(shown);

    QString said;
    store::text::Seen seen;
    Way way;
    if (oldWay) {
        way.enter = [&](const QByteArray& bytes) {
            said = codePage.decode(bytes);
            plain.setPlainText(said);
            plain.moveCursor(QTextCursor::Start);
        };
        way.change = [&](const QByteArray& bytes) {
            const QString text = codePage.decode(bytes);
            if (text != said)
                way.enter(bytes);
        };
    } else {
        way.enter = [&](const QByteArray& bytes) {
            view.showWhole(bytes);
            seen = store::text::Seen::of(bytes);
        };
        way.change = [&](const QByteArray& bytes) {
            const auto change = store::text::compare(seen, bytes);
            if (change.kind == store::text::TranscriptChange::Kind::NewHead)
                view.insertHead(bytes, change.headSize);
            else if (change.kind == store::text::TranscriptChange::Kind::Replaced)
                view.showWhole(bytes);
            seen = store::text::Seen::of(bytes);
        };
    }

    QElapsedTimer timer;
    timer.start();
    way.enter(file);
    shown.viewport()->repaint();
    // Said at once: a case stopped at its time limit still tells how long entering took.
    std::printf("ENTER %.1f %.0f\n", msSince(timer), peakMb());
    std::fflush(stdout);

    std::vector<double> times;
    for (int i = 0; i < changes; ++i) {
        file.prepend("Bob -- new line " + QByteArray::number(i) + "\r\n");
        timer.start();
        way.change(file);
        shown.viewport()->repaint();
        times.push_back(msSince(timer));
    }
    std::sort(times.begin(), times.end());
    std::printf("CHANGES %.1f %.1f %.0f\n", times[times.size() / 2], times.back(), peakMb());
    return 0;
}

QStringList runChild(const QString& self, int index, bool oldWay, int changes, int limitSeconds)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(self, {QStringLiteral("--one"), QString::number(index), oldWay ? "old" : "new", QString::number(changes)});
    const bool finished = child.waitForFinished(limitSeconds * 1000);
    if (!finished) {
        child.kill();
        child.waitForFinished();
    }
    QString enter = QStringLiteral("> %1 s, stopped").arg(limitSeconds);
    QString median = enter;
    QString max;
    QString peak;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.value(0) == "ENTER") {
            enter = QString::fromLatin1(f.value(1));
            peak = QString::fromLatin1(f.value(2)) + (finished ? "" : "+");
        } else if (f.value(0) == "CHANGES") {
            median = QString::fromLatin1(f.value(1));
            max = QString::fromLatin1(f.value(2));
            peak = QString::fromLatin1(f.value(3));
        }
    }
    if (finished && max.isEmpty())
        median = QStringLiteral("failed");
    return {QString::fromLatin1(cases[index].name), oldWay ? "old" : "new", enter, median, max, peak};
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == "--one")
        return runOne(cases[args.value(2).toInt()], args.value(3) == "old", args.value(4).toInt());

    const int changes = args.size() > 1 ? args[1].toInt() : 10;
    const int limitSeconds = args.size() > 2 ? args[2].toInt() : 120;
    std::printf("%d changes (one line put in front each) per case; time limit %d s per case. %s\n\n", changes,
                limitSeconds, qPrintable(bench::load()));
    const bench::Table table({"transcript", "way", "entering ms", "change median ms", "change max ms", "peak RSS MB"});
    for (int index = 0; index < int(std::size(cases)); ++index) {
        for (const bool oldWay : {true, false}) {
            // The old way needs seconds per change on big files: a few changes tell enough.
            const int runs = oldWay && (cases[index].size > (1 << 20) || cases[index].unbrokenLines) ? std::min(changes, 3) : changes;
            table.row(runChild(app.applicationFilePath(), index, oldWay, runs, limitSeconds));
        }
    }
    return 0;
}
