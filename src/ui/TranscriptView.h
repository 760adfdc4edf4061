#pragma once

#include <QByteArray>
#include <QPlainTextEdit>

#include <deque>
#include <functional>

namespace ui {

// A room's transcript, newest line first, read-only. Whatever the file holds, a change costs
// bounded work: the newest lines are shown (with a last line saying how much older text the file
// still holds), and a reader who scrolls past the oldest line shown brings the next older ones in,
// as many again at a time, so the whole file can be read. An overlong line shows only its
// beginning, with a mark. This is display only: the file is never changed by it.
class TranscriptView : public QPlainTextEdit {
    Q_OBJECT
public:
    // Turns the bytes of one line (without its line end) into text. All decoding goes through it.
    using Decoder = std::function<QString(const QByteArray& line)>;

    struct Limits {
        int lines = 1000;              // the newest lines shown, at most
        qsizetype bytes = 256 * 1024;  // of the file shown, at most (a first overlong line always shows)
        int lineCharacters = 2000;     // of one line; the rest is cut for display
    };

    explicit TranscriptView(Decoder decoder, QWidget* parent = nullptr);

    void setLimits(Limits limits) { limits_ = limits; }
    const Limits& limits() const { return limits_; }

    // The whole transcript, in place of what was shown; the top line shows.
    void showWhole(const QByteArray& transcript);
    // The first `headSize` bytes of `transcript` (whole lines, newest first) were put in front of
    // what showed. A reader who scrolled down to older lines keeps seeing them.
    void insertHead(const QByteArray& transcript, qsizetype headSize);
    // The next older lines not shown yet, below the oldest shown (what scrolling past it does).
    void showOlder();
    // A text of the program's own in place of a transcript ("Please wait ...").
    void showNotice(const QString& text);

    // How many lines of the file show, and how many bytes of the file are not shown.
    int linesShown() const { return int(shownLineBytes_.size()); }
    qsizetype bytesNotShown() const { return fileSize_ - shownBytes_; }

private:
    struct Lines;
    Lines displayLines(const QByteArray& bytes, qsizetype maxLines, qsizetype maxBytes) const;
    QString displayLine(QByteArrayView line) const;
    void fill(const QByteArray& transcript);
    void dropOldestBeyondLimits();
    QString olderNote() const;
    void announce(int position, const QString& text);

    Decoder decode_;
    Limits limits_;
    std::deque<qsizetype> shownLineBytes_;  // per shown line, newest first: its bytes in the file, line end included
    qsizetype shownBytes_ = 0;
    qsizetype fileSize_ = 0;
    bool noteShown_ = false;
    // The file as last shown (shared, not copied): the lines not shown are its last bytesNotShown().
    QByteArray transcript_;
    // How much may show: the limits, and what the reader brought in beyond them.
    qsizetype maxLines_ = 0;
    qsizetype maxBytes_ = 0;
};

} // namespace ui
