#include <gtest/gtest.h>
#include <QUrl>

#include "VelmProbeRun.h"

namespace {

const QByteArray kNamedStyle = VelmProbeInstall::style(
    "<product>Prod</product><vendor>Vend</vendor><prefdomain>pd</prefdomain>");

TEST(VelmFrameworkStartUp, FrameworkNamesReplaceTheHostsNames)
{
    VelmProbeInstall install;
    install.write(QStringLiteral("app/Resources/style.xml"), kNamedStyle);
    const VelmProbeResult run = install.run({QStringLiteral("--host"), QStringLiteral("find"), QStringLiteral("prefdomain"),
                                             QStringLiteral("state")});
    ASSERT_EQ(run.exitCode, 0) << run.debug.toStdString();
    EXPECT_EQ(run.value(QStringLiteral("find prefdomain")), QStringLiteral("pd"));
    EXPECT_EQ(run.value(QStringLiteral("application")), QStringLiteral("Prod"));
    EXPECT_EQ(run.value(QStringLiteral("organisation")), QStringLiteral("Vend"));
    EXPECT_EQ(run.value(QStringLiteral("domain")), QStringLiteral("Vend.pd"));
    // The host's own application object stays; the framework makes none of its own.
    EXPECT_EQ(run.value(QStringLiteral("plugin")), QStringLiteral("no"));
    EXPECT_EQ(run.value(QStringLiteral("engineVersion")), QString());
    EXPECT_TRUE(run.debug.contains(QStringLiteral("Prod uses Qt version ")));
}

TEST(VelmFrameworkStartUp, EmptyVendorBecomesTheMakersNameAndTheDotStays)
{
    VelmProbeInstall install;
    install.write(QStringLiteral("app/Resources/style.xml"), VelmProbeInstall::style("<product>P</product><vendor>  </vendor>"));
    const VelmProbeResult run = install.run({QStringLiteral("--host"), QStringLiteral("state")});
    EXPECT_EQ(run.value(QStringLiteral("vendor")), QStringLiteral("Velmora"));
    EXPECT_EQ(run.value(QStringLiteral("organisation")), QStringLiteral("Velmora"));
    EXPECT_EQ(run.value(QStringLiteral("domain")), QStringLiteral("Velmora."));
}

TEST(VelmFrameworkStartUp, WithoutApplicationObjectTheFirstCallMakesAPlugInApplication)
{
    VelmProbeInstall install;
    install.write(QStringLiteral("app/Resources/style.xml"), kNamedStyle);
    const VelmProbeResult run = install.run({QStringLiteral("prefspath"), QStringLiteral("state")});
    ASSERT_EQ(run.exitCode, 0) << run.debug.toStdString();
    EXPECT_EQ(run.value(QStringLiteral("gui")), QStringLiteral("yes"));
    EXPECT_EQ(run.value(QStringLiteral("plugin")), QStringLiteral("yes"));
    EXPECT_EQ(run.value(QStringLiteral("arguments")), QStringLiteral("VelmFramework"));
    EXPECT_EQ(run.value(QStringLiteral("application")), QStringLiteral("Prod"));
}

TEST(VelmFrameworkStartUp, NoStyleFileReportsTheFolderBesideTheProgram)
{
    VelmProbeInstall install;
    const VelmProbeResult run = install.run({QStringLiteral("state")});
    ASSERT_EQ(run.exitCode, 0);
    const QString second = install.app() + QStringLiteral("/style.xml");
    EXPECT_TRUE(run.debug.contains(QStringLiteral("failed to open ") + second)) << run.debug.toStdString();
    EXPECT_TRUE(run.debug.contains(QStringLiteral("failed to parse ") + second)) << run.debug.toStdString();
    EXPECT_EQ(run.value(QStringLiteral("product")), QString());
    EXPECT_EQ(run.value(QStringLiteral("vendor")), QStringLiteral("Velmora"));
    EXPECT_EQ(run.value(QStringLiteral("contentPath")), install.app());
    EXPECT_EQ(run.value(QStringLiteral("prefsPath")), install.config());
}

TEST(VelmFrameworkStartUp, BrokenStyleFileIsReportedAndStartUpGoesOn)
{
    VelmProbeInstall install;
    const QString file = install.write(QStringLiteral("app/style.xml"), "<applicationstyle><product>P</prod");
    const VelmProbeResult run = install.run({QStringLiteral("state")});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_FALSE(run.debug.contains(QStringLiteral("failed to open")));
    EXPECT_TRUE(run.debug.contains(QStringLiteral("failed to parse ") + file));
    EXPECT_EQ(run.value(QStringLiteral("vendor")), QStringLiteral("Velmora"));
}

TEST(VelmFrameworkStartUp, OnlyTheStyleFileInResourcesIsRead)
{
    VelmProbeInstall install;
    install.write(QStringLiteral("app/Resources/style.xml"), VelmProbeInstall::style("<product>Inner</product>"));
    install.write(QStringLiteral("app/style.xml"), VelmProbeInstall::style("<product>Outer</product><vendor>V</vendor>"));
    const VelmProbeResult run = install.run({QStringLiteral("state")});
    EXPECT_EQ(run.value(QStringLiteral("product")), QStringLiteral("Inner"));
    EXPECT_EQ(run.value(QStringLiteral("vendor")), QStringLiteral("Velmora"));
    // Beside the program is only the second choice.
    VelmProbeInstall beside;
    beside.write(QStringLiteral("app/style.xml"), VelmProbeInstall::style("<product>Outer</product>"));
    EXPECT_EQ(beside.run({QStringLiteral("state")}).value(QStringLiteral("product")), QStringLiteral("Outer"));
}

TEST(VelmFrameworkStartUp, MissingProductComesFromTheLanguageFilesWithEmptyPrefix)
{
    VelmProbeInstall install;
    install.write(QStringLiteral("app/Resources/_en.xml"), VelmProbeInstall::style("<product>English</product><vendor>EnV</vendor>"));
    EXPECT_EQ(install.run({QStringLiteral("state")}).value(QStringLiteral("product")), QStringLiteral("English"));
    install.write(QStringLiteral("app/Resources/_de.xml"), VelmProbeInstall::style("<product>Deutsch</product>"));
    const VelmProbeResult run = install.run({QStringLiteral("state")});
    EXPECT_EQ(run.value(QStringLiteral("product")), QStringLiteral("Deutsch"));
    // Once the product has a name, the later keys are looked for in that product's files.
    EXPECT_EQ(run.value(QStringLiteral("vendor")), QStringLiteral("Velmora"));
}

struct LanguageCase {
    const char* name;
    QByteArray store;       // the application's settings file, empty for none
    QByteArray styleKeys;   // extra style keys
    const char* locale;     // LC_ALL
    const char* language;   // interfaceLanguage
    const char* defaultLocale;
};

void PrintTo(const LanguageCase& c, std::ostream* out)
{
    *out << c.name;
}

class VelmFrameworkLanguage : public testing::TestWithParam<LanguageCase> {};

TEST_P(VelmFrameworkLanguage, ChoosesTheFirstGivenSource)
{
    const LanguageCase& c = GetParam();
    VelmProbeInstall install;
    install.write(QStringLiteral("app/Resources/style.xml"), VelmProbeInstall::style("<product>Prod</product><vendor>Vend</vendor>" + c.styleKeys));
    if (!c.store.isEmpty())
        install.write(QStringLiteral("config/Vend/Prod.conf"), "[General]\n" + c.store);
    install.setEnv(QStringLiteral("LC_ALL"), QString::fromLatin1(c.locale));
    const VelmProbeResult run = install.run({QStringLiteral("state")});
    EXPECT_EQ(run.value(QStringLiteral("language")), QString::fromLatin1(c.language));
    EXPECT_EQ(run.value(QStringLiteral("locale")), QString::fromLatin1(c.defaultLocale));
    EXPECT_TRUE(run.debug.contains(QStringLiteral("Setting language to ") + QString::fromLatin1(c.language)));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, VelmFrameworkLanguage,
    testing::Values(LanguageCase{"languageBeatsCode", "language=fr\nlanguageCode=it\n", "<language>es</language>", "de_DE.UTF-8", "fr", "fr_FR"},
                    LanguageCase{"code", "languageCode=it\n", "<language>es</language>", "de_DE.UTF-8", "it", "it_IT"},
                    LanguageCase{"style", "", "<language>es</language>", "de_DE.UTF-8", "es", "es_ES"},
                    LanguageCase{"system", "", "", "pt_BR.UTF-8", "pt", "pt_BR"},
                    LanguageCase{"storedEmpty", "language=\nlanguageCode=it\n", "<language>es</language>", "de_DE.UTF-8", "", "C"}),
    [](const testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

TEST(VelmFrameworkStartUp, EmptyLanguageLooksUpTheLanguageFileWithoutCode)
{
    VelmProbeInstall install;
    install.write(QStringLiteral("app/Resources/style.xml"), VelmProbeInstall::style("<product>Prod</product><vendor>Vend</vendor>"));
    install.write(QStringLiteral("config/Vend/Prod.conf"), "[General]\nlanguage=\n");
    install.write(QStringLiteral("app/Resources/Prod_.xml"), VelmProbeInstall::style("<manual>none.pdf</manual>"));
    install.write(QStringLiteral("app/Resources/Prod_en.xml"), VelmProbeInstall::style("<manual>en.pdf</manual><build>7</build>"));
    const VelmProbeResult run = install.run({QStringLiteral("find"), QStringLiteral("manual"), QStringLiteral("find"), QStringLiteral("build")});
    EXPECT_EQ(run.value(QStringLiteral("find manual")), QStringLiteral("none.pdf"));
    EXPECT_EQ(run.value(QStringLiteral("find build")), QStringLiteral("7"));
}

}  // namespace

#include "VelmTranslationFile.h"

namespace {

QByteArray probeText(const char* text)
{
    return velmTranslationFile("Probe", "Hello", QString::fromLatin1(text));
}

TEST(VelmFrameworkStartUp, CustomerTextsWinOverProductQtAndFrameworkTexts)
{
    VelmProbeInstall install;
    install.write(QStringLiteral("app/Resources/style.xml"), kNamedStyle);
    auto translated = [&] { return install.run({QStringLiteral("state")}).value(QStringLiteral("translated")); };
    EXPECT_EQ(translated(), QStringLiteral("Hello"));
    install.write(QStringLiteral("app/Resources/libVelmFramework/VelmFramework_de.qm"), probeText("framework"));
    EXPECT_EQ(translated(), QStringLiteral("framework"));
    install.write(QStringLiteral("app/Resources/qt_en.qm"), probeText("qt english"));
    EXPECT_EQ(translated(), QStringLiteral("qt english"));
    install.write(QStringLiteral("app/Resources/Prod_de.qm"), probeText("product"));
    EXPECT_EQ(translated(), QStringLiteral("product"));
    install.write(QStringLiteral("app/Resources/custom_en.qm"), probeText("custom english"));
    EXPECT_EQ(translated(), QStringLiteral("custom english"));
    install.write(QStringLiteral("app/Resources/custom_de.qm"), probeText("custom"));
    EXPECT_EQ(translated(), QStringLiteral("custom"));
}

}  // namespace

namespace {

QStringList openedByHelp(const VelmProbeInstall& install)
{
    const VelmProbeResult run = install.run({QStringLiteral("opener"), QStringLiteral("help")});
    EXPECT_EQ(run.value(QStringLiteral("help")), QStringLiteral("returned")) << run.debug.toStdString();
    return run.values(QStringLiteral("opened"));
}

QString fileUrl(const QString& path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

TEST(VelmFrameworkHelp, ManualIsFoundByTranslatedNameThenByTheStyleKey)
{
    VelmProbeInstall install;
    install.write(QStringLiteral("app/Resources/style.xml"),
                  VelmProbeInstall::style("<vendor>Velmora</vendor><product>Tonalyst</product><manual>docs/m.pdf</manual>"));
    // Nothing at either place: nothing is opened.
    EXPECT_EQ(openedByHelp(install), QStringList());

    const QString byKey = install.write(QStringLiteral("app/docs/m.pdf"), "%PDF-1.4\n");
    EXPECT_EQ(openedByHelp(install), QStringList(fileUrl(byKey)));

    const QString shipped = install.write(QStringLiteral("app/Resources/manual Velmora Tonalyst.pdf"), "%PDF-1.4\n");
    EXPECT_EQ(openedByHelp(install), QStringList(fileUrl(shipped)));

    // A translation of "manual" renames the first candidate; the key's file serves without it.
    install.write(QStringLiteral("app/Resources/custom_de.qm"), velmTranslationFile("QObject", "manual", QStringLiteral("Handbuch")));
    EXPECT_EQ(openedByHelp(install), QStringList(fileUrl(byKey)));
    const QString translated = install.write(QStringLiteral("app/Resources/Handbuch Velmora Tonalyst.pdf"), "%PDF-1.4\n");
    EXPECT_EQ(openedByHelp(install), QStringList(fileUrl(translated)));
}

TEST(VelmFrameworkHelp, StyleKeyNamingAMissingFileOpensNothing)
{
    VelmProbeInstall install;
    install.write(QStringLiteral("app/Resources/style.xml"),
                  VelmProbeInstall::style("<vendor>Velmora</vendor><product>Tonalyst</product><manual>docs/none.pdf</manual>"));
    install.write(QStringLiteral("app/Resources/manual Velmora Other.pdf"), "%PDF-1.4\n");
    EXPECT_EQ(openedByHelp(install), QStringList());
}

}  // namespace
