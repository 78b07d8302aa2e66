/*
 * Turns measurement files or a profile into a new profile through one main window. A dropped file
 * travels as a queued signal and a posted event to setDatafile, while a file from the menu gets
 * there directly; loadDatafile then collects reference and measurement data until both are there.
 * Next the name dialog fixes the target path and saveProfile starts the worker thread. The
 * worker's events return through customEvent, which moves the progress window or leads to a result
 * box and the end of the program. In a batch run endBatch ends the program early with an exit
 * code.
 */
#include "DropForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

#include "ApplicationPaths.h"
#include "EngineBinding.h"
#include "InputOptions.h"
#include "MacApp.h"
#include "MyThread.h"
#include "Preferences.h"
#include "ProfSettings.h"
#include "ProfileLocations.h"
#include "PuzzleFrame.h"
#include "Settings.h"
#include "VMStyle.h"
#include "VelmExports.h"

#include <algorithm>
#include <cstring>
#include <memory>

// The window icon lives in the program library's resources, which a static library must register.
static void dropFormInitResources()
{
    // The macro declares a function of the resource system, so it has to stand in a function
    // outside any namespace.
    Q_INIT_RESOURCE(tonalyst);
}

DropForm::DropForm(bool batch_, QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QMainWindow(parent, flags), batch(batch_)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    ui.setupUi(this);

    const QString picture =
        ApplicationPaths::instance().supportPath_ + QDir::separator() + QStringLiteral("dropFormImage.png");
    // The picture is optional: if it cannot be loaded, the label keeps what the form gave it.
    if (headPicture.load(picture, "PNG"))
        ui.pixmapLabelHead->setPixmap(headPicture);

    // The window owns this object; the destructor saves and deletes it.
    settings = new Settings();
    settings->restore(false);

    statusBar()->hide();
    setWindowTitle(tr("Velmora Tonalyst"));
    setAcceptDrops(true);

    QFont larger = ui.textLabelMessage->font();
    larger.setPointSize(larger.pointSize() + 12);
    ui.textLabelMessage->setFont(larger);

    // The resource must be registered before the icon is looked up, or the ":/" path finds
    // nothing.
    dropFormInitResources();
    setWindowIcon(QIcon(QStringLiteral(":/tonalyst/tonalyst.png")));

    // The roles let Qt move these entries to the application menu on macOS.
    ui.helpAboutAction->setMenuRole(QAction::AboutRole);
    ui.editPreferencesAction->setMenuRole(QAction::PreferencesRole);
    ui.fileExitAction->setMenuRole(QAction::QuitRole);

    showUpdateCommand(QString::fromUtf8(Velm_findStyleElement("updater")));

    // All connections here are queued, so a slot runs after the code that emitted the signal has
    // returned to the event loop. Slots that open modal dialogs therefore do not block a drop, a
    // menu action or an event handler in the middle of its work.
    connect(this, &DropForm::openDocument, this, &DropForm::postMyOpenEvent, Qt::QueuedConnection);
    connect(this, &DropForm::datafileLoaded, this, &DropForm::chooseProfileSaveName, Qt::QueuedConnection);
    connect(ui.actionOpen, &QAction::triggered, this, &DropForm::chooseDatafile, Qt::QueuedConnection);
    connect(ui.helpHelpAction, &QAction::triggered, this, &DropForm::helpHelp, Qt::QueuedConnection);
    connect(ui.helpAboutAction, &QAction::triggered, this, &DropForm::helpAbout, Qt::QueuedConnection);
    connect(ui.helpSupportAction, &QAction::triggered, this, &DropForm::helpSupport, Qt::QueuedConnection);
    connect(ui.helpUpdateAction, &QAction::triggered, this, &DropForm::helpUpdate, Qt::QueuedConnection);
    connect(ui.editPreferencesAction, &QAction::triggered, this, &DropForm::editPreferences, Qt::QueuedConnection);
    connect(ui.fileExitAction, &QAction::triggered, this, &DropForm::fileExit, Qt::QueuedConnection);
    connect(this, &DropForm::profileSaved, this, &DropForm::showSuccess, Qt::QueuedConnection);
    connect(this, &DropForm::profileSaveFailed, this, &DropForm::showFailure, Qt::QueuedConnection);
    connect(this, &DropForm::profileSaveAborted, this, &DropForm::showAbort, Qt::QueuedConnection);
}

