// The start-up and shut-down, run in-process in a child of the test for every case, because the
// application object and the engine binding exist once per process.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include "ApplicationPaths.h"
#include "DropForm.h"
#include "EngineBinding.h"
#include "MacApp.h"
#include "Startup.h"
#include "TonalystDialogs.h"
#include "TonalystTestSupport.h"

namespace StartupTestLocal {

QString gScratchRoot;

QStringList& records()
{
    static QStringList list;
    return list;
}

void collect(QtMsgType, const QMessageLogContext&, const QString& message)
{
    records() << QStringLiteral("debug:") + message;
}

QString engineFolder(const char* variant)
{
    return QStringLiteral(TONALYST_TEST_ENGINE_DIR "/") + QLatin1String(variant);
}

struct Run {
    int exitCode = -1;
    QStringList records;
    bool has(const QString& record) const { return records.contains(record); }
};

// Runs the program's start-up in a child process with the engine and support folders given and
// the arguments after the program name, started in the given folder (else the test's own);
// half a second into the event loop the window's state is recorded and the program asked to end
// (by its Exit command when the window is shown).
// Each variable of environment is set in the child, or removed when its value is empty.
Run runStartup(const QString& engine, const QString& support, const QList<QByteArray>& arguments,
               const QString& startFolder = QString(), const QList<std::pair<QByteArray, QByteArray>>& environment = {})
{
    const QString output = gScratchRoot + QStringLiteral("/run-output.txt");
    QFile::remove(output);
    const pid_t child = fork();
    if (child == 0) {
        if (!startFolder.isEmpty() && !QDir::setCurrent(startFolder))
            std::_Exit(98);
        for (const auto& [name, value] : environment) {
            if (value.isEmpty())
                ::unsetenv(name.constData());
            else
                ::setenv(name.constData(), value.constData(), 1);
        }
        QList<QByteArray> argv = {QByteArray("tonalyst")};
        argv += arguments;
        std::vector<char*> pointers;
        for (QByteArray& argument : argv)
            pointers.push_back(argument.data());
        pointers.push_back(nullptr);
        int argc = static_cast<int>(argv.size());
        setTonalystStartupHook([engine, support] {
            qInstallMessageHandler(&collect);
            ApplicationPaths::instance().exePath_ = engine;
            ApplicationPaths::instance().supportPath_ = support;
            auto* app = qobject_cast<MacApp*>(qApp);
            QObject::connect(app, &MacApp::openDocument, [](const QString& path) { records() << QStringLiteral("open:") + path; });
            // Events of other types are no open requests.
            QCoreApplication::postEvent(app, new QEvent(static_cast<QEvent::Type>(1101)));
            new TonalystBoxAnswerer(records());
            // Counted from the first turn of the event loop, however slow the start-up is.
            QTimer::singleShot(0, app, [app] { QTimer::singleShot(500, app, [] {
                records() << QStringLiteral("engine:") + QFileInfo(boundEngineFile()).fileName();
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    auto* form = qobject_cast<DropForm*>(widget);
                    if (!form)
                        continue;
                    records() << QStringLiteral("visible:%1").arg(form->isVisible()) << QStringLiteral("title:") + form->windowTitle()
                              << QStringLiteral("datafile:") + form->datafile;
                    if (form->isVisible())
                        form->ui.fileExitAction->trigger();
                    else
                        QCoreApplication::exit(7);
                }
            }); });
            QTimer::singleShot(10000, app, [] { QCoreApplication::exit(99); });
        });
        const int code = tonalystMain(argc, pointers.data());
        qInstallMessageHandler(nullptr);
        velmWriteFile(output, records().join(QLatin1Char('\n')).toUtf8());
        std::_Exit(code);
    }
    Run run;
    int status = 0;
    waitpid(child, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    QFile in(output);
    if (in.open(QIODevice::ReadOnly))
        run.records = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    return run;
}

}  // namespace StartupTestLocal

