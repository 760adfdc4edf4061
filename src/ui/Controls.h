#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>

#include <type_traits>

class QAbstractButton;

namespace ui {

// A label or picture that opens something, as a button does (when enabled): a click, or Return or
// Space while it has the keyboard focus, which it takes by Tab and shows with a focus frame.
class Clickable : public QLabel {
    Q_OBJECT
public:
    explicit Clickable(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// A caption that opens another screen.
class ClickableLabel : public Clickable {
    Q_OBJECT
public:
    explicit ClickableLabel(const QString& text, QWidget* parent = nullptr);
};

// A picture that opens another screen. It has no caption, so it gets an accessible name.
class ClickablePicture : public Clickable {
    Q_OBJECT
public:
    ClickablePicture(const QPixmap& picture, const QString& accessibleName, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    QPixmap picture_;
};

// A password box that shows `mask` (an at sign unless told) for every character typed.
class MaskedLineEdit : public QLineEdit {
public:
    explicit MaskedLineEdit(QWidget* parent = nullptr, QChar mask = QLatin1Char('@'));
};

// An item of a sorted list that orders by its text ignoring letter case (QListWidget alone sorts
// case-sensitively).
class CaselessItem : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    bool operator<(const QListWidgetItem& other) const override;
};

// Every label shows its text as plain text: a label may come to show a room name or another text
// from the store, which must never turn into markup, a link or a picture.
void showPlainText(QLabel* label);

// A tooltip that shows `text` as it is, even when it looks like markup.
QString plainToolTip(const QString& text);

// Shows `text` in `label` wrapped to the label's box as it is now; what does not fit ends the last
// line that fits with an ellipsis. The tooltip holds the whole text.
void showFitted(QLabel* label, const QString& text);

// A label named `name`, showing `caption` as plain text.
QLabel* label(QWidget* parent, const QString& name, const QString& caption);

// Gives a control its name on the screen and puts it at its place.
template <typename Control> Control* placed(Control* made, const QString& name, const QRect& geometry)
{
    made->setObjectName(name);
    made->setGeometry(geometry);
    if constexpr (std::is_base_of_v<QLabel, Control>)
        showPlainText(made);
    return made;
}

// A font of the first of `families` that is installed, at a size in points.
QFont font(const QStringList& families, qreal points, bool bold);
// The small dialog font the fixed-layout screens are drawn for.
QFont dialogFont(qreal points, bool bold);

// A decoration picture: no behaviour, hidden from keyboard and accessibility tools.
QLabel* decoration(QWidget* parent, const QString& name, const QPixmap& picture, const QRect& geometry);

} // namespace ui

namespace ui {

// Escape anywhere in `window` presses `button` (a screen's Cancel or exit button), as in a dialog.
void pressOnEscape(QWidget* window, QAbstractButton* button);

// Shows a screen: centred on its first showing, then where the user left it, and brought to the front.
void present(QWidget* screen);

// Hides a screen that was opened over `below` and gives `below` the keyboard back, as a window
// manager does not always do when the window above it goes away.
void handBack(QWidget* screen, QWidget* below);

} // namespace ui
