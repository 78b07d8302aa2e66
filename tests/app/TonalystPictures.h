// Small pictures written into scratch folders for the progress and main window tests.
#pragma once
#include <QColor>
#include <QImage>
#include <QString>

// Writes a PNG of one colour; a null colour makes a transparent picture.
inline bool tonalystWritePicture(const QString& path, int width, int height, const QColor& colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour.isValid() ? colour : QColor(Qt::transparent));
    return image.save(path, "PNG");
}
