#pragma once

#include <QCheckBox>
#include <QPlainTextEdit>

namespace ui {

// A multi-line box that shows a shared file's text. Files end their lines with CR LF, the box with
// "\n": this is the one place that converts, both ways, so a text loaded and not edited is given
// back exactly as it came.
class MultiLineBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MultiLineBox(QWidget* parent = nullptr);

    // The file's text, with CR LF line ends.
    QString fileText() const;
    // Shows a file's text; does nothing when the box holds that text already, so the cursor and
    // the scroll position stay where the user left them.
    void setFileText(const QString& text);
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
