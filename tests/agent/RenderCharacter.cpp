// Draws a character window, talking, into a PNG, to look at how it appears on a desktop.
#include "agent/CharacterFile.h"
#include "agent/CharacterWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <file.acs> <out.png> [words]\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    agent::CharacterLook look;
    QString error;
    if (!agent::CharacterFile::read(path, &look, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    agent::CharacterWindow window(QFileInfo(path).completeBaseName(), look);
    const QString words = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("Ann -- hello");
    if (!words.isEmpty())
        window.startTalking(words);
    // On a light desktop-like background, as a person would see it.
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xd5, 0xdd, 0xe6));
    QPainter painter(&image);
    window.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "could not write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
