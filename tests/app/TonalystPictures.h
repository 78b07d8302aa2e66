// Small pictures written into scratch folders for the progress and main window tests.
#pragma once
#include "../libVelmFramework/VelmPictures.h"

// Writes a PNG of one colour; a null colour makes a transparent picture.
inline bool tonalystWritePicture(const QString& path, int width, int height, const QColor& colour)
{
    return velmWritePicture(path, width, height, colour);
}
