/*
 * Shows one character in a frameless, always-on-top window that takes no focus, with its speech
 * balloon and name pill. A character with animation data is played by an AnimationPlayer whose
 * clock the window drives through drive(), frameTimer_ and frameClock_; a drawn figure or picture
 * moves by talkTimer_ and blinkTimer_ instead. Each refresh paints the whole window into picture_
 * in updateShape and masks the window to the painted pixels; paintEvent only copies picture_.
 * leave() ends with the window deleting itself.
 */
#include "agent/CharacterWindow.h"

#include "platform/Compositor.h"
#include "ui/Controls.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QScreen>
#include <QWindow>

#include <cmath>

namespace agent {

namespace {

// The size of the window for a drawn figure or picture; an animated character may make it wider
// and taller.
constexpr int windowWidth = 330;
constexpr int windowHeight = 270;
// The figure stands below the balloon, whose bottom edge is balloonBottom; the tail point reaches
// down into the figure.
constexpr QRectF drawnFigureArea(12, 116, 132, 130);
constexpr QPointF drawnBalloonTail(112, 128);
constexpr qreal balloonBottom = 106;
constexpr qreal balloonMargin = 12;
constexpr int balloonMaxLines = 5;
constexpr int namePillHeight = 28;
// A character from a file leaves the screen after its hiding animation, or after this long.
constexpr int leaveAtMostMs = 5000;
// When the cache of composed frames reaches this count it is emptied whole.
constexpr int composedFramesKept = 64;

QColor ink() { return QColor(0x26, 0x2b, 0x33); }

// The mouth shape for a letter of the words spoken.
character::Mouth mouthFor(QChar letter)
{
    using character::Mouth;
    // A letter gives a rough mouth shape; spaces and punctuation close the mouth. "Hi!" gives
    // WideOpen4, WideOpen3, Closed.
    switch (letter.toLower().unicode()) {
    case 'a': return Mouth::WideOpen1;
    case 'e': return Mouth::WideOpen2;
    case 'i': case 'y': return Mouth::WideOpen3;
    case 'h': return Mouth::WideOpen4;
    case 'o': case 'u': case 'w': case 'q': return Mouth::Narrow;
    case 'm': case 'b': case 'p': return Mouth::Closed;
    default: return letter.isLetter() ? Mouth::Medium : Mouth::Closed;
    }
}

} // namespace

CharacterWindow::CharacterWindow(const QString& name, const CharacterLook& look)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool | Qt::WindowDoesNotAcceptFocus),
      name_(name), look_(look), desktopBlends_(platform::desktopBlendsWindows())
{
    setObjectName("AgentCharacter");
    setWindowTitle(name);
    setAccessibleName(name);
    setAccessibleDescription(look.fullName);
    // A tooltip that looks like markup is shown as markup: the name from the file is shown as text.
    setToolTip(ui::plainToolTip(look.fullName.isEmpty() ? name : look.fullName));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    figureArea_ = drawnFigureArea;
    balloonTail_ = drawnBalloonTail;
    if (look.animated) {
        const QSizeF figure(look.animated->width, look.animated->height);
        // The figure keeps its natural size, 10 px below the balloon. The tail points at its top
        // middle, down a quarter of its height but at most 12 px: a height of 128 gives 12, a
        // height of 40 gives 10.
        figureArea_ = QRectF(QPointF(12, balloonBottom + 10), figure);
        balloonTail_ = QPointF(figureArea_.center().x(), figureArea_.top() + std::min(12.0, figure.height() / 4));
        player_ = std::make_unique<AnimationPlayer>(look.animated);
        // Several changes in one request lead to one redraw.
        player_->onChange = [this] { refreshSoon(); };
        frameTimer_.setSingleShot(true);
        // The frame timer fires when the player's next change is due; a drive with an empty
        // request only moves the clock on.
        connect(&frameTimer_, &QTimer::timeout, this, [this] { drive([](AnimationPlayer&) {}); });
        frameClock_.start();
    }
    if (player_)
        setFixedSize(std::max(windowWidth, int(figureArea_.right()) + 12), int(figureArea_.bottom()) + namePillHeight);
    else
        setFixedSize(windowWidth, windowHeight);

    // Before its first move the character stands in the lower right corner of the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect free = screen->availableGeometry();
        // 24 px in from the right and bottom of the screen's free area.
        move(free.right() - width() - 24, free.bottom() - height() - 24);
    }

    talkTimer_.setInterval(110);
    connect(&talkTimer_, &QTimer::timeout, this, [this] {
        // For an animated character each tick shows the mouth for the next letter of the balloon
        // text, wrapping round: for "Hi" the first tick (frame_ 2) gives 'H', the next 'i'. For a
        // drawn figure frame_ drives the bob, wing and mouth phases in paintFigure.
        ++frame_;
        if (player_) {
            const QString letters = balloonText_.isEmpty() ? QStringLiteral(" ") : balloonText_;
            const character::Mouth mouth = mouthFor(letters[frame_ % letters.size()]);
            drive([mouth](AnimationPlayer& player) { player.setMouth(mouth); });
            return;
        }
        refresh();
    });
    blinkTimer_.setSingleShot(true);
    connect(&blinkTimer_, &QTimer::timeout, this, [this] {
        // A blink shuts the eyes for 140 ms, then they stay open until the next scheduled blink.
        blinking_ = !blinking_;
        refresh();
        if (blinking_)
            blinkTimer_.start(140);
        else
            scheduleBlink();
    });
    if (!player_)  // a character from a file blinks in its own animations
        scheduleBlink();
    updateShape();
}