DropForm::~DropForm()
{
    // Saving has to come before the deletion.
    if (settings)
        settings->save(false);
    delete settings;
    // The timer and the progress window are made without a parent, so Qt does not delete them with
    // this window. Either may still be null, which delete accepts.
    delete closeTimer;
    delete progressWindow;
}

void DropForm::showUpdateCommand(const QString& updaterKey)
{
    // Nothing but the exact text "false" hides the command; a missing or different style element
    // leaves it visible.
    ui.helpUpdateAction->setVisible(updaterKey != QLatin1String("false"));
}

void DropForm::fileExit()
{
    // Each window is asked to close, so one of them can still refuse, which a direct exit would
    // not allow.
    QApplication::closeAllWindows();
}

void DropForm::editPreferences()
{
    // The dialog works on the window's own settings object, the one that the destructor saves.
    Preferences dialog(settings);
    dialog.exec();
}

void DropForm::helpAbout()
{
    // The temporary byte array lives until the call returns, so the pointer is good for the
    // duration of the call and must not be kept.
    Velm_aboutPanel(displayedEngineVersion().toLatin1().constData());
}

void DropForm::helpHelp()
{
    Velm_showHelp();
}

void DropForm::helpSupport()
{
    Velm_showSupport(displayedEngineVersion().toLatin1().constData());
}

void DropForm::helpUpdate()
{
    Velm_searchUpdate();
}

void DropForm::postMyOpenEvent(const QString& fn)
{
    // Qt takes over the event and deletes it after delivery to customEvent, so it must come from
    // new.
    QCoreApplication::postEvent(this, new MyOpenEvent(fn));
}

bool DropForm::chooseDatafile()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Choose measurement data"), QDir::homePath());
    if (path.isEmpty())
        return false;
    return setDatafile(path);
}

bool DropForm::setDatafile(const QString& path)
{
    // A new file is refused while a job runs, which leaves datafile and the collected data
    // unchanged until the worker is done.
    if (workerThread && workerThread->isRunning()) {
        warn(tr("Already running"), tr("Profile creation is already in progress."));
        return false;
    }
    datafile = path;
    return loadDatafile();
}

void DropForm::warn(const QString& title, const QString& text)
{
    QMessageBox::warning(this, title, text, QMessageBox::Ok);
}

void DropForm::endBatch(int code)
{
    // Interactive runs pass through without effect, so error paths can call this without asking
    // for the mode.
    if (!batch)
        return;
    // The code is also stored, because closeAfterMSec ends the program with exitCode later. 4
    // stands for input that cannot be used or a job that did not start, 3 for a cancelled name
    // dialog.
    exitCode = code;
    QCoreApplication::exit(code);
}

