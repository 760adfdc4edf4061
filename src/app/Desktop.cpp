#include "app/Desktop.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

namespace app {

QIcon applicationIcon()
{
    // The resource holds the theme's folders: 16x16/apps/parlo.png and so on.
    QIcon icon;
    for (const QString& size : QDir(QStringLiteral(":/icons")).entryList(QDir::Dirs))
        icon.addFile(QStringLiteral(":/icons/%1/apps/parlo.png").arg(size));
    return icon;
}

void presentToDesktop()
{
    QApplication::setWindowIcon(applicationIcon());
    QApplication::setApplicationVersion(QStringLiteral(PARLO_VERSION));
    // Ties the windows to parlo.desktop (its icon and name in task bars, on Wayland too).
    QGuiApplication::setDesktopFileName(QStringLiteral("parlo"));
}

void bringToFront(const QList<QWidget*>& windows)
{
    QWidget* front = nullptr;
    for (QWidget* window : windows) {
        if (!window || !window->isVisible())
            continue;
        if (window->isMinimized())
            window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window->raise();
        front = window;
    }
    if (QWidget* dialog = QApplication::activeModalWidget()) {
        dialog->raise();
        front = dialog;
    }
    if (front)
        front->activateWindow();
}

} // namespace app