CharacterWindow::~CharacterWindow() = default;

void CharacterWindow::appear()
{
    show();
    // Only a character not yet visible shows and greets, so a second appear() does not play the
    // greeting again.
    if (player_ && !player_->visible()) {
        drive([](AnimationPlayer& player) {
            player.show();
            player.play(QStringLiteral("Greet"));
        });
    }
}

void CharacterWindow::leave()
{
    talkTimer_.stop();
    blinkTimer_.stop();
    // Without a player, or already hidden, the window goes at once. Otherwise it goes when the
    // hiding animation has made the character invisible, and the single shot deletes it after
    // leaveAtMostMs in any case.
    if (!player_ || !player_->visible()) {
        deleteLater();
        return;
    }
    player_->onChange = [this] {
        refreshSoon();
        if (!player_->visible())
            deleteLater();
    };
    drive([](AnimationPlayer& player) {
        player.stopSpeaking();
        player.hide();
    });
    QTimer::singleShot(leaveAtMostMs, this, &QObject::deleteLater);
}

void CharacterWindow::startMoving(const QPoint& to)
{
    if (!player_)
        return;
    const QPoint by = to - pos();
    QString state;
    // The larger part of the move chooses the direction, ties going sideways: from (100, 100) to
    // (40, 130) the move is (-60, 30), so MovingLeft.
    if (std::abs(by.x()) >= std::abs(by.y()))
        state = by.x() < 0 ? QStringLiteral("MovingLeft") : QStringLiteral("MovingRight");
    else
        state = by.y() < 0 ? QStringLiteral("MovingUp") : QStringLiteral("MovingDown");
    drive([state](AnimationPlayer& player) { player.play(state); });
}

void CharacterWindow::startTalking(const QString& text)
{
    balloonText_ = text;
    talking_ = true;
    frame_ = 1;  // starts with the mouth open
    talkTimer_.start();
    // The spoken text becomes the accessible description until closeBalloon puts back the full
    // name.
    setAccessibleDescription(text);
    if (player_)
        drive([](AnimationPlayer& player) { player.startSpeaking(); });
    refresh();
}

void CharacterWindow::stopTalking()
{
    talking_ = false;
    // The balloon stays on screen; only closeBalloon removes it.
    talkTimer_.stop();
    if (player_)
        drive([](AnimationPlayer& player) { player.stopSpeaking(); });
    refresh();
}

void CharacterWindow::drive(const std::function<void(AnimationPlayer&)>& request)
{
    // The player first catches up on the real time since the last drive, at most a minute, so the
    // request lands on the present frame; then the timer is set from the player's new state.
    player_->advance(int(std::min<qint64>(frameClock_.restart(), 60000)));
    request(*player_);
    scheduleFrame();
}

