#pragma once

#include <QCheckBox>
#include <QPlainTextEdit>

namespace ui {

// A multi-line box that shows the lines of a shared file, one a row. The box knows nothing of line
// ends or bytes: it gives back lines, and lines nobody edited come back exactly as they were given,
// even those holding characters the box itself would break a row at.
class MultiLineBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MultiLineBox(QWidget* parent = nullptr);

    QStringList lines() const;
    // Shows `lines`; does nothing when the box holds them already, so the cursor and the scroll
    // position stay where the user left them.
    void setLines(const QStringList& lines);

private:
    QStringList shownLines_{QString()};
    QString shownText_;  // the box's text right after showing them
};

// A check box whose caption wraps onto further lines when the box is narrow.
class WrappingCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit WrappingCheckBox(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QRect textRect(int width) const;
};

} // namespace ui
