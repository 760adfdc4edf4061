#include "room/Notices.h"

#include "app/Desktop.h"
#include "platform/Notifier.h"
#include "store/RoomFiles.h"
#include "store/Text.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QWidget>

namespace room {

namespace {

// A line from the share as one plain line of bounded length, that cannot reorder what follows it.
QString shown(const QString& line, int maxChars)
{
    QString text = line.left(maxChars + 1);
    if (text.size() > maxChars)
        text = text.left(maxChars - 1) + QChar(0x2026);
    return store::text::isolated(text);
}

QIcon countedIcon(int count)
{
    const QIcon plain = app::applicationIcon();
    if (count == 0)
        return plain;
    QPixmap picture = plain.pixmap(64, 64);
    if (picture.isNull()) {
        picture = QPixmap(64, 64);
        picture.fill(Qt::transparent);
    }
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF badge(24, 24, 40, 40);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 30, 30));
    painter.drawEllipse(badge);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(count > 99 ? 16 : 24);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, count > 99 ? QStringLiteral("99+") : QString::number(count));
    return QIcon(picture);
}

} // namespace

Notices::Notices(platform::Notifier& notifier, const QString& settingsPath, std::function<void()> bringToFront,
                 QObject* parent)
    : QObject(parent),
      notifier_(notifier),
      settings_(settingsPath),
      bringToFront_(std::move(bringToFront)),
      enabled_(settings_.enabled()),
      menu_(new QMenu),
      tray_(new QSystemTrayIcon(this))
{
    menu_->setObjectName(QStringLiteral("NoticesMenu"));
    show_ = menu_->addAction(QStringLiteral("&Show Parlo"));
    show_->setObjectName(QStringLiteral("ShowParlo"));
    menu_->addSeparator();
    enabledAction_ = menu_->addAction(QStringLiteral("&Notices of new lines"));
    enabledAction_->setObjectName(QStringLiteral("NoticesEnabled"));
    enabledAction_->setCheckable(true);
    enabledAction_->setChecked(enabled_);
    connect(show_, &QAction::triggered, this, [this] { bringToFront_(); });
    connect(enabledAction_, &QAction::toggled, this, &Notices::setEnabled);

    tray_->setContextMenu(menu_);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            bringToFront_();
    });
    connect(&notifier_, &platform::Notifier::clicked, this, [this] { bringToFront_(); });
    showCount();
}

Notices::~Notices()
{
    // The tray icon goes first: it refers to its menu, which has no parent.
    delete tray_;
    delete menu_;
}

void Notices::watch(QWidget* window)
{
    if (window_)
        window_->removeEventFilter(this);
    window_ = window;
    window_->installEventFilter(this);
}

bool Notices::windowActive() const
{
    return window_ && window_->isActiveWindow();
}

bool Notices::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::WindowActivate && unread_ != 0) {
        unread_ = 0;
        showCount();
    }
    return QObject::eventFilter(watched, event);
}

void Notices::arrived(const QString& room, const QStringList& lines, int members)
{
    if (windowActive())
        return;
    QStringList told;
    for (const QString& line : lines) {
        if (members <= fewMembers || !store::rooms::isJoinedOrLeftLine(line))
            told.append(line);
    }
    if (told.isEmpty())
        return;
    unread_ += int(told.size());
    showCount();
    if (!enabled_)
        return;

    QStringList body;
    if (told.size() > linesShown)
        body.append(QStringLiteral("(%1 lines before these)").arg(told.size() - linesShown));
    for (qsizetype i = std::max<qsizetype>(0, told.size() - linesShown); i < told.size(); ++i)
        body.append(shown(told.at(i), lineChars));
    notifier_.notify(shown(room, lineChars), body.join(QLatin1Char('\n')));
    if (window_)
        notifier_.alert(window_);
}

void Notices::setEnabled(bool enabled)
{
    enabled_ = enabled;
    enabledAction_->setChecked(enabled);
    settings_.setEnabled(enabled);
}

void Notices::showCount()
{
    tray_->setIcon(countedIcon(unread_));
    if (unread_ == 0)
        tray_->setToolTip(QStringLiteral("Parlo"));
    else if (unread_ == 1)
        tray_->setToolTip(QStringLiteral("Parlo: 1 unread line"));
    else
        tray_->setToolTip(QStringLiteral("Parlo: %1 unread lines").arg(unread_));
    if (!tray_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable())
        tray_->show();
}

} // namespace room
