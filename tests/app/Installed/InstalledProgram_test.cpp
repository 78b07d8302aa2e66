// The program as the build installs it: its folder (style files, resource folder with pictures,
// translations and manual, the framework and engine libraries) copied to a scratch place, the
// program started there as a user would, and every window it shows read back.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUrl>

#include "../../libVelmFramework/VelmPictures.h"
#include "../../libVelmFramework/VelmTestSupport.h"

namespace InstalledProgramTestLocal {

struct ProgramRun {
    int exitCode = -1;
    QStringList records;
    QString debug;

    // The texts recorded for one window.
    QStringList texts(const QString& window) const
    {
        QStringList found;
        for (const QString& line : records)
            if (line.startsWith(window + QLatin1Char('\t')))
                found << line.mid(window.size() + 1).replace(QLatin1String("\\n"), QLatin1String("\n"));
        return found;
    }
    bool shows(const QString& window, const QString& text) const { return texts(window).contains(text); }
    bool showsPart(const QString& window, const QString& part) const
    {
        for (const QString& text : texts(window))
            if (text.contains(part))
                return true;
        return false;
    }
    QString all() const { return records.join(QLatin1Char('\n')) + QStringLiteral("\n--- debug output ---\n") + debug; }
};

// A copy of the program's folder of the build, with the engine of the build or its stand-in, or
// the program as `cmake --install` puts it into a prefix of its own.
class Installation
{
public:
    enum Engine { BuildEngine, StandInEngine };
    enum Installed { ByCMake };

