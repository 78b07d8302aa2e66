// Shows the main window on a real X display with the stand-in engine and the installed pictures,
// and saves what it draws. Arguments: engine folder, resource folder, picture to write.
// Exit codes: 0 saved and checked, 1 a check failed, 77 no display to draw on (skipped).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <cstdio>

#include "ApplicationPaths.h"
#include "DropForm.h"
#include "EngineBinding.h"

namespace MainWindowScreenshotLocal {

int fail(const char* what)
{
    std::fprintf(stderr, "main-window screenshot: %s\n", what);
    return 1;
}

// True when the picture has at least two different colours.
bool hasContent(const QImage& image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

}  // namespace MainWindowScreenshotLocal

int main(int argc, char** argv)
{
    using MainWindowScreenshotLocal::fail;
    if (argc != 4)
        return fail("usage: engine-folder resource-folder output.png");
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "main-window screenshot: no X display (scripts/test.sh starts one); skipped\n");
        return 77;
    }
    QApplication app(argc, argv);
    const QString engineFolder = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[3]);
    if (!bindEngineLibrary(engineFolder, QDir::separator(), QStringLiteral("vmProfiler")))
        return fail("the stand-in engine could not be bound");
    ApplicationPaths::instance().supportPath_ = QString::fromLocal8Bit(argv[2]);

    DropForm form(false);
    form.adjustSize();
    form.show();
    // Give the window manager-less display time to map and paint the window.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    const QPixmap shot = form.grab();
    QDir().mkpath(QFileInfo(output).absolutePath());
    if (!shot.save(output, "PNG"))
        return fail("the picture could not be written");
    const QImage written(output);
    if (written.isNull())
        return fail("the written picture does not read back");
    if (written.size() != form.size() * form.devicePixelRatio())
        return fail("the picture does not have the window's size");
    if (!MainWindowScreenshotLocal::hasContent(written))
        return fail("the picture is one flat colour");
    if (form.windowTitle() != QStringLiteral("Velmora Tonalyst"))
        return fail("the window title is wrong");
    std::printf("main-window screenshot: %s (%dx%d)\n", qPrintable(output), written.width(), written.height());
    return 0;
}
