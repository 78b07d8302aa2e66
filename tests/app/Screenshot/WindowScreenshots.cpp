// Shows the main window on a real X display with the stand-in engine and the installed pictures,
// and saves what it draws; then opens the About box, the support dialog and the Preferences
// dialog through the main window's commands and saves each from a timer while it runs modally.
// Arguments: engine folder, resource folder, picture of the main window (the dialogs' pictures
// go beside it). Exit codes: 0 saved and checked, 1 a check failed, 77 no display (skipped).
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "../../libVelmFramework/VelmPictures.h"
#include "ApplicationPaths.h"
#include "DropForm.h"
#include "EngineBinding.h"

namespace WindowScreenshotsLocal {

int fail(const QString& what)
{
    std::fprintf(stderr, "window screenshots: %s\n", qPrintable(what));
    return 1;
}

// Lets the display without a window manager map and paint what was shown.
void settle()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Saves the widget's picture and checks that it reads back with the widget's size and content.
QString save(QWidget* widget, const QString& output)
{
    const QPixmap shot = widget->grab();
    QDir().mkpath(QFileInfo(output).absolutePath());
    if (!shot.save(output, "PNG"))
        return QStringLiteral("%1 could not be written").arg(output);
    const QImage written(output);
    if (written.isNull())
        return QStringLiteral("%1 does not read back").arg(output);
    if (written.size() != widget->size() * widget->devicePixelRatio())
        return QStringLiteral("%1 does not have the window's size").arg(output);
    if (!velmHasContent(written))
        return QStringLiteral("%1 is one flat colour").arg(output);
    std::printf("window screenshots: %s (%dx%d)\n", qPrintable(output), written.width(), written.height());
    return QString();
}

// Runs a command that shows a modal dialog; a timer waits for the dialog of that object name to
// be the active modal window, lets it paint, saves it and closes it.
QString shootModal(const std::function<void()>& command, const QString& objectName, const QString& output)
{
    QString problem = QStringLiteral("no dialog '%1' came up").arg(objectName);
    QElapsedTimer shown;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != objectName)
            return;
        if (!shown.isValid()) {
            shown.start();
            return;
        }
        if (shown.elapsed() < 500)
            return;
        timer.stop();
        problem = save(dialog, output);
        dialog->reject();
    });
    timer.start(20);
    command();
    return problem;
}

}  // namespace WindowScreenshotsLocal

int main(int argc, char** argv)
{
    using namespace WindowScreenshotsLocal;
    if (argc != 4)
        return fail(QStringLiteral("usage: engine-folder resource-folder main-window.png"));
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "window screenshots: no X display (scripts/test.sh starts one); skipped\n");
        return 77;
    }
    QApplication app(argc, argv);
    const QString engineFolder = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[3]);
    if (!bindEngineLibrary(engineFolder, QDir::separator(), QStringLiteral("vmProfiler")))
        return fail(QStringLiteral("the stand-in engine could not be bound"));
    ApplicationPaths::instance().supportPath_ = QString::fromLocal8Bit(argv[2]);

    DropForm form(false);
    form.adjustSize();
    form.show();
    settle();
    if (const QString problem = save(&form, output); !problem.isEmpty())
        return fail(problem);
    if (form.windowTitle() != QStringLiteral("Velmora Tonalyst"))
        return fail(QStringLiteral("the window title is wrong"));

    const QString folder = QFileInfo(output).absolutePath() + QLatin1Char('/');
    const struct {
        void (DropForm::*command)();
        const char* objectName;
        const char* picture;
    } dialogs[] = {
        {&DropForm::helpAbout, "AboutDialog", "about.png"},
        {&DropForm::helpSupport, "SupportDialog", "support.png"},
        {&DropForm::editPreferences, "PreferencesBase", "preferences.png"},
    };
    for (const auto& d : dialogs) {
        const QString problem = shootModal([&form, &d] { (form.*d.command)(); }, QString::fromLatin1(d.objectName),
                                           folder + QString::fromLatin1(d.picture));
        if (!problem.isEmpty())
            return fail(problem);
    }
    return 0;
}
