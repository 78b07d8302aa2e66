#include <gtest/gtest.h>

#include <QProcess>
#include <QSettings>
#include <set>

#include "VelmProbeRun.h"

namespace {

QByteArray productStyle(const QByteArray& prefdomain)
{
    return VelmProbeInstall::style("<product>Prod</product><vendor>Vend</vendor><prefdomain>" + prefdomain +
                                   "</prefdomain><support>yes</support>");
}

TEST(VelmExports, PreferenceScopesAreSeparate)
{
    VelmProbeInstall install;
    install.write(QStringLiteral("app/Resources/style.xml"), productStyle("pd"));
    const VelmProbeResult run = install.run({QStringLiteral("set"), QStringLiteral("k"), QStringLiteral("v"), QStringLiteral("1"),
                                             QStringLiteral("set"), QStringLiteral("p"), QStringLiteral("w"), QStringLiteral("0"),
                                             QStringLiteral("get"), QStringLiteral("k"), QStringLiteral("1"),
                                             QStringLiteral("get"), QStringLiteral("k"), QStringLiteral("0"),
                                             QStringLiteral("get"), QStringLiteral("p"), QStringLiteral("0"),
                                             QStringLiteral("get"), QStringLiteral("p"), QStringLiteral("1"),
                                             QStringLiteral("get"), QStringLiteral("never"), QStringLiteral("0")});
    ASSERT_EQ(run.exitCode, 0) << run.debug.toStdString();
    EXPECT_EQ(run.value(QStringLiteral("get k 1")), QStringLiteral("v"));
    EXPECT_EQ(run.value(QStringLiteral("get k 0")), QString());
    EXPECT_EQ(run.value(QStringLiteral("get p 0")), QStringLiteral("w"));
    EXPECT_EQ(run.value(QStringLiteral("get p 1")), QString());
    EXPECT_EQ(run.value(QStringLiteral("get never 0")), QString());
    // Both scopes live under vendor "." prefdomain, apart from the application's own store.
    QSettings framework(install.config() + QStringLiteral("/Vend.pd/VelmFramework.conf"), QSettings::IniFormat);
    EXPECT_EQ(framework.value(QStringLiteral("k")).toString(), QStringLiteral("v"));
    QSettings product(install.config() + QStringLiteral("/Vend.pd/Prod.conf"), QSettings::IniFormat);
    EXPECT_EQ(product.value(QStringLiteral("p")).toString(), QStringLiteral("w"));
}

TEST(VelmExports, PreferencesSurviveTheProcessAndAreSharedBetweenProducts)
{
    VelmProbeInstall install;
    install.write(QStringLiteral("app/Resources/style.xml"), productStyle(""));
    install.run({QStringLiteral("set"), QStringLiteral("proxy/host"), QStringLiteral("h"), QStringLiteral("1"),
                 QStringLiteral("set"), QStringLiteral("auto"), QStringLiteral("off"), QStringLiteral("0")});
    {
        // An empty prefdomain leaves the organisation as the vendor and a dot.
        QSettings written(install.config() + QStringLiteral("/Vend./VelmFramework.conf"), QSettings::IniFormat);
        EXPECT_EQ(written.value(QStringLiteral("proxy/host")).toString(), QStringLiteral("h"));
        written.setValue(QStringLiteral("flag"), true);
    }
    // Another product of the maker sees the framework scope but not the first product's keys.
    install.write(QStringLiteral("app/Resources/style.xml"),
                  VelmProbeInstall::style("<product>Other</product><vendor>Vend</vendor>"));
    const VelmProbeResult run = install.run({QStringLiteral("get"), QStringLiteral("proxy/host"), QStringLiteral("1"),
                                             QStringLiteral("get"), QStringLiteral("auto"), QStringLiteral("0"),
                                             QStringLiteral("get"), QStringLiteral("flag"), QStringLiteral("1")});
    EXPECT_EQ(run.value(QStringLiteral("get proxy/host 1")), QStringLiteral("h"));
    EXPECT_EQ(run.value(QStringLiteral("get auto 0")), QString());
    EXPECT_EQ(run.value(QStringLiteral("get flag 1")), QStringLiteral("true"));

    install.write(QStringLiteral("app/Resources/style.xml"), productStyle(""));
    EXPECT_EQ(install.run({QStringLiteral("get"), QStringLiteral("auto"), QStringLiteral("0")}).value(QStringLiteral("get auto 0")),
              QStringLiteral("off"));
}

TEST(VelmExports, StyleAnswerSurvivesOtherCalls)
{
    VelmProbeInstall install;
    install.write(QStringLiteral("app/Resources/style.xml"), productStyle("pd"));
    const VelmProbeResult run = install.run({QStringLiteral("keep"), QStringLiteral("support"), QStringLiteral("anything")});
    EXPECT_EQ(run.value(QStringLiteral("kept")), QStringLiteral("yes"));
}

TEST(VelmExports, CustomElementTakesFileThenKey)
{
    VelmProbeInstall install;
    install.write(QStringLiteral("app/Resources/style.xml"), productStyle("pd"));
    install.write(QStringLiteral("app/Resources/extra.xml"), VelmProbeInstall::style("<colour>blue</colour>"));
    EXPECT_EQ(install.run({QStringLiteral("custom"), QStringLiteral("extra.xml"), QStringLiteral("colour")}).value(QStringLiteral("custom")),
              QStringLiteral("blue"));
    const VelmProbeResult swapped = install.run({QStringLiteral("custom"), QStringLiteral("colour"), QStringLiteral("extra.xml")});
    EXPECT_EQ(swapped.value(QStringLiteral("custom")), QString());
}

TEST(VelmExports, FoldersNullTextsAndThePeripheryThatReturnsAtOnce)
{
    VelmProbeInstall install;
    install.write(QStringLiteral("app/Resources/style.xml"), productStyle("pd"));
    const VelmProbeResult run = install.run({QStringLiteral("prefspath"), QStringLiteral("contentpath"),
                                             QStringLiteral("nulls"), QStringLiteral("periphery")});
    ASSERT_EQ(run.exitCode, 0) << run.debug.toStdString();
    EXPECT_EQ(run.value(QStringLiteral("prefspath")), install.config());
    EXPECT_EQ(run.value(QStringLiteral("contentpath")), install.app());
    EXPECT_EQ(run.value(QStringLiteral("nullkey")), QString());
    EXPECT_EQ(run.value(QStringLiteral("nullget")), QString());
    EXPECT_EQ(run.value(QStringLiteral("periphery")), QStringLiteral("returned"));
}

TEST(VelmExports, LibraryExportsExactlyTheElevenFunctions)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), velmBuiltFile(VELM_FRAMEWORK_LIBRARY_NAME)});
    ASSERT_TRUE(nm.waitForFinished(60000));
    std::set<std::string> names;
    for (const QString& line : QString::fromUtf8(nm.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() == 3)
            names.insert(fields[2].toStdString());
    }
    const std::set<std::string> expected = {
        "Velm_findStyleElement", "Velm_findCustomElement", "Velm_setPrefsValue", "Velm_getPrefsValue",
        "Velm_getPrefsPath",     "Velm_getAppContentPath", "Velm_splashPanel",   "Velm_searchUpdate",
        "Velm_aboutPanel",       "Velm_showSupport",       "Velm_showHelp"};
    EXPECT_EQ(names, expected);
}

}  // namespace