void CharacterWindow::scheduleFrame()
{
    // -1 means the player waits for a request; the next drive sets the timer again.
    const int wait = player_->msUntilChange();
    if (wait < 0)
        frameTimer_.stop();
    else
        frameTimer_.start(wait);
}

// A request may change the picture several times at once; it is drawn once, after.
void CharacterWindow::refreshSoon()
{
    // Further changes before the queued redraw runs add nothing.
    if (refreshWaiting_)
        return;
    refreshWaiting_ = true;
    QTimer::singleShot(0, this, [this] {
        refreshWaiting_ = false;
        refresh();
    });
}

const QImage& CharacterWindow::composedFrame()
{
    // Nothing is drawn before the first frame or while the character is hidden.
    static const QImage none;
    const character::Frame* frame = player_->frame();
    if (!frame || !player_->visible())
        return none;
    const std::optional<character::Mouth> mouth = player_->mouth();
    // One frame may be composed with several mouths, so the key is the frame's address in the
    // shared character data together with the mouth, -1 for none.
    const QPair<const void*, int> key(frame, mouth ? int(*mouth) : -1);
    auto found = composed_.find(key);
    if (found == composed_.end()) {
        if (composed_.size() >= composedFramesKept)
            composed_.clear();
        found = composed_.insert(key, player_->data().compose(*frame, mouth));
    }
    return *found;
}

void CharacterWindow::closeBalloon()
{
    balloonText_.clear();
    setAccessibleDescription(look_.fullName);
    refresh();
}

void CharacterWindow::refresh()
{
    updateShape();
    update();
}

void CharacterWindow::setDesktopBlends(bool blends)
{
    desktopBlends_ = blends;
    refresh();
}

// Only what is drawn belongs to the window: a click beside the figure reaches the window below, and
// a desktop that cannot show see-through windows shows no dark box around the character.
void CharacterWindow::updateShape()
{
    // The whole window is painted off screen on each refresh; picture_ is both what paintEvent
    // shows and what the mask is made from.
    QImage drawn(size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        painter.setFont(font());
        paintAll(painter);
    }
    // The image is first made non-premultiplied so each soft pixel keeps its true colour when its
    // alpha is raised to full.
    if (!desktopBlends_) {
        // Every soft edge pixel takes its own colour at full strength: a one-colour edge, no fringe.
        drawn.convertTo(QImage::Format_ARGB32);
        for (int y = 0; y < drawn.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(drawn.scanLine(y));
            for (int x = 0; x < drawn.width(); ++x) {
                if (qAlpha(line[x]) > 0)
                    line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), 255);
            }
        }
        drawn.convertTo(QImage::Format_ARGB32_Premultiplied);
    }
    picture_ = drawn;
    // Every pixel with any colour counts, the soft edges too.
    QImage outline = drawn.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < outline.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(outline.scanLine(y));
        for (int x = 0; x < outline.width(); ++x) {
            if (qAlpha(line[x]) > 0)
                line[x] = qRgba(0, 0, 0, 255);
        }
    }
    setMask(QBitmap::fromImage(outline.createAlphaMask(Qt::ThresholdAlphaDither)));
}

void CharacterWindow::scheduleBlink()
{
    // The next blink comes 2.2 to 5 seconds from now.
    blinkTimer_.start(2200 + int(QRandomGenerator::global()->bounded(2800)));
}

void CharacterWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Source mode puts picture_ with its transparency in place instead of blending it over what
    // the window held.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, picture_);
}

void CharacterWindow::paintAll(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // The balloon is painted first, so the figure covers the end of its tail; the name pill comes
    // last, on top.
    if (!balloonText_.isEmpty())
        paintBalloon(painter);
    if (player_)
        painter.drawImage(figureArea_.topLeft(), composedFrame());
    else if (look_.picture.isNull())
        paintFigure(painter, figureArea_);
    else
        paintPicture(painter, figureArea_);
    paintName(painter);
}