    explicit Installation(Engine engine) : app_(path(QStringLiteral("app")))
    {
        const QString bin = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
        QDir().mkpath(app());
        for (const char* file : {"style.xml", "app_logo.png", "libVelmFramework.so"})
            copy(bin + QLatin1Char('/') + QLatin1String(file), app() + QLatin1Char('/') + QLatin1String(file));
        copy(engine == BuildEngine ? bin + QStringLiteral("/libvmProfiler.so")
                                   : QStringLiteral(TONALYST_TEST_ENGINE_DIR "/full/libvmProfiler.so"),
             app() + QStringLiteral("/libvmProfiler.so"));
        QDirIterator resources(bin + QStringLiteral("/Resources"), QDir::Files, QDirIterator::Subdirectories);
        while (resources.hasNext()) {
            const QString file = resources.next();
            copy(file, app() + QStringLiteral("/Resources/") + QDir(bin + QStringLiteral("/Resources")).relativeFilePath(file));
        }
        // The probe runs the program's own start-up in the place of the program.
        copy(velmBuiltFile(TONALYST_INSTALLED_PROBE_NAME), app() + QStringLiteral("/tonalyst"));
        QFile::setPermissions(app() + QStringLiteral("/tonalyst"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        makeRuntimeFolder();
    }

    // Installs the build into the prefix "prefix"; installOutput() tells how that went. The
    // probe is not put in: addProbe() does that once the installed files have been looked at.
    explicit Installation(Installed) : app_(path(QStringLiteral("prefix/bin")))
    {
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(TONALYST_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(TONALYST_BUILD_DIR), QStringLiteral("--prefix"), prefix()});
        installed_ = install.waitForFinished(120000) && install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0;
        installOutput_ = QString::fromUtf8(install.readAll());
        makeRuntimeFolder();
    }

    // The probe that runs the program's own start-up, beside the installed program.
    void addProbe()
    {
        program_ = QStringLiteral("tonalyst-probe");
        copy(velmBuiltFile(TONALYST_INSTALLED_PROBE_NAME), app() + QLatin1Char('/') + program_);
        QFile::setPermissions(app() + QLatin1Char('/') + program_,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    bool installed() const { return installed_; }
    const QString& installOutput() const { return installOutput_; }
    QString prefix() const { return path(QStringLiteral("prefix")); }
    QString path(const QString& relative) const { return dir_.path() + QLatin1Char('/') + relative; }
    QString app() const { return app_; }
    QString config() const { return path(QStringLiteral("config")); }

    // Starts the program with the system's language given by the locale name, runs the script and
    // collects what it recorded; pictures go to the folder given, on the X display.
    ProgramRun run(const QString& script, const QString& locale, const QString& data = QString(),
            const QString& pictures = QString()) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_DOCUMENTS_DIR", "LANG", "LANGUAGE", "LC_MESSAGES", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), pictures.isEmpty() ? QStringLiteral("offscreen") : QStringLiteral("xcb"));
        environment.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
        environment.insert(QStringLiteral("LC_ALL"), locale);
        environment.insert(QStringLiteral("TONALYST_PROBE_SCRIPT"), script);
        environment.insert(QStringLiteral("TONALYST_PROBE_OUTPUT"), path(QStringLiteral("records.txt")));
        environment.insert(QStringLiteral("TONALYST_PROBE_DATA"), data);
        environment.insert(QStringLiteral("TONALYST_PROBE_SHOTS"), pictures);
        // The font and message-bus libraries keep their caches to the end of a process that draws.
        // On a loaded machine an allocation of Qt's own, with no frame but Qt's (a record of a
        // thread still running at exit), is now and then reported when the program ends.
        const QString suppressions = velmWriteFile(path(QStringLiteral("lsan-suppressions.txt")),
                                                   "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libQt6Core.so\n");
        environment.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=") + suppressions);
        QFile::remove(path(QStringLiteral("records.txt")));

        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(path(QString()));
        process.start(app() + QLatin1Char('/') + program_, {});
        ProgramRun result;
        if (!process.waitForFinished(300000)) {
            process.kill();
            process.waitForFinished();
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.debug = QString::fromUtf8(process.readAllStandardError());
        QFile records(path(QStringLiteral("records.txt")));
        if (records.open(QIODevice::ReadOnly))
            result.records = QString::fromUtf8(records.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return result;
    }

    // The style value the build wrote for the key.
    QString styleValue(const QString& key) const
    {
        QFile file(app() + QStringLiteral("/Resources/style.xml"));
        file.open(QIODevice::ReadOnly);
        const QRegularExpression element(QStringLiteral("<%1>([^<]*)</%1>").arg(key));
        return element.match(QString::fromUtf8(file.readAll())).captured(1);
    }

private:
    static void copy(const QString& from, const QString& to)
    {
        QDir().mkpath(QFileInfo(to).absolutePath());
        ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString();
    }
    void makeRuntimeFolder() const
    {
        QDir().mkpath(path(QStringLiteral("run")));
        QFile::setPermissions(path(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QTemporaryDir dir_;
    QString app_;
    QString program_ = QStringLiteral("tonalyst");
    bool installed_ = false;
    QString installOutput_;
};

// A chart of device and measured colours, which makes the main window ask for the profile's name.
QString writeChart(const Installation& installation)
{
    return velmWriteFile(installation.path(QStringLiteral("charts/press.txt")),
                         "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B\n"
                         "END_DATA_FORMAT\nBEGIN_DATA\n1 0 0 0 0 95 0 -2\n2 100 100 100 100 10 0 0\nEND_DATA\n");
}

// The windows whose texts a run records.
const char* const windows[] = {"main", "preferences", "about", "support", "update asking", "update", "proxy", "name", "progress",
                               "result"};

}  // namespace InstalledProgramTestLocal

using InstalledProgramTestLocal::Installation;
using InstalledProgramTestLocal::ProgramRun;

TEST(InstalledProgramTest, AboutSupportHelpAndTheSettingsFollowTheStyleFileOfTheBuild)
{
    const Installation installation(Installation::BuildEngine);
    const ProgramRun run = installation.run(QStringLiteral("tour"), QStringLiteral("en_US.UTF-8"));
    ASSERT_EQ(run.exitCode, 0) << run.all().toStdString();

    // Both readers find their style file: the program's beside it, the framework's in Resources.
    EXPECT_FALSE(run.debug.contains(QStringLiteral("failed to open"))) << run.debug.toStdString();
    EXPECT_FALSE(run.debug.contains(QStringLiteral("failed to parse"))) << run.debug.toStdString();

    const QString version = installation.styleValue(QStringLiteral("version"));
    const QString build = installation.styleValue(QStringLiteral("build"));
    ASSERT_FALSE(version.isEmpty());
    ASSERT_FALSE(build.isEmpty());
    EXPECT_TRUE(run.shows(QStringLiteral("about"), QStringLiteral("Velmora Tonalyst"))) << run.all().toStdString();
    EXPECT_TRUE(run.showsPart(QStringLiteral("about"), QStringLiteral("Version: %1, build %2\n").arg(version, build)))
        << run.all().toStdString();

    const QString mail = installation.styleValue(QStringLiteral("suppemail"));
    const QString phone = installation.styleValue(QStringLiteral("suppphone"));
    ASSERT_FALSE(mail.isEmpty());
    ASSERT_FALSE(phone.isEmpty());
    for (const QString& line : {QStringLiteral("by E-Mail: ") + mail, QStringLiteral("or by Phone: ") + phone,
                                QStringLiteral("Product: Velmora Tonalyst"), QStringLiteral("Version: %1, build %2").arg(version, build)})
        EXPECT_TRUE(run.showsPart(QStringLiteral("support"), line)) << line.toStdString() << "\n" << run.all().toStdString();

    // The support mail goes to the address of the style file; Help hands the manual of the
    // resource folder to the desktop; nothing else was opened.
    const QStringList opened = run.texts(QStringLiteral("desktop"));
    ASSERT_EQ(opened.size(), 2) << run.all().toStdString();
    EXPECT_EQ(QUrl(opened[0]).scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(QUrl(opened[0]).path(), mail);
    EXPECT_TRUE(QUrl(opened[0]).query(QUrl::FullyDecoded).startsWith(QStringLiteral("subject=Support-Request Velmora Tonalyst ") + version))
        << opened[0].toStdString();
    EXPECT_EQ(QUrl(opened[1]).toLocalFile(), installation.app() + QStringLiteral("/Resources/manual Velmora Tonalyst.pdf"));
    EXPECT_TRUE(QFileInfo(QUrl(opened[1]).toLocalFile()).isFile());

    // The framework keeps its settings and the product's in the vendor's folder named with the
    // preference domain, the program its own in the vendor's folder.
    const QString domain = QStringLiteral("Velmora.") + installation.styleValue(QStringLiteral("prefdomain"));
    QStringList settings;
    QDirIterator files(installation.config(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        settings << QDir(installation.config()).relativeFilePath(files.next());
    EXPECT_TRUE(settings.contains(domain + QStringLiteral("/VelmFramework.conf"))) << run.all().toStdString();
    EXPECT_TRUE(settings.contains(domain + QStringLiteral("/Tonalyst.conf"))) << run.all().toStdString();
    EXPECT_TRUE(settings.contains(QStringLiteral("Velmora/Tonalyst.conf"))) << run.all().toStdString();
    for (const QString& file : settings)
        EXPECT_TRUE(file.contains(QLatin1Char('/'))) << file.toStdString() << " lies at the top of the configuration folder";
}

TEST(InstalledProgramTest, EnglishShowsNoGermanTextInAnyWindow)
{
    using InstalledProgramTestLocal::windows;
    const Installation installation(Installation::StandInEngine);
    const ProgramRun run = installation.run(QStringLiteral("tour"), QStringLiteral("en_US.UTF-8"), InstalledProgramTestLocal::writeChart(installation));
    ASSERT_EQ(run.exitCode, 0) << run.all().toStdString();
    // Words of the framework's German source texts and the program's German translations.
    const QRegularExpression german(QStringLiteral("[äöüÄÖÜß„]|\\b(Nach|Suche|Automatisch|Konfiguration|Kennwort|Benutzername|Typ|"
                                                   "Adresse|Datei|Bearbeiten|Hilfe|Einstellungen|Sprache|Profil|Abbrechen|Ordner|"
                                                   "erstellt|Version \\S+ jetzt)\\b"));
    for (const char* window : windows) {
        const QStringList texts = run.texts(QString::fromLatin1(window));
        EXPECT_FALSE(texts.isEmpty()) << window << " was not shown\n" << run.all().toStdString();
        for (const QString& text : texts)
            EXPECT_FALSE(german.match(text).hasMatch()) << window << ": " << text.toStdString();
    }
    EXPECT_TRUE(run.shows(QStringLiteral("update asking"), QStringLiteral("title:Check for Updates...")));
    EXPECT_TRUE(run.shows(QStringLiteral("proxy"), QStringLiteral("title:Proxy Server Configuration")));
    EXPECT_TRUE(run.shows(QStringLiteral("main"), QStringLiteral("menu:File")));
}

TEST(InstalledProgramTest, GermanChosenInPreferencesShowsEveryWindowInGermanAfterTheNextStart)
{
    using InstalledProgramTestLocal::windows;
    const Installation installation(Installation::StandInEngine);
    // An English start: German is chosen in Preferences, which says that it comes with the next start.
    const ProgramRun choice = installation.run(QStringLiteral("choose-german"), QStringLiteral("en_US.UTF-8"));
    ASSERT_EQ(choice.exitCode, 0) << choice.all().toStdString();
    EXPECT_TRUE(choice.shows(QStringLiteral("notice"), QStringLiteral("title:Tonalyst"))) << choice.all().toStdString();
    EXPECT_TRUE(choice.shows(QStringLiteral("notice"), QStringLiteral("Velmora Tonalyst erscheint ab dem nächsten Start auf Deutsch.")));

    const QString pictures = qEnvironmentVariable("TONALYST_SCREENSHOT_DIR");
    if (!pictures.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "pictures need the X display that scripts/test.sh starts";
    const ProgramRun run = installation.run(QStringLiteral("tour"), QStringLiteral("en_US.UTF-8"), InstalledProgramTestLocal::writeChart(installation),
                                     pictures);
    ASSERT_EQ(run.exitCode, 0) << run.all().toStdString();
    for (const char* window : windows)
        EXPECT_FALSE(run.texts(QString::fromLatin1(window)).isEmpty()) << window << " was not shown\n" << run.all().toStdString();
    const struct {
        const char* window;
        const char* text;
    } expected[] = {
        {"main", "menu:Datei"},
        {"main", "menu:Bearbeiten"},
        {"main", "entry:Einstellungen..."},
        {"main", "entry:Nach Updates suchen..."},
        {"main", "Messdateien hier ablegen"},
        {"preferences", "title:Einstellungen"},
        {"preferences", "Sprache"},
        {"preferences", "Deutsch"},
        {"preferences", "Abbrechen"},
        {"about", "title:Über"},
        {"support", "title:Support"},
        {"update asking", "title:Nach Updates suchen..."},
        {"update", "Automatisch nach Updates suchen"},
        {"proxy", "title:Proxy-Server-Konfiguration"},
        {"proxy", "Benutzername:"},
        // Qt's own buttons in the proxy and name dialogs.
        {"proxy", "Abbrechen"},
        {"name", "title:Profil speichern unter..."},
        {"name", "Bitte geben Sie einen Namen für dieses Profil ein:"},
        {"name", "Abbrechen"},
        {"result", "title:Profil erstellt"},
        {"result", "Ordner öffnen..."},
    };
    for (const auto& e : expected)
        EXPECT_TRUE(run.shows(QString::fromLatin1(e.window), QString::fromUtf8(e.text))) << e.window << ": " << e.text << "\n"
                                                                                          << run.all().toStdString();
    EXPECT_TRUE(run.showsPart(QStringLiteral("about"), QStringLiteral("Profiler-Version: ")));
    EXPECT_TRUE(run.showsPart(QStringLiteral("support"), QStringLiteral("Für Support-Anfragen wenden Sie sich bitte an Velmora")));
    EXPECT_TRUE(run.showsPart(QStringLiteral("support"), QStringLiteral("Betriebssystem: ")));
    EXPECT_TRUE(run.showsPart(QStringLiteral("progress"), QStringLiteral("title:Fortschritt: ")));
    EXPECT_TRUE(run.showsPart(QStringLiteral("result"), QStringLiteral("wurde erstellt")));
    // Without a German manual Help opens the one the style file names.
    const QStringList opened = run.texts(QStringLiteral("desktop"));
    ASSERT_EQ(opened.size(), 2) << run.all().toStdString();
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(installation.app() + QStringLiteral("/Resources/manual Velmora Tonalyst.pdf")).toString());
    // The answer of the update service, whichever of its failures it was, in German.
    EXPECT_TRUE(run.showsPart(QStringLiteral("update"), QStringLiteral("Update-Dienst"))) << run.all().toStdString();

    if (pictures.isEmpty())
        return;
    for (const char* picture : {"main-window-de.png", "name-dialog-de.png", "preferences-de.png", "about-de.png", "support-de.png"}) {
        const QImage image(pictures + QLatin1Char('/') + QLatin1String(picture));
        ASSERT_FALSE(image.isNull()) << picture;
        EXPECT_TRUE(velmHasContent(image)) << picture;
    }
}

TEST(InstalledProgramTest, GermanAboutAndSupportShowNoEnglishWordButTheProductsOwn)
{
    const Installation installation(Installation::BuildEngine);
    // A first start on a German system.
    const ProgramRun run = installation.run(QStringLiteral("tour"), QStringLiteral("de_DE.UTF-8"));
    ASSERT_EQ(run.exitCode, 0) << run.all().toStdString();
    const QString version = installation.styleValue(QStringLiteral("version"));
    const QString build = installation.styleValue(QStringLiteral("build"));
    EXPECT_TRUE(run.showsPart(QStringLiteral("about"), QStringLiteral("Version: %1, Build %2\n").arg(version, build)))
        << run.all().toStdString();
    // The engine of the build names the project's version and build as well.
    EXPECT_TRUE(run.showsPart(QStringLiteral("about"), QStringLiteral("Profiler-Version: %1, Build %2").arg(version, build)))
        << run.all().toStdString();
    EXPECT_TRUE(run.showsPart(QStringLiteral("support"), QStringLiteral("Betriebssystem: Linux 64-Bit"))) << run.all().toStdString();

    // What is left of each text without the product's own strings and the system's names is German.
    QStringList own;
    for (const char* key : {"copyright", "vendor", "product", "suppemail", "suppphone"})
        own << installation.styleValue(QLatin1String(key));
    own << QSysInfo::kernelVersion() << QSysInfo::prettyProductName();
    const QRegularExpression english(QStringLiteral("\\b(build|version|Product|Profiler version|OS|Phone|providing|following|"
                                                    "information|please|contact|by|or|for|[0-9]+bit)\\b"));
    const QString mail = QUrl(run.texts(QStringLiteral("desktop")).value(0)).query(QUrl::FullyDecoded);
    ASSERT_TRUE(mail.contains(QStringLiteral("&body="))) << run.all().toStdString();
    // The subject is the support's fixed key; the body is the user's.
    QStringList texts = run.texts(QStringLiteral("about")) + run.texts(QStringLiteral("support"));
    texts << mail.mid(mail.indexOf(QStringLiteral("&body=")));
    ASSERT_GT(texts.size(), 3);
    for (QString text : texts) {
        const QString shown = text;
        for (const QString& name : own)
            text.remove(name);
        EXPECT_FALSE(english.match(text).hasMatch()) << english.match(text).captured(0).toStdString() << " in: " << shown.toStdString();
    }
}

namespace InstalledProgramTestLocal {

// The files below the folder, relative to it.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

bool isElfFile(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) && in.read(4) == QByteArray("\x7f" "ELF", 4);
}

// What a program prints on both channels, with its exit code; -1 when it did not end normally.
std::pair<int, QString> runProgram(const QString& program, const QStringList& arguments,
                                   const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
    }
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {code, QString::fromUtf8(process.readAll())};
}

}  // namespace InstalledProgramTestLocal

TEST(InstalledProgramTest, CMakeInstallPutsWhatAUserRunsIntoThePrefixAndItRunsFromThere)
{
    using namespace InstalledProgramTestLocal;
    Installation installation(Installation::ByCMake);
    ASSERT_TRUE(installation.installed()) << installation.installOutput().toStdString();

    // Programs, libraries, style files, pictures, translations and the manual in the programs'
    // folder, where the program and the framework look for them.
    const QStringList files = filesBelow(installation.prefix());
    // The install copies: what it took from the build is still there, and so are the tests.
    for (const QString& file : files)
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral(TONALYST_BUILD_DIR "/") + file)) << file.toStdString() << " left the build";
    EXPECT_TRUE(QFileInfo::exists(velmBuiltFile(TONALYST_INSTALLED_PROBE_NAME)));
    EXPECT_TRUE(QFileInfo::exists(velmBuiltFile("tonalyst_tests")));
    for (const char* wanted : {"bin/tonalyst", "bin/tonalyst-batch", "bin/libvmProfiler.so", "bin/libVelmFramework.so",
                               "bin/style.xml", "bin/app_logo.png", "bin/Resources/style.xml", "bin/Resources/about.png",
                               "bin/Resources/splash.png", "bin/Resources/tonalyst_en.qm", "bin/Resources/tonalyst_de.qm",
                               "bin/Resources/qt_de.qm", "bin/Resources/manual Velmora Tonalyst.pdf",
                               "bin/Resources/libVelmFramework/background.png",
                               "bin/Resources/libVelmFramework/VelmFramework_en.qm",
                               "bin/Resources/libVelmFramework/VelmFramework_de.qm"})
        EXPECT_TRUE(files.contains(QLatin1String(wanted))) << wanted << " is missing:\n" << files.join(QLatin1Char('\n')).toStdString();
    // No test, benchmark or build tool: the only programs and libraries are the four a user runs.
    const QStringList binaries = {QStringLiteral("bin/tonalyst"), QStringLiteral("bin/tonalyst-batch"),
                                  QStringLiteral("bin/libvmProfiler.so"), QStringLiteral("bin/libVelmFramework.so")};
    const QStringList fixtures = QDir(QStringLiteral(TONALYST_SOURCE_DIR "/tests/data")).entryList(QDir::Files);
    for (const QString& file : files) {
        const QString full = installation.prefix() + QLatin1Char('/') + file;
        EXPECT_TRUE(!isElfFile(full) || binaries.contains(file)) << file.toStdString() << " is installed";
        EXPECT_FALSE(file.contains(QRegularExpression(QStringLiteral("_tests$|_bench$|/Plugins/|fakemodules|strandplugins|probe"))))
            << file.toStdString();
        EXPECT_FALSE(fixtures.contains(QFileInfo(file).fileName())) << file.toStdString() << " is a test fixture";
    }

    // Each program and library finds the others in its own folder, and names no build folder.
    for (const QString& binary : binaries) {
        const auto [code, dynamic] = runProgram(QStringLiteral(TONALYST_READELF), {QStringLiteral("-d"), installation.prefix() + QLatin1Char('/') + binary});
        ASSERT_EQ(code, 0) << dynamic.toStdString();
        EXPECT_FALSE(dynamic.contains(QStringLiteral(TONALYST_BUILD_DIR))) << binary.toStdString() << "\n" << dynamic.toStdString();
        EXPECT_FALSE(dynamic.contains(QStringLiteral(TONALYST_SOURCE_DIR))) << binary.toStdString() << "\n" << dynamic.toStdString();
        for (const QRegularExpressionMatch& path : QRegularExpression(QStringLiteral("\\((?:RUNPATH|RPATH)\\)[^\\[]*\\[([^\\]]*)\\]")).globalMatch(dynamic))
            EXPECT_EQ(path.captured(1), QStringLiteral("$ORIGIN")) << binary.toStdString();
    }
    // The loader, asked where the installed program's libraries come from, names the prefix.
    QProcessEnvironment trace = QProcessEnvironment::systemEnvironment();
    trace.remove(QStringLiteral("LD_LIBRARY_PATH"));
    trace.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
    const auto [traced, libraries] = runProgram(installation.app() + QStringLiteral("/tonalyst"), {}, trace);
    EXPECT_EQ(traced, 0) << libraries.toStdString();
    EXPECT_TRUE(libraries.contains(QStringLiteral("libVelmFramework.so => ") + installation.app() + QStringLiteral("/libVelmFramework.so")))
        << libraries.toStdString();

    // The installed driver makes the sample's profile, which LittleCMS reads as a printer profile.
    const QString profile = installation.path(QStringLiteral("out/PSO_Uncoated_ECI2002.icc"));
    QDir().mkpath(QFileInfo(profile).absolutePath());
    QProcessEnvironment plain = QProcessEnvironment::systemEnvironment();
    plain.remove(QStringLiteral("LD_LIBRARY_PATH"));
    QStringList arguments = {QStringLiteral(TONALYST_SOURCE_DIR "/tests/data/PSO_Uncoated_ECI2002.txt"), profile};
    // Small tables: the profile's size is not what is looked at here.
    for (const char* table : {"GridA2B0", "GridA2B1", "GridA2B2", "GridB2A0", "GridB2A1", "GridB2A2", "GridGamut"})
        arguments << QStringLiteral("--set") << QLatin1String(table) + QStringLiteral("=9");
    const auto [made, driverOutput] = runProgram(installation.app() + QStringLiteral("/tonalyst-batch"), arguments, plain);
    ASSERT_EQ(made, 0) << driverOutput.toStdString();
    cmsHPROFILE read = cmsOpenProfileFromFile(profile.toLocal8Bit().constData(), "r");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(cmsGetDeviceClass(read), cmsSigOutputClass);
    EXPECT_EQ(cmsGetColorSpace(read), cmsSigCmykData);
    cmsCloseProfile(read);

    // The program's start-up, run from the prefix, finds its style file, translations and manual.
    installation.addProbe();
    const ProgramRun english = installation.run(QStringLiteral("tour"), QStringLiteral("en_US.UTF-8"));
    ASSERT_EQ(english.exitCode, 0) << english.all().toStdString();
    EXPECT_FALSE(english.debug.contains(QStringLiteral("failed to open"))) << english.debug.toStdString();
    EXPECT_FALSE(english.debug.contains(QStringLiteral("failed to load translator ") + installation.app() + QStringLiteral("/Resources/tonalyst_")))
        << english.debug.toStdString();
    EXPECT_TRUE(english.showsPart(QStringLiteral("about"), QStringLiteral("Version: %1, build ").arg(installation.styleValue(QStringLiteral("version")))))
        << english.all().toStdString();
    const QStringList opened = english.texts(QStringLiteral("desktop"));
    ASSERT_EQ(opened.size(), 2) << english.all().toStdString();
    EXPECT_EQ(QUrl(opened[1]).toLocalFile(), installation.app() + QStringLiteral("/Resources/manual Velmora Tonalyst.pdf"));
    // A first start again, on a German system: the tour's proxy is not kept from the English one.
    ASSERT_TRUE(QDir(installation.config()).removeRecursively());
    const ProgramRun german = installation.run(QStringLiteral("tour"), QStringLiteral("de_DE.UTF-8"));
    ASSERT_EQ(german.exitCode, 0) << german.all().toStdString();
    EXPECT_FALSE(german.debug.contains(QStringLiteral("failed to load translator ") + installation.app() + QStringLiteral("/Resources/tonalyst_")))
        << german.debug.toStdString();
    EXPECT_FALSE(german.debug.contains(QStringLiteral("failed to load translator ") + installation.app() + QStringLiteral("/Resources/qt_")))
        << german.debug.toStdString();
    EXPECT_TRUE(german.shows(QStringLiteral("main"), QStringLiteral("menu:Datei"))) << german.all().toStdString();
    EXPECT_TRUE(german.shows(QStringLiteral("proxy"), QStringLiteral("Abbrechen"))) << german.all().toStdString();
    EXPECT_TRUE(german.shows(QStringLiteral("about"), QStringLiteral("title:Über"))) << german.all().toStdString();
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