namespace DropFormLocal {

// The masks of one classification and the field names that fill them, tried in this order.
enum ClassMask { MaskCMY, MaskRGB, MaskLAB, MaskXYZ, MaskSpectral, MaskCMYK, MaskCount };

// Each field name adds one bit to its mask, so a colour space is complete when all its bits are
// set: 1 + 2 + 4 = 7 for three channels and 15 for CMYK.
struct ClassToken {
    const char* text;
    ClassMask mask;
    int bit;
};

// The names are matched at any byte, so "380" is also found inside a longer field name. "CMY_C"
// does not match within "CMYK_C", because the fourth character differs. Three wavelengths stand
// for a whole spectrum.
constexpr ClassToken classTokens[] = {
    {"CMY_C", MaskCMY, 1},  {"CMY_M", MaskCMY, 2},   {"CMY_Y", MaskCMY, 4},   {"RGB_R", MaskRGB, 1},
    {"RGB_G", MaskRGB, 2},  {"RGB_B", MaskRGB, 4},   {"LAB_L", MaskLAB, 1},   {"LAB_A", MaskLAB, 2},
    {"LAB_B", MaskLAB, 4},  {"XYZ_X", MaskXYZ, 1},   {"XYZ_Y", MaskXYZ, 2},   {"XYZ_Z", MaskXYZ, 4},
    {"CMYK_C", MaskCMYK, 1}, {"CMYK_M", MaskCMYK, 2}, {"CMYK_Y", MaskCMYK, 4}, {"CMYK_K", MaskCMYK, 8},
    {"380", MaskSpectral, 1}, {"390", MaskSpectral, 2}, {"730", MaskSpectral, 4},
};

// Scans the data-format section of a CGATS text; false when the text has none.
bool scanDataFormat(const QByteArray& text, int masks[MaskCount])
{
    const qsizetype size = text.size();
    qsizetype begin = -1;
    for (qsizetype from = 0; (from = text.indexOf("BEGIN_DATA_FORMAT", from)) >= 0; ++from) {
        // The marker has 17 characters, so the 18 demands at least one more byte after it; a
        // marker that ends the text does not count. The end marker, with 15 characters, is tested
        // against 16 in the same way.
        if (from + 18 <= size) {
            begin = from;
            break;
        }
    }
    if (begin < 0)
        return false;
    qsizetype end = -1;
    // The search starts behind the opening marker, so an end marker that stands earlier in the
    // text is not paired with it.
    for (qsizetype from = begin + 18; (from = text.indexOf("END_DATA_FORMAT", from)) >= 0; ++from) {
        if (from + 16 <= size) {
            end = from;
            break;
        }
    }
    if (end < 0)
        return false;
    const char* bytes = text.constData();
    for (qsizetype p = begin + 18; p < end - 1;) {
        qsizetype next = p + 1;
        for (const ClassToken& token : classTokens) {
            const qsizetype length = static_cast<qsizetype>(std::strlen(token.text));
            // The length test comes first and keeps the comparison inside the text.
            if (p + length <= size && std::memcmp(bytes + p, token.text, static_cast<size_t>(length)) == 0) {
                masks[token.mask] |= token.bit;
                // The jump also skips the separator after the name. In "CMYK_C CMYK_M" the match
                // at 0 leads on to 0 + 6 + 1 = 7, the start of the second name, and the CMYK mask
                // goes from 1 to 3. Without a match the scan moves on by one byte.
                next = p + length + 1;
                break;
            }
        }
        p = next;
    }
    // This reports that a section was found, not that any field in it was recognised; the masks
    // may all still be 0.
    return true;
}

// The device space of a profile, as the masks it fills.
void classifyProfile(const QString& path, int masks[MaskCount])
{
    const EngineFunctions& f = engine();
    // Without this engine function the masks stay 0, and loadDatafile then finds no RGB or CMY
    // space to object to.
    if (!f.HLNewFileSpecRef)
        return;
    HLFileSpecRef spec = f.HLNewFileSpecRef();
    HLICCProfileRef profile = f.HLNewICCProfileRef();
    f.HLName2FileSpec(spec, path.toUtf8().constData());
    f.HLReadProfile(profile, spec);
    HLTrafoRef trafo = nullptr;
    f.HLGetICCProfileTrafo(&trafo, profile, 1, 3);
    // A profile that yields no transform counts as type 0, which matches none of the spaces below.
    const uint32_t type = trafo ? f.HLGetTrafoSrcType(trafo) : 0;
    // The masks are filled completely at once, so loadDatafile can test profiles and text files
    // with the same comparisons.
    if (type == 0x434D594Bu)  // 'CMYK'
        masks[MaskCMYK] = 15;
    else if (type == 0x52474220u)  // 'RGB '
        masks[MaskRGB] = 7;
    else if (type == 0x434D5920u)  // 'CMY '
        masks[MaskCMY] = 7;
    f.HLFreeFileSpecRef(spec);
    f.HLFreeICCProfileRef(profile);
    // The transform is freed only when there is one; the other two handles are freed on every way
    // through.
    if (trafo)
        f.HLFreeHLTrafoRef(trafo);
}

}  // namespace DropFormLocal