void CharacterWindow::paintBalloon(QPainter& painter)
{
    // A character from a file brings its balloon's font, colours and number of lines.
    const character::BalloonInfo* style = player_ && player_->data().balloon ? &*player_->data().balloon : nullptr;
    QFont font = painter.font();
    font.setPointSizeF(10.5);
    int maxLines = balloonMaxLines;
    if (style) {
        if (!style->fontName.isEmpty())
            font.setFamily(style->fontName);
        // The sign of the font height is dropped and it is kept to 8–32 px: -13 gives 13 px.
        // Weight is kept to 100–900, lines to 1–8.
        if (style->fontHeight != 0)
            font.setPixelSize(std::clamp(std::abs(style->fontHeight), 8, 32));
        font.setWeight(QFont::Weight(std::clamp(style->fontWeight, 100, 900)));
        font.setItalic(style->italic);
        maxLines = std::clamp(int(style->lines), 1, 8);
    }
    painter.setFont(font);
    const QFontMetricsF metrics(font);

    // Wrap the words into at most a few lines; a longer line ends in an ellipsis.
    const qreal maxTextWidth = width() - 2 * balloonMargin - 12;
    QStringList lines;
    QString current;
    const QStringList words = balloonText_.simplified().split(' ', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < words.size(); ++i) {
        QString word = words[i];
        // A word wider than a line goes on lines of its own: the line being filled is closed, and
        // the longest prefix that fits (at least one letter) takes a line, until the rest fits.
        while (metrics.horizontalAdvance(word) > maxTextWidth) {  // a very long word is broken
            int fit = 1;
            while (fit < word.size() && metrics.horizontalAdvance(word.left(fit + 1)) <= maxTextWidth)
                ++fit;
            if (!current.isEmpty())
                lines << current;
            lines << word.left(fit);
            current.clear();
            word = word.mid(fit);
        }
        // Lines fill greedily: a word joins the current line if the line still fits, otherwise it
        // starts the next line.
        const QString candidate = current.isEmpty() ? word : current + ' ' + word;
        if (metrics.horizontalAdvance(candidate) <= maxTextWidth) {
            current = candidate;
        } else {
            lines << current;
            current = word;
        }
    }
    if (!current.isEmpty())
        lines << current;
    // Cut to maxLines, the last line gets an ellipsis and is elided to the width; the check makes
    // it end with one either way.
    if (lines.size() > maxLines) {
        lines = lines.mid(0, maxLines);
        lines.last() = metrics.elidedText(lines.last() + QStringLiteral(" …"), Qt::ElideRight, maxTextWidth);
        if (!lines.last().endsWith(QChar(0x2026)))
            lines.last() += QChar(0x2026);
    }

    qreal textWidth = 0;
    for (const QString& line : lines)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
    const qreal lineHeight = metrics.lineSpacing();
    const qreal boxWidth = std::max(textWidth + 24, 120.0);
    const qreal boxHeight = lines.size() * lineHeight + 18;
    // The box is at least 120 wide and starts 46 px left of the tail, held inside the margins: a
    // tail at x 78 puts it at 32.
    const qreal left = std::clamp(balloonTail_.x() - 46, balloonMargin, width() - balloonMargin - boxWidth);
    const QRectF box(left, balloonBottom - boxHeight, boxWidth, boxHeight);

    QPainterPath shape;
    shape.addRoundedRect(box, 14, 14);
    QPainterPath tail;
    // The tail is a curved wedge from the box's bottom down to just above the tail point, joined
    // to the box so the outline is drawn once without a seam.
    tail.moveTo(balloonTail_.x() - 20, box.bottom() - 6);
    tail.quadTo(balloonTail_.x() - 6, box.bottom() + 8, balloonTail_.x() - 10, balloonTail_.y() - 6);
    tail.quadTo(balloonTail_.x() + 4, box.bottom() + 6, balloonTail_.x() + 4, box.bottom() - 6);
    tail.closeSubpath();
    shape = shape.united(tail);

    painter.setPen(Qt::NoPen);
    // A soft shadow, offset down and right, goes under the balloon.
    painter.setBrush(QColor(0, 0, 0, 45));
    painter.drawPath(shape.translated(2.5, 3.5));
    painter.setBrush(look_.balloon);
    painter.setPen(QPen(style ? style->border : ink(), 1.6));
    painter.drawPath(shape);

    painter.setPen(style ? style->foreground : ink());
    // The first baseline sits 9 px below the box top plus the font's ascent.
    qreal baseline = box.top() + 9 + metrics.ascent();
    for (const QString& line : lines) {
        painter.drawText(QPointF(box.left() + 12, baseline), line);
        baseline += lineHeight;
    }
}

