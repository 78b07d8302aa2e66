// Shows the program's windows on a real X display with the engine library of the build and the
// installed pictures, and saves what they draw. Two runs:
// - the windows: the main window; the About box, the support dialog and the Preferences dialog
//   opened through the main window's commands; the message for a file that cannot be used;
// - the road of one profile made from a measurement file: the name dialog, the progress window
//   at mid-run and the result message.
// Modal windows are saved from a timer while they run. Each picture is checked for what it has
// to show: the texts a person reads are drawn, the progress picture grows during the run.
// Arguments: engine folder, resource folder, picture folder and, for the road, the measurement
// file. Exit codes: 0 saved and checked, 1 a check failed, 77 no display (skipped).
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <map>

#include "../../libVelmFramework/VelmPictures.h"
#include "ApplicationPaths.h"
#include "DropForm.h"
#include "EngineBinding.h"
#include "InputOptions.h"
#include "MyThread.h"
#include "PuzzleFrame.h"
#include "Settings.h"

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

// The pixels of the picture that stand out from its most common colour, as text on its ground does.
int inkPixels(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb ground = 0;
    int most = -1;
    for (const auto& [colour, count] : counts) {
        if (count > most) {
            ground = colour;
            most = count;
        }
    }
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (std::abs(qRed(c) - qRed(ground)) + std::abs(qGreen(c) - qGreen(ground)) + std::abs(qBlue(c) - qBlue(ground)) > 96)
                ++ink;
        }
    }
    return ink;
}

// Checks that the window's picture shows the text: a label of the window holds it, the label's
// place in the picture carries drawn letters, and the label draws differently without the text.
QString checkTextDrawn(const QImage& picture, QWidget* window, const QString& text)
{
    QLabel* label = nullptr;
    for (QLabel* candidate : window->findChildren<QLabel*>()) {
        if (candidate->isVisible() && candidate->text().contains(text)) {
            label = candidate;
            break;
        }
    }
    if (!label)
        return QStringLiteral("no label shows '%1'").arg(text);
    const qreal ratio = window->devicePixelRatioF();
    const QRect area = QRect(label->mapTo(window, QPoint(0, 0)) * ratio, label->size() * ratio) & picture.rect();
    // At least the strokes of a few letters.
    if (inkPixels(picture.copy(area)) < 30)
        return QStringLiteral("the text '%1' is not drawn").arg(text);
    const QString full = label->text();
    const QImage with = label->grab().toImage();
    label->setText(QString(full).remove(text));
    const QImage without = label->grab().toImage();
    label->setText(full);
    if (with == without)
        return QStringLiteral("'%1' adds nothing to its label's picture").arg(text);
    return QString();
}

// Saves the widget's picture, checks that it reads back with the widget's size and content and
// that each of the texts is drawn.
QString save(QWidget* widget, const QString& output, const QStringList& texts = {})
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
    for (const QString& text : texts) {
        if (const QString problem = checkTextDrawn(written, widget, text); !problem.isEmpty())
            return output + QStringLiteral(": ") + problem;
    }
    std::printf("window screenshots: %s (%dx%d)\n", qPrintable(output), written.width(), written.height());
    return QString();
}

// Closes a modal dialog: a message box through its OK button, another dialog as cancelled.
void closeModal(QDialog* dialog)
{
    auto* box = qobject_cast<QMessageBox*>(dialog);
    if (box && box->button(QMessageBox::Ok))
        box->button(QMessageBox::Ok)->click();
    else
        dialog->reject();
}

// Waits for the modal dialog that matches to be the active modal window, lets it paint, saves
// it with save() and hands it to finish. Polled from a timer, so that it serves while a command
// runs the dialog's own loop.
class ModalShot
{
public:
    using Match = std::function<bool(QDialog*)>;
    using Finish = std::function<void(QDialog*)>;

    ModalShot(Match match, QString output, QStringList texts, Finish finish = closeModal)
        : problem(QStringLiteral("no dialog for %1 came up").arg(output)), match_(std::move(match)),
          output_(std::move(output)), texts_(std::move(texts)), finish_(std::move(finish))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(20);
    }
    bool done() const { return !timer_.isActive(); }

    QString problem;