bool DropForm::loadDatafile()
{
    using namespace DropFormLocal;
    int masks[MaskCount] = {};
    // A profile is classified through the engine and its content is not read here, so it leaves
    // referenceData and measurementData as they are.
    const bool profileInput = isProfilePath(datafile);
    const QString native = QDir::toNativeSeparators(datafile);
    if (profileInput) {
        classifyProfile(datafile, masks);
    } else {
        QFile file(datafile);
        if (datafile.isEmpty() || !file.open(QIODevice::ReadOnly)) {
            warn(tr("Open failed"), tr("Failed to open file '%1'").arg(native));
            endBatch(4);
            return false;
        }
        const QByteArray text = file.readAll();
        file.close();
        if (text.isEmpty()) {
            warn(tr("Read failed"), tr("Failed to read file '%1'").arg(native));
            endBatch(4);
            return false;
        }
        if (!scanDataFormat(text, masks)) {
            endBatch(4);
            return false;
        }
        // One file can supply both parts, and a part that it lacks keeps the value from an earlier
        // file. That is how a reference file and a measurement file dropped one after the other,
        // in either order, complete each other.
        if (masks[MaskLAB] == 7 || masks[MaskXYZ] == 7 || masks[MaskSpectral] == 7)
            measurementData = text;
        if (masks[MaskCMYK] == 15)
            referenceData = text;
    }

    // A complete CMYK set takes precedence: a file with CMYK and RGB fields is accepted, one with
    // RGB alone is refused.
    if (masks[MaskCMYK] != 15 && (masks[MaskRGB] == 7 || masks[MaskCMY] == 7)) {
        // The macro marks the texts for translation without translating them; tr(message) below
        // does that at run time. RGB is named when both sets are complete.
        const char* message = masks[MaskRGB] == 7
                                  ? QT_TRANSLATE_NOOP("DropForm", "File '%1' contains RGB data, which is not supported")
                                  : QT_TRANSLATE_NOOP("DropForm", "File '%1' contains CMY data, which is not supported");
        warn(tr("Unsupported device space"), tr(message).arg(native));
        referenceData.clear();
        endBatch(4);
        return false;
    }
    // A profile is enough on its own, while text data must have both parts. The signal is queued,
    // so the name dialog opens after this method has returned.
    if (profileInput || (!referenceData.isEmpty() && !measurementData.isEmpty())) {
        emit datafileLoaded();
        return true;
    }
    // A batch run cannot wait for a second file, so an incomplete pair ends it here with a message
    // about the missing part and code 4.
    if (batch) {
        QMessageBox box;
        // Without a title of its own the box would be named after the executable.
        box.setWindowTitle(VMStyle::product);
        box.setText(tr("Error creating profile"));
        if (referenceData.isEmpty() && !measurementData.isEmpty())
            box.setInformativeText(tr("No reference data found in export data file (need CMYK/RGB data)"));
        else if (referenceData.isEmpty())
            box.setInformativeText(
                tr("No reference or measurement data found in export data file (need CMYK/RGB and Lab/XYZ data)"));
        else
            box.setInformativeText(tr("No measurement data found in export data file (need Lab/XYZ data)"));
        box.exec();
        endBatch(4);
        return true;
    }
    // In an interactive run the label asks for the part that is still missing, and the next file
    // passes through this method again.
    if (!referenceData.isEmpty())
        ui.textLabelMessage2->setText(tr("Please drop measurement file"));
    else if (!measurementData.isEmpty())
        ui.textLabelMessage2->setText(tr("Please drop reference file"));
    else
        ui.textLabelMessage2->setText(QString());
    return true;
}