void CharacterWindow::paintFigure(QPainter& painter, const QRectF& area)
{
    // At rest every offset is 0 and the mouth is a smile, so only blinking changes the figure.
    const qreal phase = frame_ * 0.9;
    const qreal bob = talking_ ? std::sin(phase * 0.7) * 2.5 : 0;
    const qreal mouthOpen = talking_ ? 0.25 + 0.75 * std::abs(std::sin(phase)) : 0;
    const QPointF centre(area.center().x(), area.top() + area.height() * 0.52 + bob);
    const qreal rx = area.width() * 0.40;
    const qreal ry = area.height() * 0.40;

    // Shadow and feet.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 50));
    painter.drawEllipse(QPointF(centre.x(), area.bottom() - 6), rx * 0.85, 6);
    painter.setBrush(look_.accent.darker(115));
    painter.drawEllipse(QPointF(centre.x() - rx * 0.38, area.bottom() - 10), 13, 7);
    painter.drawEllipse(QPointF(centre.x() + rx * 0.38, area.bottom() - 10), 13, 7);

    // Wings, flapping a little while the character talks.
    const qreal flap = talking_ ? std::sin(phase * 1.3) * 10 : 0;
    painter.setBrush(look_.body.darker(125));
    for (const int side : {-1, 1}) {
        painter.save();
        painter.translate(centre.x() + side * rx * 0.92, centre.y() + ry * 0.1);
        painter.rotate(side * (25 + flap));
        painter.drawEllipse(QPointF(0, 0), rx * 0.28, ry * 0.55);
        painter.restore();
    }

    // Tuft on the head.
    painter.setBrush(look_.accent);
    painter.setPen(QPen(look_.accent.darker(130), 1.2));
    for (const int side : {-1, 0, 1}) {
        painter.save();
        painter.translate(centre.x() + side * 8, centre.y() - ry + 6);
        painter.rotate(side * 28);
        painter.drawEllipse(QPointF(0, -10), 5, 12);
        painter.restore();
    }

    // Body with a soft light from the upper left, and the belly.
    QRadialGradient light(centre.x() - rx * 0.35, centre.y() - ry * 0.45, rx * 1.6);
    light.setColorAt(0, look_.body.lighter(135));
    light.setColorAt(1, look_.body.darker(110));
    painter.setBrush(light);
    painter.setPen(QPen(look_.body.darker(150), 1.6));
    painter.drawEllipse(centre, rx, ry);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look_.belly);
    painter.drawEllipse(QPointF(centre.x(), centre.y() + ry * 0.38), rx * 0.62, ry * 0.5);

    // Eyes, which blink now and then.
    for (const int side : {-1, 1}) {
        const QPointF eye(centre.x() + side * rx * 0.36, centre.y() - ry * 0.22);
        if (blinking_) {
            painter.setPen(QPen(ink(), 2.4, Qt::SolidLine, Qt::RoundCap));
            painter.drawArc(QRectF(eye.x() - 9, eye.y() - 6, 18, 12), 200 * 16, 140 * 16);
            painter.setPen(Qt::NoPen);
            continue;
        }
        painter.setPen(QPen(ink(), 1.2));
        painter.setBrush(Qt::white);
        painter.drawEllipse(eye, 10, 12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink());
        painter.drawEllipse(eye + QPointF(side * 1.5, 2), 5.5, 6.5);
        painter.setBrush(Qt::white);
        painter.drawEllipse(eye + QPointF(side * 1.5 - 2, -1), 2, 2);
    }

    // Cheeks.
    painter.setBrush(QColor(255, 120, 130, 90));
    painter.drawEllipse(QPointF(centre.x() - rx * 0.62, centre.y() + ry * 0.05), 8, 5);
    painter.drawEllipse(QPointF(centre.x() + rx * 0.62, centre.y() + ry * 0.05), 8, 5);

    // Mouth: a smile at rest, opening and closing while the character talks.
    const QPointF mouth(centre.x(), centre.y() + ry * 0.12);
    if (mouthOpen > 0) {
        painter.setPen(QPen(ink(), 1.4));
        painter.setBrush(QColor(0x7a, 0x1f, 0x2b));
        painter.drawEllipse(mouth + QPointF(0, 3), 9, 2 + 8 * mouthOpen);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xf0, 0x7a, 0x8a));
        painter.drawEllipse(mouth + QPointF(0, 3 + 5 * mouthOpen), 5, 2 + 2 * mouthOpen);
    } else {
        painter.setPen(QPen(ink(), 2.2, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawArc(QRectF(mouth.x() - 9, mouth.y() - 6, 18, 12), 200 * 16, 140 * 16);
    }
}

void CharacterWindow::paintPicture(QPainter& painter, const QRectF& area)
{
    // The picture is scaled to fit the figure area keeping its shape, centred and standing on the
    // area's bottom, and bobs up to 3 px while talking.
    const qreal bob = talking_ ? std::sin(frame_ * 0.9) * 3 : 0;
    const QSizeF size = QSizeF(look_.picture.size()).scaled(area.size(), Qt::KeepAspectRatio);
    const QRectF target(area.center().x() - size.width() / 2, area.bottom() - size.height() + bob, size.width(), size.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, look_.picture);
}

void CharacterWindow::paintName(QPainter& painter)
{
    QFont font = painter.font();
    font.setPointSizeF(8.5);
    font.setBold(true);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    // The name is elided to the window width less 20, and the pill is centred under the figure but
    // kept at least 4 px from the left edge.
    const QString text = metrics.elidedText(name_, Qt::ElideRight, width() - 20);
    const qreal pillWidth = metrics.horizontalAdvance(text) + 16;
    const QRectF pill(std::max(4.0, figureArea_.center().x() - pillWidth / 2), height() - metrics.height() - 8, pillWidth,
                      metrics.height() + 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x26, 0x2b, 0x33, 190));
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, text);
}