using StartupTestLocal::engineFolder;
using StartupTestLocal::runStartup;

TEST(StartupTest, InteractiveStartBindsTheEngineShowsTheWindowAndEndsNormally)
{
    TonalystScratch support;
    const auto run = runStartup(engineFolder("full"), support.path(), {});
    EXPECT_EQ(run.exitCode, 0) << run.records.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(run.has(QStringLiteral("engine:libvmProfiler.so")));
    EXPECT_TRUE(run.has(QStringLiteral("visible:1")));
    EXPECT_TRUE(run.has(QStringLiteral("title:Velmora Tonalyst")));
    EXPECT_TRUE(run.has(QStringLiteral("debug:current dir: '%1'").arg(engineFolder("full"))));
    EXPECT_TRUE(run.has(QStringLiteral("debug:Language from preferences: de")));
    const QString r = support.path();
    EXPECT_TRUE(run.has(QStringLiteral("debug:failed to load translator %1/qt_de.qm, trying %1/qt_en.qm").arg(r)));
    EXPECT_TRUE(run.has(QStringLiteral("debug:failed to load translator %1/qt_en.qm").arg(r)));
    EXPECT_FALSE(run.records.join(QLatin1Char('\n')).contains(QStringLiteral("open:")));
}

TEST(StartupTest, EngineNamedProfilerIsBoundOnTheSecondAttempt)
{
    TonalystScratch support;
    const auto run = runStartup(engineFolder("alternative"), support.path(), {});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.has(QStringLiteral("engine:libprofiler.so")));
    EXPECT_TRUE(run.has(QStringLiteral("visible:1")));
}

TEST(StartupTest, MissingOrIncompleteEngineEndsWithFileNotFound)
{
    TonalystScratch empty;
    for (const QString& folder : {empty.path(), engineFolder("without-dotrafo")}) {
        const auto run = runStartup(folder, empty.path(), {});
        EXPECT_EQ(run.exitCode, 1) << folder.toStdString();
        EXPECT_TRUE(run.has(QStringLiteral("File not found|Required files are missing, please re-install.|OK")))
            << run.records.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(run.records.join(QLatin1Char('\n')).contains(QStringLiteral("visible:")));
    }
}

TEST(StartupTest, OneExistingFileStartsBatchModeAlsoWithNonAsciiLettersOrARelativePath)
{
    TonalystScratch scratch;
    // Measurement data alone: the batch run reads the file, says what is missing and ends with 4.
    const QString path = scratch.write(QStringLiteral("charts/é chart.txt"),
                                       "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n"
                                       "BEGIN_DATA\n1 50 0 0\nEND_DATA\n");
    // The relative path names the file from the folder the program is started in, which is not
    // the folder the start-up makes current.
    const struct {
        QByteArray argument;
        QString startFolder;
    } cases[] = {{path.toUtf8(), QString()}, {QByteArray("charts/é chart.txt"), scratch.path()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument.toStdString());
        const auto run = runStartup(engineFolder("full"), scratch.path(), {c.argument}, c.startFolder);
        EXPECT_EQ(run.exitCode, 4) << run.records.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(run.has(QStringLiteral("debug:openDocument '%1'").arg(path)));
        EXPECT_TRUE(run.has(QStringLiteral("debug:current dir: '%1'").arg(engineFolder("full"))));
        // The path reaches the application object once and then the main window's classification.
        EXPECT_EQ(run.records.filter(QStringLiteral("open:")), QStringList(QStringLiteral("open:") + path));
        EXPECT_TRUE(run.has(QStringLiteral("Tonalyst|Error creating profile|OK"))) << run.records.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(run.has(QStringLiteral("visible:1")));
    }
}

