// Small pictures written into scratch folders for the framework's and the program's window tests.
#pragma once
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>

// Writes a PNG of one colour, making its folder; a null colour makes a transparent picture.
inline bool velmWritePicture(const QString& path, int width, int height, const QColor& colour)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour.isValid() ? colour : QColor(Qt::transparent));
    return image.save(path, "PNG");
}

// True when the picture has at least two different colours.
inline bool velmHasContent(const QImage& image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}