// The character's top left goes on the window's right edge, its bottom level with the window's
// bottom but never above its top: a window from (0, 0) to (799, 599) and a character 300 high give
// (799, 300); a character over 600 high gives y 0.
QPoint placeBeside(const QRect& window, const QSize& character)
{
    // A popup's corner must lie within its window, else the desktop puts it where it likes.
    return {window.right(), std::max(window.top(), window.bottom() + 1 - character.height())};
}

void CharacterWindow::standBeside(QWidget* window)
{
    // winId() makes the window native, so windowHandle() exists for the transient parent.
    QWidget* top = window->window();
    top->winId();
    // The window turns into a popup only once. setWindowFlags hides a shown window, so one that
    // was shown is shown again.
    if (windowType() != Qt::ToolTip) {
        const bool shown = isVisible();
        // A popup may take no focus, keeps above its window and has no frame, as the character does.
        setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        winId();
        windowHandle()->setTransientParent(top->windowHandle());
        if (shown)
            show();
    }
    // A popup is placed relative to its window, in the window's own coordinates as the platform
    // knows them (on Wayland its origin, wherever the desktop put it).
    move(placeBeside(top->windowHandle()->frameGeometry(), size()));
}

// The user may drag the character elsewhere.
void CharacterWindow::mousePressEvent(QMouseEvent* event)
{
    // Only the left button drags.
    if (event->button() != Qt::LeftButton)
        return;
    // Where a window cannot place itself (Wayland), the desktop moves it for us.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    // The press's offset from the window's corner is kept so the window follows the pointer
    // without jumping.
    dragOffset_ = event->globalPosition().toPoint() - pos();
}

void CharacterWindow::mouseMoveEvent(QMouseEvent* event)
{
    // The window follows only while the left button is held.
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition().toPoint() - dragOffset_);
}

} // namespace agent