TEST(StartupTest, OtherArgumentsStartInteractively)
{
    TonalystScratch scratch;
    const QString path = scratch.write(QStringLiteral("chart.txt"), "CGATS.17\n");
    const QList<QList<QByteArray>> cases = {{path.toUtf8(), path.toUtf8()}, {(scratch.path() + QStringLiteral("/missing.txt")).toUtf8()}};
    for (const auto& arguments : cases) {
        const auto run = runStartup(engineFolder("full"), scratch.path(), arguments);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.has(QStringLiteral("visible:1")));
        EXPECT_TRUE(run.has(QStringLiteral("datafile:")));
        EXPECT_TRUE(run.records.filter(QStringLiteral("openDocument")).isEmpty());
    }
}

TEST(StartupTest, CustomerTextsWinOverTheProductsTexts)
{
    TonalystScratch support;
    const QString translations = QStringLiteral(TONALYST_TRANSLATIONS_DIR);
    ASSERT_TRUE(QFile::copy(translations + QStringLiteral("/tonalyst_de.qm"), support.path(QStringLiteral("tonalyst_de.qm"))));
    const auto product = runStartup(engineFolder("full"), support.path(), {});
    EXPECT_TRUE(product.has(QStringLiteral("title:Velmora Tonalyst (Produkt)")));
    EXPECT_TRUE(product.has(QStringLiteral("debug:failed to load translator %1/custom_en.qm").arg(support.path())));
    ASSERT_TRUE(QFile::copy(translations + QStringLiteral("/custom_de.qm"), support.path(QStringLiteral("custom_de.qm"))));
    const auto custom = runStartup(engineFolder("full"), support.path(), {});
    EXPECT_TRUE(custom.has(QStringLiteral("title:Velmora Tonalyst (Kunde)")));

    // Without a file for the language the English file is the fallback.
    TonalystScratch english;
    ASSERT_TRUE(QFile::copy(translations + QStringLiteral("/tonalyst_de.qm"), english.path(QStringLiteral("tonalyst_en.qm"))));
    const auto fallback = runStartup(engineFolder("full"), english.path(), {});
    EXPECT_TRUE(fallback.has(QStringLiteral("debug:failed to load translator %1/tonalyst_de.qm, trying %1/tonalyst_en.qm").arg(english.path())));
    EXPECT_FALSE(fallback.has(QStringLiteral("debug:failed to load translator %1/tonalyst_en.qm").arg(english.path())));
    EXPECT_TRUE(fallback.has(QStringLiteral("title:Velmora Tonalyst (Produkt)")));
}

TEST(StartupTest, FirstStartStoresTheLanguageOfTheSystemOrEnglishForALocaleWithoutOne)
{
    const struct {
        const char* locale;
        const char* stored;
    } cases[] = {{"C.UTF-8", "en"}, {"C", "en"}, {"POSIX", "en"}, {"de_DE.UTF-8", "de"}, {"fr_FR.UTF-8", "fr"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // A first start: a settings folder of its own, the language given by LANG alone.
        TonalystScratch support, config;
        const auto run = runStartup(engineFolder("full"), support.path(), {}, QString(),
                                    {{"XDG_CONFIG_HOME", config.path().toUtf8()}, {"LC_ALL", {}}, {"LC_MESSAGES", {}},
                                     {"LANGUAGE", {}}, {"LANG", c.locale}});
        EXPECT_EQ(run.exitCode, 0) << run.records.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(run.has(QStringLiteral("debug:Language from preferences: ") + QLatin1String(c.stored)))
            << run.records.join(QLatin1Char('\n')).toStdString();
        const QString file = config.path(QStringLiteral("Velmora/Tonalyst.conf"));
        ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
        EXPECT_EQ(QSettings(file, QSettings::IniFormat).value(QStringLiteral("languageCode")).toString(), QLatin1String(c.stored));
    }
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QTemporaryDir scratch;
    StartupTestLocal::gScratchRoot = scratch.path();
    tonalystScratchEnvironment(scratch.path());
    return RUN_ALL_TESTS();
}
