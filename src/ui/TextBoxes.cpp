/*
 * MultiLineBox edits a list of lines without wrapping, and returns exactly the list last set for
 * as long as its text is unchanged. WrappingCheckBox word-wraps its label and reports height for
 * width, so layouts grow it downward. It paints its own indicator, text and focus frame with the
 * same text box that sizing uses.
 */
#include "ui/TextBoxes.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace ui {

MultiLineBox::MultiLineBox(QWidget* parent) : QPlainTextEdit(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(true);
}

QStringList MultiLineBox::lines() const
{
    // The raw text keeps every character as typed (toPlainText() would turn no-break spaces into
    // blanks); blocks are separated by the paragraph separator, a Shift+Return by the line separator.
    const QString text = document()->toRawText();
    // setLines stores the list and the raw text it produced. While the text is unchanged, the
    // stored list is returned, so an entry containing "\n" such as {"a\nb"} comes back as set
    // instead of as two lines.
    if (text == shownText_)
        return shownLines_;
    QString rows = text;
    // A Shift+Return break also counts as a new line: "a", line separator, "b" gives {"a", "b"}.
    rows.replace(QChar::LineSeparator, QChar::ParagraphSeparator);
    return rows.split(QChar::ParagraphSeparator);
}

void MultiLineBox::setLines(const QStringList& lines)
{
    // An unchanged list leaves the document alone, since setPlainText would replace it and move
    // the cursor to the start.
    if (lines == this->lines())
        return;
    setPlainText(lines.join(QLatin1Char('\n')));
    shownLines_ = lines;
    shownText_ = document()->toRawText();
}

WrappingCheckBox::WrappingCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QRect WrappingCheckBox::textRect(int width) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    // A height of 10000 keeps height from limiting the measurement, so only the contents width
    // decides where words wrap.
    option.rect = QRect(0, 0, width, 10000);
    const QRect contents = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    const QRect wrapped = fontMetrics().boundingRect(QRect(contents.left(), 0, contents.width(), 10000),
                                                     Qt::TextWordWrap | Qt::TextShowMnemonic, text());
    return {contents.left(), 0, contents.width(), wrapped.height()};
}

int WrappingCheckBox::heightForWidth(int width) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this);
    // The height is the taller of the indicator and the wrapped text, plus 2 px, which covers the
    // 1 px downward shift in paintEvent.
    return qMax(indicator, textRect(width).height()) + 2;
}

QSize WrappingCheckBox::sizeHint() const
{
    // The preferred width is at least 200 px, with the height matching that width.
    const int width = qMax(QCheckBox::minimumSizeHint().width(), 200);
    return {width, heightForWidth(width)};
}

QSize WrappingCheckBox::minimumSizeHint() const
{
    // The narrowest the box will go is 60 px, with the height of the text wrapped to that width.
    return {60, heightForWidth(60)};
}

void WrappingCheckBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    QStyleOptionButton indicator = option;
    indicator.rect = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    // The indicator is pinned near the top instead of centred, so it stays beside the first line
    // of a wrapped label.
    indicator.rect.moveTop(1);
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, indicator);
    const QRect text = textRect(width()).translated(0, 1);
    // A disabled box draws its text in the disabled text colour.
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(text, Qt::TextWordWrap | Qt::TextShowMnemonic | Qt::AlignLeft | Qt::AlignTop, option.text);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The focus frame wraps the text area, widened by 1 px on each side.
        focus.rect = text.adjusted(-1, 0, 1, 0);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

bool WrappingCheckBox::hitButton(const QPoint& pos) const
{
    // Presses anywhere in the widget, including on wrapped text lines, toggle the box.
    return rect().contains(pos);
}

} // namespace ui
