#include <gtest/gtest.h>

#include <QApplication>
#include <QBitmap>
#include <QTemporaryDir>
#include <QPointer>
#include <QTimer>

#include "SplashScreen.h"
#include "VelmFramework.h"
#include "VelmLocalServer.h"
#include "VelmPictures.h"
#include "VelmService.h"

namespace SplashScreenTestLocal {

SplashScreen* shownSplash()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* splash = qobject_cast<SplashScreen*>(widget); splash && splash->isVisible())
            return splash;
    return nullptr;
}

}  // namespace SplashScreenTestLocal

TEST(SplashScreen, ShowsThePictureOnTopWithItsShapeAndClosesAfterItsTime)
{
    QImage picture(60, 40, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 30; ++x)
            picture.setPixel(x, y, qRgba(200, 0, 0, 255));
    QPointer<SplashScreen> splash = new SplashScreen(QPixmap::fromImage(picture));
    splash->setAttribute(Qt::WA_DeleteOnClose);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::SplashScreen));
    EXPECT_EQ(splash->mask().boundingRect(), QRect(0, 0, 30, 40));
    ASSERT_NE(splash->closeTimer(), nullptr);
    EXPECT_TRUE(splash->closeTimer()->isSingleShot());
    EXPECT_EQ(splash->closeTimer()->interval(), 4000);
    EXPECT_TRUE(splash->closeTimer()->isActive());
    splash->closeTimer()->start(10);
    EXPECT_TRUE(velmWaitFor([&splash] { return splash.isNull(); }, 3000));
}

TEST(SplashScreen, SplashPanelTakesResourcesFirstAndStartsTheAutomaticCheck)
{
    using SplashScreenTestLocal::shownSplash;
    VelmFramework::instance();
    VelmFramework* framework = VelmFramework::object();
    QTemporaryDir content;
    ASSERT_TRUE(velmWritePicture(content.path() + QStringLiteral("/Resources/splash.png"), 50, 20, Qt::red));
    ASSERT_TRUE(velmWritePicture(content.path() + QStringLiteral("/Resources/pics_oem/splash.png"), 70, 30, Qt::blue));
    const QString savedContent = framework->contentPath;
    framework->contentPath = content.path();
    VelmLocalServer server;
    const QUrl savedEndpoint = VelmService::endpoint();
    VelmService::setEndpoint(server.url(QStringLiteral("/s.asmx")));
    framework->setPrefsValue(QStringLiteral("checkUpdate"), QStringLiteral("x"), false);

    framework->splashPanel();
    SplashScreen* splash = shownSplash();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->pixmap().size(), QSize(50, 20));
    EXPECT_TRUE(velmWaitFor([&server] { return server.requests.size() == 1; }, 5000));
    QPointer<SplashScreen> watched = splash;
    splash->finishSplash();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());

    // Without the automatic check only the splash shows; the maker's picture serves next.
    QFile::remove(content.path() + QStringLiteral("/Resources/splash.png"));
    framework->setPrefsValue(QStringLiteral("checkUpdate"), QStringLiteral("0"), false);
    framework->splashPanel();
    splash = shownSplash();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->pixmap().size(), QSize(70, 30));
    splash->finishSplash();
    velmWaitFor([] { return false; }, 200);
    EXPECT_EQ(server.requests.size(), 1);

    framework->setPrefsValue(QStringLiteral("checkUpdate"), QString(), false);
    framework->contentPath = savedContent;
    VelmService::setEndpoint(savedEndpoint);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
