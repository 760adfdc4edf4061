/*
 * Implements the small widgets and helpers shared by the fixed-layout screens. Clickable makes a
 * QLabel act like a button, activated by a left-button release inside it or by Return, Enter or
 * Space while it has focus. ClickableLabel adds a caption, and ClickablePicture adds a picture
 * that fades while disabled. MaskedLineEdit installs a proxy style it owns to choose the mask
 * character. The free functions keep label and tooltip text plain, fit text into a label, build
 * fonts and decorations, and show, raise and hide screens.
 */
#include "ui/Controls.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QTextLayout>

#include <algorithm>

namespace ui {

namespace {

// Answers the two password hints itself and leaves every other hint to the base style; a delay of
// 0 masks each typed character at once instead of showing it in clear for a moment.
class MaskStyle : public QProxyStyle {
public:
    explicit MaskStyle(QChar mask) : mask_(mask) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return mask_.unicode();
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    QChar mask_;
};

bool isLeftClickInside(const QWidget* widget, const QMouseEvent* event)
{
    // Checking the release position lets a user cancel by dragging off the widget before letting
    // go, as with a button.
    return event->button() == Qt::LeftButton && widget->rect().contains(event->position().toPoint());
}

} // namespace

Clickable::Clickable(QWidget* parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void Clickable::mouseReleaseEvent(QMouseEvent* event)
{
    if (isEnabled() && isLeftClickInside(this, event))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void Clickable::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (isEnabled() && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

void Clickable::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    // The frame is drawn after the label's own contents, so it lies over them, inset 1 pixel from
    // the edges.
    focus.rect = rect().adjusted(1, 1, -1, -1);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
}

ClickableLabel::ClickableLabel(const QString& text, QWidget* parent) : Clickable(parent)
{
    setText(text);
    showPlainText(this);
}

ClickablePicture::ClickablePicture(const QPixmap& picture, const QString& accessibleName, QWidget* parent)
    : Clickable(parent), picture_(picture)
{
    setPixmap(picture_);
    setAccessibleName(accessibleName);
    setToolTip(accessibleName);
    setAlignment(Qt::AlignCenter);
}

void ClickablePicture::changeEvent(QEvent* event)
{
    // A disabled picture is drawn faded, as a disabled button would be.
    if (event->type() == QEvent::EnabledChange) {
        // picture_ itself never changes, so enabling again restores the original; the faded copy
        // is cleared and then drawn over at 35% opacity.
        QPixmap shown = picture_;
        if (!isEnabled()) {
            shown.fill(Qt::transparent);
            QPainter painter(&shown);
            painter.setOpacity(0.35);
            painter.drawPixmap(0, 0, picture_);
        }
        setPixmap(shown);
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    QLabel::changeEvent(event);
}

MaskedLineEdit::MaskedLineEdit(QWidget* parent, QChar mask) : QLineEdit(parent)
{
    auto* style = new MaskStyle(mask);
    style->setParent(this);
    setStyle(style);
    setEchoMode(QLineEdit::Password);
}

bool CaselessItem::operator<(const QListWidgetItem& other) const
{
    return text().compare(other.text(), Qt::CaseInsensitive) < 0;
}

void showPlainText(QLabel* label)
{
    label->setTextFormat(Qt::PlainText);
}

QString plainToolTip(const QString& text)
{
    // The <qt> wrapper makes Qt take the tooltip as rich text every time, and escaping turns <, >
    // and & into entities, so "<b>x</b>" appears with its tags.
    return QStringLiteral("<qt>%1</qt>").arg(text.toHtmlEscaped());
}

void showFitted(QLabel* label, const QString& text)
{
    // The lines are broken here, not by the label: a word wider than the box is broken too.
    const QRect box = label->contentsRect();
    const QFontMetrics metrics(label->font());
    // A 40-pixel box with 16-pixel line spacing holds 2 lines; a box lower than one line still
    // gets 1.
    const int maxLines = std::max(1, box.height() / metrics.lineSpacing());
    QTextLayout layout(text, label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        // On the last allowed line, when text remains past it, everything from that line's start
        // is elided to the box width instead, so the shown text ends with an ellipsis.
        if (lines.size() == maxLines - 1 && line.textStart() + line.textLength() < text.size()) {
            lines << metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, box.width());
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // Word wrap is off so that the label does not break the prepared lines again.
    label->setWordWrap(false);
    label->setText(lines.join('\n'));
    label->setToolTip(plainToolTip(text));
}

QLabel* label(QWidget* parent, const QString& name, const QString& caption)
{
    auto* made = new QLabel(caption, parent);
    made->setObjectName(name);
    showPlainText(made);
    return made;
}

QFont font(const QStringList& families, qreal points, bool bold)
{
    QFont made;
    made.setFamilies(families);
    made.setPointSizeF(points);
    made.setBold(bold);
    return made;
}

QFont dialogFont(qreal points, bool bold)
{
    return font({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans")}, points, bold);
}

QLabel* decoration(QWidget* parent, const QString& name, const QPixmap& picture, const QRect& geometry)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setPixmap(picture);
    label->setScaledContents(true);
    label->setGeometry(geometry);
    // Clicks pass through to what lies beneath, and lower() puts the picture below its sibling
    // controls.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setFocusPolicy(Qt::NoFocus);
    label->setAccessibleName(QString());
    label->lower();
    return label;
}

} // namespace ui

namespace ui {

void pressOnEscape(QWidget* window, QAbstractButton* button)
{
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape->setContext(Qt::WindowShortcut);
    // Escape does nothing while the button is hidden or disabled.
    QObject::connect(escape, &QShortcut::activated, button, [button] {
        if (button->isVisible() && button->isEnabled())
            button->click();
    });
}

void present(QWidget* screen)
{
    // This attribute stays unset until the widget is first shown or hidden explicitly, so only the
    // first showing is centred on its screen's available area.
    const bool first = !screen->testAttribute(Qt::WA_WState_ExplicitShowHide);
    screen->show();
    if (first && screen->screen())
        screen->move(screen->screen()->availableGeometry().center() - screen->rect().center());
    // Platforms without window stacking (the offscreen one of the tests) only complain about it.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        screen->raise();
        screen->activateWindow();
    }
}

void handBack(QWidget* screen, QWidget* below)
{
    screen->hide();
    if (below->isVisible() && QGuiApplication::platformName() != QLatin1String("offscreen"))
        below->activateWindow();
}

} // namespace ui
