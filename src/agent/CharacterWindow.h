#pragma once

#include "agent/AnimationPlayer.h"
#include "agent/CharacterFile.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace agent {

// Where the character's window stands beside a window with the frame `window`: from its right edge
// on, its foot level with the window's lower edge (or its top with the top of a lower window).
QPoint placeBeside(const QRect& window, const QSize& character);

// The character on the desktop: a small frameless window that stays on top, with the figure, its
// name and a speech balloon above it. It never takes the keyboard focus from the chat.
class CharacterWindow : public QWidget {
    Q_OBJECT
public:
    CharacterWindow(const QString& name, const CharacterLook& look);
    ~CharacterWindow() override;

    QString name() const { return name_; }
    // The words in the balloon; empty when it is closed.
    QString balloonText() const { return balloonText_; }
    bool talking() const { return talking_; }
    // What the window shows, transparent where nothing is drawn.
    const QImage& picture() const { return picture_; }

    // Where the desktop does not blend see-through windows (an X desktop without a compositor), a
    // half-transparent edge pixel shows over black; the window then draws its edges opaque instead.
    void setDesktopBlends(bool blends);

    // From now on the window belongs to `window` and stands beside it: for the desktop, a popup of
    // that window, the one kind of window Wayland lets an application place (relative to its own).
    void standBeside(QWidget* window);

    // The player of a character from a binary character file; nullptr for a drawn one.
    AnimationPlayer* player() const { return player_.get(); }
    // Shows the window: the showing animation, then the greeting.
    void appear();
    // Plays the hiding animation, then deletes the window (a drawn one at once).
    void leave();
    // Plays the moving animation towards `to` (a screen point) while the window glides there.
    void startMoving(const QPoint& to);

    // Opens the balloon with `text` and moves the mouth until stopTalking().
    void startTalking(const QString& text);
    void stopTalking();
    void closeBalloon();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void paintAll(QPainter& painter);
    // Repaints after the outline changed (balloon opened or closed, a talking frame).
    void refresh();
    // Draws the picture anew and fits the window's outline to it.
    void updateShape();
    void paintBalloon(QPainter& painter);
    void paintFigure(QPainter& painter, const QRectF& area);
    void paintPicture(QPainter& painter, const QRectF& area);
    void paintName(QPainter& painter);
    void scheduleBlink();
    // Brings the player up to now, runs `request` on it and waits for its next change.
    void drive(const std::function<void(AnimationPlayer&)>& request);
    void scheduleFrame();
    void refreshSoon();
    const QImage& composedFrame();

    QString name_;
    CharacterLook look_;
    QString balloonText_;
    bool talking_ = false;
    bool blinking_ = false;
    int frame_ = 0;
    QTimer talkTimer_;
    QTimer blinkTimer_;
    QPoint dragOffset_;
    bool desktopBlends_;
    QImage picture_;
    QRectF figureArea_;  // where the figure stands
    QPointF balloonTail_; // the balloon's tip points at the figure's head
    std::unique_ptr<AnimationPlayer> player_;
    QTimer frameTimer_;
    QElapsedTimer frameClock_;
    bool refreshWaiting_ = false;
    QHash<QPair<const void*, int>, QImage> composed_;  // frames drawn, by frame and mouth
};

} // namespace agent