private:
    void poll()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !match_(dialog))
            return;
        if (!shown_.isValid()) {
            shown_.start();
            return;
        }
        if (shown_.elapsed() < 500)
            return;
        timer_.stop();
        problem = save(dialog, output_, texts_);
        finish_(dialog);
    }

    Match match_;
    QString output_;
    QStringList texts_;
    Finish finish_;
    QElapsedTimer shown_;
    QTimer timer_;
};

ModalShot::Match named(const QString& objectName)
{
    return [objectName](QDialog* dialog) { return dialog->objectName() == objectName; };
}

ModalShot::Match boxSaying(const QString& text)
{
    return [text](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        return box && box->text().contains(text);
    };
}

// Runs a command that shows a modal dialog and saves the dialog while it runs.
QString shootModal(const std::function<void()>& command, const ModalShot::Match& match, const QString& output,
                   const QStringList& texts)
{
    ModalShot shot(match, output, texts);
    command();
    return shot.problem;
}

// Takes two pictures of the progress window each time it shows another piece: one early in the
// run and one once half the pieces are shown.
class ProgressShots : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* frame = qobject_cast<PuzzleFrame*>(watched);
        // The title follows every step of the progress, after the piece is drawn.
        if (!frame || event->type() != QEvent::WindowTitleChange || !frame->usePieces)
            return false;
        if (early.isNull() && frame->shownPiece >= 1)
            early = frame->grab().toImage();
        if (middle.isNull() && frame->shownPiece >= frame->pieceCount / 2) {
            middle = frame->grab().toImage();
            size = frame->size() * frame->devicePixelRatio();
        }
        return false;
    }

    QImage early;
    QImage middle;
    QSize size;
};

int shootWindows(const QString& folder)
{
    DropForm form(false);
    form.adjustSize();
    form.show();
    settle();
    if (const QString problem = save(&form, folder + QStringLiteral("main-window.png")); !problem.isEmpty())
        return fail(problem);
    if (form.windowTitle() != QStringLiteral("Velmora Tonalyst"))
        return fail(QStringLiteral("the window title is wrong"));

    // About and support name the engine this program bound.
    const QString engineVersion = engineVersionText().simplified();
    if (engineVersion.isEmpty())
        return fail(QStringLiteral("the engine gives no version"));
    const struct {
        void (DropForm::*command)();
        const char* objectName;
        const char* picture;
        QStringList texts;
    } dialogs[] = {
        {&DropForm::helpAbout, "AboutDialog", "about.png", {engineVersion}},
        {&DropForm::helpSupport, "SupportDialog", "support.png", {engineVersion}},
        {&DropForm::editPreferences, "PreferencesBase", "preferences.png", {}},
    };
    for (const auto& d : dialogs) {
        const QString problem = shootModal([&form, &d] { (form.*d.command)(); }, named(QString::fromLatin1(d.objectName)),
                                           folder + QString::fromLatin1(d.picture), d.texts);
        if (!problem.isEmpty())
            return fail(problem);
    }

    // A chart of RGB values is no data the program makes a profile from.
    QTemporaryDir scratch;
    const QString rgb = scratch.filePath(QStringLiteral("screen colours.txt"));
    QFile chart(rgb);
    if (!chart.open(QIODevice::WriteOnly) ||
        chart.write("CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n"
                    "BEGIN_DATA\n1 255 0 0 54 81 70\nEND_DATA\n") < 0)
        return fail(QStringLiteral("the RGB chart could not be written"));
    chart.close();
    const QString unusable = QStringLiteral("contains RGB data, which is not supported");
    const QString problem = shootModal([&form, &rgb] { form.setDatafile(rgb); }, boxSaying(unusable),
                                       folder + QStringLiteral("unusable-file.png"), {unusable});
    if (!problem.isEmpty())
        return fail(problem);
    return 0;
}

