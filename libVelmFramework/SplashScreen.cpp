#include "SplashScreen.h"

#include <QBitmap>
#include <QTimer>

SplashScreen::SplashScreen(const QPixmap& picture) : QSplashScreen(picture, Qt::WindowStaysOnTopHint)
{
    // The window takes the shape of the picture's opaque pixels.
    setMask(picture.mask());
    closeTimer_ = new QTimer(this);
    closeTimer_->setSingleShot(true);
    connect(closeTimer_, &QTimer::timeout, this, &SplashScreen::finishSplash);
    closeTimer_->start(shownMs);
    show();
}

SplashScreen::~SplashScreen() = default;

void SplashScreen::finishSplash()
{
    close();
}
