#include "Startup.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "ApplicationPaths.h"
#include "DropForm.h"
#include "EngineBinding.h"
#include "MacApp.h"
#include "MyThread.h"
#include "Settings.h"
#include "VMStyle.h"
#include "VelmExports.h"

namespace StartupLocal {

std::function<void()>& hook()
{
    static std::function<void()> function;
    return function;
}

// Loads "<prefix><language>.qm" from the support folder, else "<prefix>en.qm"; installs the
// translator when one of them loaded.
void installTranslator(QTranslator& translator, const QString& prefix, const QString& language)
{
    const QString folder = ApplicationPaths::instance().supportPath_ + QDir::separator();
    const QString file = folder + prefix + language + QStringLiteral(".qm");
    const QString fallback = folder + prefix + QStringLiteral("en.qm");
    // Empty, non-null delimiters and suffix: the file name is taken exactly as given.
    const QString none = QStringLiteral("");
    if (!translator.load(file, QStringLiteral("."), none, none)) {
        qDebug("failed to load translator %s, trying %s", qPrintable(file), qPrintable(fallback));
        if (!translator.load(fallback, QStringLiteral("."), none, none)) {
            qDebug("failed to load translator %s", qPrintable(fallback));
            return;
        }
    }
    QCoreApplication::installTranslator(&translator);
}

}  // namespace StartupLocal

void setTonalystStartupHook(std::function<void()> hook)
{
    StartupLocal::hook() = std::move(hook);
}

int tonalystMain(int& argc, char** argv)
{
    workerThread = nullptr;

    // The argument is decoded as the toolkit decodes its arguments, so that a path with
    // non-ASCII letters is found. A relative path names a file of the folder the user started
    // the program in, which stops being the current folder below: it is made absolute first.
    QString argument = argc == 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    const bool batch = argc == 2 && QFile::exists(argument);
    if (batch)
        argument = QFileInfo(argument).absoluteFilePath();

    MacApp app(argc, argv);
    if (StartupLocal::hook())
        StartupLocal::hook()();
    ApplicationPaths& paths = ApplicationPaths::instance();
    const QString separator = QDir::separator();

    StylePalette style = loadStylePalette(paths.exePath_ + separator + QStringLiteral("style.xml"));
    applyStylePalette(style);
    QCoreApplication::setApplicationName(VMStyle::product);
    QCoreApplication::setOrganizationName(VMStyle::vendor);

    const QString prefdomain = QString::fromUtf8(Velm_findStyleElement("prefdomain"));
    const QString vendor = QString::fromUtf8(Velm_findStyleElement("vendor"));
    QCoreApplication::setOrganizationDomain(vendor + QStringLiteral(".") + prefdomain);

    if (!batch)
        Velm_splashPanel();

    QApplication::setDesktopSettingsAware(false);
    QFont font = QApplication::font();
    font.setFamily(QStringLiteral("Tahoma"));
    QApplication::setFont(font);

    QDir::setCurrent(paths.exePath_);
    qDebug("current dir: '%s'", qPrintable(QDir::current().absolutePath()));

    Settings settings;
    settings.restore(true);
    const QString language = MiscSettings::instance().languageCode;
    qDebug("Language from preferences: %s", qPrintable(language));

    QTranslator qtTranslator;
    QTranslator productTranslator;
    QTranslator customTranslator;
    StartupLocal::installTranslator(qtTranslator, QStringLiteral("qt_"), language);
    StartupLocal::installTranslator(productTranslator, QStringLiteral("tonalyst_"), language);
    StartupLocal::installTranslator(customTranslator, QStringLiteral("custom_"), language);

    if (!bindEngineLibrary(paths.exePath_, separator, QStringLiteral("vmProfiler")) &&
        !bindEngineLibrary(paths.exePath_, separator, QStringLiteral("profiler"))) {
        QMessageBox::critical(nullptr, QCoreApplication::translate("QObject", "File not found"),
                              QCoreApplication::translate("QObject", "Required files are missing, please re-install."),
                              QMessageBox::Ok);
        return 1;
    }

    auto form = std::make_unique<DropForm>(batch);
    QObject::connect(&app, &MacApp::openDocument, form.get(), &DropForm::openDocument, Qt::QueuedConnection);
    form->adjustSize();
    QRect frame = form->rect();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        frame.moveCenter(screen->availableGeometry().center());
    form->move(frame.topLeft());
    if (!batch)
        form->show();

    auto worker = std::make_unique<MyThread>(form.get());
    workerThread = worker.get();

    if (batch) {
        // A batch run ends through its result, not because a message box closed.
        app.setQuitOnLastWindowClosed(false);
        qDebug("openDocument '%s'", qPrintable(argument));
        QCoreApplication::postEvent(&app, new MyOpenEvent(argument));
    } else {
        QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, &QCoreApplication::quit);
    }

    const int result = app.exec();

    if (worker->isRunning()) {
        worker->setAbortPending();
        if (!worker->wait(10000)) {
            // The worker still uses itself and the main window: end without destroying them.
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(result);
        }
    }
    worker.reset();
    form.reset();
    return result;
}