QString DropForm::proposedProfileName() const
{
    // A name chosen earlier in this session is offered again before one is derived from the data
    // file.
    if (!profilePath.isEmpty())
        return QFileInfo(profilePath).fileName();
    // Only the file name is cut, so that a dot in a folder name does not count.
    const qsizetype slash = std::max(datafile.lastIndexOf(QLatin1Char('/')), datafile.lastIndexOf(QDir::separator()));
    // Without any separator slash is -1, and mid(0) takes the whole text.
    QString name = datafile.mid(slash + 1);
    // The double ending is looked for first, since a cut at the last dot would leave ".pro"
    // behind: "proof.pro.cie" and "proof.txt" both become "proof.icm".
    qsizetype cut = name.lastIndexOf(QLatin1String(".pro.CIE"), -1, Qt::CaseInsensitive);
    if (cut < 0)
        cut = name.lastIndexOf(QLatin1Char('.'));
    // A dot at the very start is not cut, so ".txt" becomes ".txt.icm" and not a bare ".icm".
    if (cut > 0)
        name.truncate(cut);
    return name + QStringLiteral(".icm");
}

// The message is written on every path, so the pointer must not be null. Storage 1 is the user's
// folder, 2 the custom folder, and any other value the computer's.
QString DropForm::storageFolder(QString* message) const
{
    const MiscSettings& preferences = MiscSettings::instance();
    if (preferences.profileStorage == 1) {
        *message = tr("Saving the profile in your user folder.");
        return ProfileLocations::instance().userProfilesFolder;
    }
    // A custom choice without a folder would write into the root folder: the computer's is used.
    if (preferences.profileStorage == 2 && !preferences.profileStoragePath.isEmpty()) {
        *message = tr("Saving the profile in custom folder.");
        return preferences.profileStoragePath;
    }
    *message = tr("Saving the profile in the computer folder.");
    return ProfileLocations::instance().systemProfilesFolder;
}

