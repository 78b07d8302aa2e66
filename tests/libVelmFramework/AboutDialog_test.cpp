#include <gtest/gtest.h>

#include "VelmPictures.h"
#include "VelmProbeRun.h"

namespace AboutDialogTestLocal {

const QByteArray kKeys =
    "<vendor>Velmora</vendor><product>Tonalyst</product><version>2.0</version><build>77</build>"
    "<copyright>&lt;b&gt;(c) Velmora&lt;/b&gt;</copyright>";

VelmProbeResult showAbout(const VelmProbeInstall& install, const char* engineText)
{
    return install.run({QStringLiteral("about"), QString::fromLatin1(engineText)});
}

}  // namespace AboutDialogTestLocal

TEST(AboutDialog, ShowsNameVersionEngineAndCopyrightOverTheBackground)
{
    using namespace AboutDialogTestLocal;
    VelmProbeInstall install;
    install.write(QStringLiteral("app/Resources/style.xml"), VelmProbeInstall::style(kKeys + "<libversion>1.2</libversion>"));
    ASSERT_TRUE(velmWritePicture(install.app() + QStringLiteral("/Resources/about.png"), 40, 30, Qt::red));
    ASSERT_TRUE(velmWritePicture(install.app() + QStringLiteral("/Resources/pics_oem/about.png"), 50, 20, Qt::blue));
    ASSERT_TRUE(velmWritePicture(install.app() + QStringLiteral("/Resources/libVelmFramework/background.png"), 280, 200, Qt::gray));

    const VelmProbeResult run = showAbout(install, "");
    ASSERT_EQ(run.exitCode, 0) << run.debug.toStdString();
    EXPECT_EQ(run.value(QStringLiteral("about title")), QStringLiteral("About"));
    EXPECT_EQ(run.value(QStringLiteral("about name")), QStringLiteral("AboutDialog"));
    EXPECT_EQ(run.value(QStringLiteral("about size")), QStringLiteral("280x200"));
    EXPECT_EQ(run.value(QStringLiteral("about fixed")), QStringLiteral("280x200"));
    EXPECT_EQ(run.value(QStringLiteral("about close only")), QStringLiteral("yes"));
    EXPECT_EQ(run.text(QStringLiteral("label_2")), QStringLiteral("Velmora Tonalyst"));
    EXPECT_EQ(run.value(QStringLiteral("label_2 pixels")), QStringLiteral("16"));
    EXPECT_EQ(run.text(QStringLiteral("label_3")), QStringLiteral("Version: 2.0, build 77\nProfiler version: 1.2"));
    EXPECT_EQ(run.text(QStringLiteral("label_4")), QStringLiteral("<b>(c) Velmora</b>"));
    // The picture in Resources wins over the maker's own.
    EXPECT_EQ(run.value(QStringLiteral("logo")), QStringLiteral("40x30"));
    EXPECT_EQ(run.value(QStringLiteral("back")), QStringLiteral("280x200"));
    EXPECT_EQ(run.value(QStringLiteral("icon")), QStringLiteral("set"));
    EXPECT_EQ(run.value(QStringLiteral("engineVersion")), QStringLiteral("1.2"));

    // A version text from the caller replaces the style key's.
    EXPECT_EQ(showAbout(install, "3.4").text(QStringLiteral("label_3")), QStringLiteral("Version: 2.0, build 77\nProfiler version: 3.4"));
}

TEST(AboutDialog, NullEngineTextWithoutLibversionEndsTheVersionLinesAfterTheBuild)
{
    using namespace AboutDialogTestLocal;
    VelmProbeInstall install;
    install.write(QStringLiteral("app/Resources/style.xml"), VelmProbeInstall::style(kKeys));
    ASSERT_TRUE(velmWritePicture(install.app() + QStringLiteral("/Resources/pics_oem/about.png"), 50, 20, Qt::blue));
    const VelmProbeResult run = showAbout(install, "null");
    ASSERT_EQ(run.exitCode, 0) << run.debug.toStdString();
    EXPECT_EQ(run.text(QStringLiteral("label_3")), QStringLiteral("Version: 2.0, build 77\n"));
    EXPECT_EQ(run.value(QStringLiteral("engineVersion")), QString());
    EXPECT_EQ(run.value(QStringLiteral("logo")), QStringLiteral("50x20"));
    EXPECT_EQ(run.value(QStringLiteral("back")), QStringLiteral("0x0"));
}

TEST(AboutDialog, MissingKeysAndPicturesLeaveEmptyPlaces)
{
    using namespace AboutDialogTestLocal;
    VelmProbeInstall install;
    install.write(QStringLiteral("app/Resources/style.xml"), VelmProbeInstall::style("<product>Tonalyst</product>"));
    const VelmProbeResult run = showAbout(install, "");
    ASSERT_EQ(run.exitCode, 0) << run.debug.toStdString();
    EXPECT_EQ(run.text(QStringLiteral("label_2")), QStringLiteral("Velmora Tonalyst"));
    EXPECT_EQ(run.text(QStringLiteral("label_3")), QStringLiteral("Version: , build \n"));
    EXPECT_EQ(run.text(QStringLiteral("label_4")), QString());
    EXPECT_EQ(run.value(QStringLiteral("logo")), QStringLiteral("0x0"));
    EXPECT_EQ(run.value(QStringLiteral("icon")), QStringLiteral("none"));
}
