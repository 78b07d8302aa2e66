// Shows the framework's update dialog (a manual check the local server first fails, then answers
// with a newer version), its proxy dialog and the splash screen on a real X display, and saves each
// from a timer while it is shown; each answer must fit in the dialog. Argument: the folder for the pictures. Exit codes: 0 saved and
// checked, 1 a check failed, 77 no display to draw on (skipped).
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "ProxyDialog.h"
#include "SplashScreen.h"
#include "UpdateDialog.h"
#include "VelmPictures.h"
#include "VelmExports.h"
#include "VelmFramework.h"
#include "VelmLocalServer.h"
#include "VelmService.h"

namespace FrameworkScreenshotsLocal {

QString problem;

// Saves the widget's picture and checks that it reads back with the widget's size and content.
void save(QWidget* widget, const QString& output)
{
    if (!widget->grab().save(output, "PNG")) {
        problem = output + QStringLiteral(" could not be written");
        return;
    }
    const QImage written(output);
    if (written.isNull() || written.size() != widget->size() * widget->devicePixelRatio())
        problem = output + QStringLiteral(" does not have the window's size");
    else if (!velmHasContent(written))
        problem = output + QStringLiteral(" is one flat colour");
    else
        std::printf("framework screenshots: %s (%dx%d)\n", qPrintable(output), written.width(), written.height());
}

// Checks that the update dialog's answer fits in its place, broken into lines as needed.
void checkAnswerFits(UpdateDialog* update, const QString& picture)
{
    QLabel* answer = update->label;
    const int needed = answer->heightForWidth(answer->width());
    if (!answer->wordWrap() || needed > answer->height() || answer->geometry().right() >= update->width())
        problem = picture + QStringLiteral(": the answer needs %1 pixels of height, its place has %2").arg(needed).arg(answer->height());
}

// Calls step every 50 ms until it says it is done.
void poll(const std::function<bool()>& step)
{
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        if (step()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(50);
}

}  // namespace FrameworkScreenshotsLocal

int main(int argc, char** argv)
{
    using namespace FrameworkScreenshotsLocal;
    if (argc != 2) {
        std::fprintf(stderr, "usage: framework-screenshots picture-folder\n");
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "framework screenshots: no X display (scripts/test.sh starts one); skipped\n");
        return 77;
    }
    QApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    QDir().mkpath(folder);

    // The first request fails, as without a network; the one the proxy switch sends again finds
    // a newer version.
    VelmLocalServer server;
    bool newer = false;
    server.answer = [&newer](const QByteArray&) {
        VelmHttpAnswer a;
        if (!newer) {
            a.status = 500;
            a.reason = "Internal Server Error";
            return a;
        }
        a.body = "<?xml version=\"1.0\"?><Envelope><Body><GetProductDataResult><ProVersion>2.1 (build 80)</ProVersion>"
                 "<ProFilename>Tonalyst-2.1.zip</ProFilename></GetProductDataResult></Body></Envelope>";
        return a;
    };
    // Set before the framework can send anything.
    VelmService::setEndpoint(server.url(QStringLiteral("/ProductService.asmx")));
    Velm_findStyleElement("product");
    VelmFramework::object()->setPrefsValue(QStringLiteral("checkUpdate"), QStringLiteral("0"), false);

    // The update dialog with its result, then the proxy dialog its check box opens.
    QElapsedTimer since;
    int stage = 0;
    poll([&] {
        auto* update = qobject_cast<UpdateDialog*>(QApplication::activeModalWidget());
        auto* proxy = qobject_cast<ProxyDialog*>(QApplication::activeModalWidget());
        if (stage == 0 && update && update->label->isVisible()) {
            since.start();
            stage = 1;
        } else if (stage == 1 && since.elapsed() > 500) {
            save(update, folder + QStringLiteral("update.png"));
            checkAnswerFits(update, QStringLiteral("update.png"));
            stage = 2;
            newer = true;
            QTimer::singleShot(0, update->checkBox_2, &QCheckBox::click);
        } else if (stage == 2 && proxy) {
            since.start();
            stage = 3;
        } else if (stage == 3 && proxy && since.elapsed() > 500) {
            save(proxy, folder + QStringLiteral("proxy.png"));
            proxy->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
            stage = 4;
        } else if (stage == 4 && update && update->label->text().contains(QStringLiteral("2.1"))) {
            since.start();
            stage = 5;
        } else if (stage == 5 && since.elapsed() > 500) {
            save(update, folder + QStringLiteral("update-newer.png"));
            checkAnswerFits(update, QStringLiteral("update-newer.png"));
            update->close();
            return true;
        }
        return false;
    });
    Velm_searchUpdate();
    if (stage != 5)
        problem = QStringLiteral("the update dialog did not show both results and the proxy dialog");

    Velm_splashPanel();
    SplashScreen* splash = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<SplashScreen*>(widget))
            splash = found;
    if (!splash) {
        problem = QStringLiteral("no splash screen");
    } else {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        save(splash, folder + QStringLiteral("splash.png"));
        splash->finishSplash();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "framework screenshots: %s\n", qPrintable(problem));
        return 1;
    }
    return 0;
}