bool DropForm::chooseProfileSaveName()
{
    const QString proposal = proposedProfileName();
    QString message;
    const QString folder = storageFolder(&message);
    ApplicationPaths::ensureFolder(folder, true);
    QString path;
    // Each round shows a new dialog with the original proposal. The loop is left by cancelling or
    // with a name that is free or may be overwritten; an empty name or a refused overwrite starts
    // the next round.
    for (;;) {
        auto dialog = std::make_unique<InputOptions>(nullptr);
        dialog->ui->currentLocation_LBL->setText(message);
        dialog->ui->profileName_LED->setText(proposal);
        const int result = dialog->exec();
        const QString name = dialog->ui->profileName_LED->text();
        // The check box is read before the result is tested, so the choice is kept even when the
        // dialog is cancelled.
        autoOptimize = dialog->ui->optimize_CBX->checkState() == Qt::Checked;
        // 0 is the result of a rejected QDialog.
        if (result == 0) {
            endBatch(3);
            return false;
        }
        if (name.isEmpty())
            continue;
        path = folder + QDir::separator() + name;
        // "print.icc" stays as it is, while "print" becomes "print.icm". The ending must be
        // settled before the test for an existing file, which has to see the final path.
        if (!path.endsWith(QLatin1String(".icc")) && !path.endsWith(QLatin1String(".icm")))
            path += QStringLiteral(".icm");
        if (QFile::exists(path)) {
            // No is the default button, so pressing Enter by habit does not overwrite a profile.
            const auto answer = QMessageBox::question(
                this, tr("Overwrite file?"), tr("A file with this name already exist! Do you want to overwrite it?"),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            if (answer != QMessageBox::Yes)
                continue;
        }
        break;
    }
    return setProfile(path);
}

bool DropForm::setProfile(const QString& path)
{
    // The path is kept for the job, for the result messages and for the next name proposal.
    profilePath = path;
    const bool started = saveProfile();
    if (!started)
        endBatch(4);
    return started;
}

bool DropForm::saveProfile()
{
    // A job needs both parts of the data, unless the data file's path contains .icc or .icm, which
    // marks it as a profile.
    if ((referenceData.isEmpty() || measurementData.isEmpty()) && !datafile.contains(QLatin1String(".icc")) &&
        !datafile.contains(QLatin1String(".icm")))
        return false;
    if (workerThread && workerThread->isRunning()) {
        warn(tr("Already running"), tr("Profile creation is already in progress."));
        return false;
    }
    if (!workerThread)
        return false;
    // The progress window has to be there before the thread starts, so that the first progress
    // event finds it.
    openProgressWindow();
    ProfSettings record;
    record.profileName = profilePath;
    record.inputName = datafile;
    record.dcsData = referenceData.constData();
    record.pcsData = measurementData.constData();
    const MiscSettings& preferences = MiscSettings::instance();
    record.v4 = preferences.v4;
    record.defaultRI = preferences.defaultRI;
    record.measurementCorrection = autoOptimize ? QStringLiteral("7") : QStringLiteral("0");
    // The job must be handed over before start(), because the thread begins to run with it at
    // once.
    workerThread->setJob(record);
    workerThread->start(QThread::InheritPriority);
    return true;
}

void DropForm::setAbortPending()
{
    // This merely asks the worker to stop. The window reacts when the worker's aborted event
    // arrives in customEvent.
    if (workerThread)
        workerThread->setAbortPending();
}

void DropForm::openProgressWindow()
{
    // A window left from an earlier job is replaced, and its connection goes with it; delete
    // accepts the null of the first job.
    delete progressWindow;
    progressRaised = false;
    progressWindow = new PuzzleFrame(nullptr, nullptr, Qt::Window | Qt::FramelessWindowHint);
    if (progressWindow->loadPieces(ApplicationPaths::instance().supportPath_, VMStyle::progress,
                                   QStringLiteral(".png"))) {
        progressWindow->setWindowOpacity(VMStyle::transparency);
    } else {
        // Without the pictures a plain bar 50 pixels high takes the place of the form, starting at
        // half its height: a form at top 100 with a height of 400 puts the bar at 100 + 200 = 300.
        const QRect client = geometry();
        progressWindow->setGeometry(client.left(), client.top() + client.height() / 2, client.width(), 50);
        progressWindow->showProgress(0, tr("Calculating ... %p% (press ESC to abort)"));
    }
    progressWindow->show();
    // The form is hidden while the job runs and gets no key presses, so Escape has to come from
    // the progress window.
    connect(progressWindow, &PuzzleFrame::escapePressed, this, &DropForm::setAbortPending);
    hide();
}

void DropForm::setProgress(double percent)
{
    if (progressWindow) {
        if (progressWindow->usePieces)
            progressWindow->showPieces(PuzzleFrame::pieceForPercent(percent, progressWindow->pieceCount));
        else
            progressWindow->showProgress(percent, QString());
        // The window is raised once per job; raising it at each step would keep covering whatever
        // the user brings to the front.
        if (!progressRaised) {
            progressWindow->raise();
            progressRaised = true;
        }
        progressWindow->setWindowTitle(tr("Progress: %1%").arg(qRound(percent)));
    }
    // This lets the window repaint and Escape get through between progress events. Other events
    // are delivered inside this call too, so customEvent can be entered again before it returns.
    QCoreApplication::processEvents();
}

QString DropForm::nativeProfilePath() const
{
    return QDir::toNativeSeparators(profilePath);
}

void DropForm::showResult(int code, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    // An interactive run keeps its exitCode untouched, so a failed or aborted job shows in the
    // exit code of batch runs only.
    if (batch)
        exitCode = code;
    QMessageBox box(icon, title, text, QMessageBox::NoButton, this);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    QPushButton* openFolder = nullptr;
    // The extra button is offered for success alone, and the null pointer in the other cases keeps
    // the test after the box from matching.
    if (code == 0)
        openFolder = box.addButton(tr("Open directory..."), QMessageBox::ActionRole);
    box.exec();
    // The desktop's file manager shows the profile's folder; it cannot select the file itself.
    if (openFolder && box.clickedButton() == openFolder)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(profilePath).absolutePath()));
    // Whatever the result, the program ends one second after the box is closed.
    closeAfterMSec(1000);
}