int shootProfileRoad(const QString& folder, const QString& measurements)
{
    // The profile, the preferences and the worker's files go to a folder of this run.
    QTemporaryDir scratch;
    ApplicationPaths::instance().appPath_ = scratch.path();
    DropForm form(false);
    MyThread worker(&form);
    workerThread = &worker;
    MiscSettings& preferences = MiscSettings::instance();
    preferences.profileStorage = 2;
    preferences.profileStoragePath = scratch.filePath(QStringLiteral("profiles"));
    preferences.v4 = false;
    form.adjustSize();
    form.show();
    settle();

    ProgressShots progress;
    qApp->installEventFilter(&progress);
    const QString profile = QDir::toNativeSeparators(preferences.profileStoragePath + QStringLiteral("/PSO_Uncoated_ECI2002.icm"));
    const QString created = QStringLiteral("Successfully created profile '%1'").arg(profile);
    // The name dialog is answered with the proposed name as it stands.
    QString proposal;
    ModalShot name(named(QStringLiteral("InputOptions")), folder + QStringLiteral("name-dialog.png"),
                   {QStringLiteral("Please enter a name for this profile")}, [&proposal](QDialog* dialog) {
                       proposal = static_cast<InputOptions*>(dialog)->ui->profileName_LED->text();
                       dialog->accept();
                   });
    ModalShot result(boxSaying(QStringLiteral("Successfully created profile")), folder + QStringLiteral("profile-created.png"),
                     {created});
    // Any other message ends the road: its text is the failure.
    QString otherMessage;
    QTimer others;
    QObject::connect(&others, &QTimer::timeout, [&otherMessage] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->text().contains(QStringLiteral("Successfully created profile")))
            return;
        otherMessage = box->windowTitle() + QStringLiteral(": ") + box->text();
        closeModal(box);
    });
    others.start(20);
    form.setDatafile(measurements);
    // The road ends with the result message; the limit serves a slow engine under the sanitizers.
    QElapsedTimer clock;
    clock.start();
    while (!result.done() && otherMessage.isEmpty() && clock.elapsed() < 1800000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    qApp->removeEventFilter(&progress);
    worker.wait();
    workerThread = nullptr;

    others.stop();
    if (!otherMessage.isEmpty())
        return fail(QStringLiteral("the road ended with the message '%1'").arg(otherMessage));
    if (!name.problem.isEmpty())
        return fail(name.problem);
    if (proposal != QStringLiteral("PSO_Uncoated_ECI2002.icm"))
        return fail(QStringLiteral("the name dialog proposed '%1'").arg(proposal));
    if (!result.problem.isEmpty())
        return fail(result.problem);
    if (!QFileInfo(profile).isFile())
        return fail(QStringLiteral("no profile at %1").arg(profile));

    if (progress.early.isNull() || progress.middle.isNull())
        return fail(QStringLiteral("the progress window showed no pieces"));
    if (progress.early == progress.middle)
        return fail(QStringLiteral("the progress picture did not change during the run"));
    const QString picture = folder + QStringLiteral("progress.png");
    if (!progress.middle.save(picture, "PNG"))
        return fail(QStringLiteral("%1 could not be written").arg(picture));
    const QImage written(picture);
    if (written.size() != progress.size || !velmHasContent(written))
        return fail(QStringLiteral("%1 does not show the progress window").arg(picture));
    std::printf("window screenshots: %s (%dx%d)\n", qPrintable(picture), written.width(), written.height());
    return 0;
}

}  // namespace WindowScreenshotsLocal

int main(int argc, char** argv)
{
    using namespace WindowScreenshotsLocal;
    if (argc != 4 && argc != 5)
        return fail(QStringLiteral("usage: engine-folder resource-folder picture-folder [measurement-file]"));
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "window screenshots: no X display (scripts/test.sh starts one); skipped\n");
        return 77;
    }
    QApplication app(argc, argv);
    const QString engineFolder = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[3]) + QLatin1Char('/');
    if (!bindEngineLibrary(engineFolder, QDir::separator(), QStringLiteral("vmProfiler")))
        return fail(QStringLiteral("the engine in %1 could not be bound").arg(engineFolder));
    ApplicationPaths::instance().supportPath_ = QString::fromLocal8Bit(argv[2]);
    if (argc == 5)
        return shootProfileRoad(folder, QFileInfo(QString::fromLocal8Bit(argv[4])).absoluteFilePath());
    return shootWindows(folder);
}