void DropForm::showSuccess()
{
    showResult(0, QMessageBox::Information, tr("Profile creation successful"),
               tr("Successfully created profile '%1'").arg(nativeProfilePath()));
}

void DropForm::showFailure()
{
    showResult(2, QMessageBox::Warning, tr("Profile creation failed"),
               tr("Failed to create profile '%1'").arg(nativeProfilePath()));
}

void DropForm::showAbort()
{
    // Code 3 is shared with a cancelled name dialog, so a caller of a batch run sees both as the
    // user's abort.
    showResult(3, QMessageBox::Information, tr("Profile creation aborted"),
               tr("Creation of profile '%1' aborted").arg(nativeProfilePath()));
}

void DropForm::closeAfterMSec(int msec)
{
    // A timer that is still waiting is replaced, so the latest call decides when the program ends.
    if (closeTimer) {
        closeTimer->stop();
        delete closeTimer;
    }
    closeTimer = new QTimer();
    closeTimer->setSingleShot(true);
    // A batch run ends with the code of its result; an interactive one quits normally.
    connect(closeTimer, &QTimer::timeout, qApp, [this] { QCoreApplication::exit(exitCode); });
    closeTimer->start(msec);
}

void DropForm::customEvent(QEvent* event)
{
    // The cast to int allows the program's own event numbers as cases, which are not values of the
    // QEvent enumeration.
    switch (static_cast<int>(event->type())) {
    case ProfilingProgressEvent::EventType: {
        const auto* progress = static_cast<ProfilingProgressEvent*>(event);
        // The added 1.0 avoids a division by zero for a total of 0 and keeps the value below 100
        // until the success event: 99 of 99 steps give 99 percent.
        setProgress(100.0 * progress->done / (progress->total + 1.0));
        break;
    }
    // The three end events are turned into queued signals, so the modal result box opens after
    // this handler has returned.
    case ProfilingSuccessfulEvent::EventType:
        emit profileSaved();
        break;
    case ProfilingFailedEvent::EventType:
        emit profileSaveFailed();
        break;
    case ProfilingAbortedEvent::EventType:
        emit profileSaveAborted();
        break;
    case MyOpenEvent::EventType:
        // This is the far end of postMyOpenEvent; a file that arrives during a job is turned away
        // by setDatafile.
        setDatafile(static_cast<MyOpenEvent*>(event)->fileName);
        break;
    default:
        break;
    }
}

void DropForm::keyPressEvent(QKeyEvent* event)
{
    // Escape is taken only while a job runs; otherwise the event is ignored and can go on to a
    // parent.
    if (event->key() == Qt::Key_Escape && workerThread && workerThread->isRunning()) {
        event->accept();
        setAbortPending();
    } else {
        event->ignore();
    }
}

void DropForm::dragEnterEvent(QDragEnterEvent* event)
{
    // Any URL is accepted at this point; its content is judged later by loadDatafile.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void DropForm::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty())
        return;
    // The first URL is used and further ones are dropped. A URL that is not a local file gives an
    // empty path.
    const QString path = urls.first().toLocalFile();
    event->setDropAction(event->proposedAction());
    event->accept();
    // The queued signal lets the drop finish first, so the program the file came from does not
    // wait for the loading or its messages.
    emit openDocument(path);
}
