#include "DropForm.h"

#include <QApplication>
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
#include "MacApp.h"
#include "MyThread.h"
#include "PuzzleFrame.h"
#include "Settings.h"
#include "VMStyle.h"
#include "VelmExports.h"

// The window icon lives in the program library's resources, which a static library must register.
static void dropFormInitResources()
{
    Q_INIT_RESOURCE(tonalyst);
}

namespace DropFormLocal {

QString tr(const char* text)
{
    return QCoreApplication::translate("DropForm", text);
}

}  // namespace DropFormLocal

DropForm::DropForm(bool batch_, QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QMainWindow(parent, flags), batch(batch_)
{
    using DropFormLocal::tr;
    if (name)
        setObjectName(QString::fromLatin1(name));
    ui.setupUi(this);

    const QString picture =
        ApplicationPaths::instance().supportPath_ + QDir::separator() + QStringLiteral("dropFormImage.png");
    if (headPicture.load(picture, "PNG"))
        ui.pixmapLabelHead->setPixmap(headPicture);

    settings = new Settings();
    settings->restore(false);

    statusBar()->hide();
    setWindowTitle(tr("Velmora Tonalyst"));
    setAcceptDrops(true);

    QFont larger = ui.textLabelMessage->font();
    larger.setPointSize(larger.pointSize() + 12);
    ui.textLabelMessage->setFont(larger);

    dropFormInitResources();
    setWindowIcon(QIcon(QStringLiteral(":/tonalyst/tonalyst.png")));

    ui.helpAboutAction->setMenuRole(QAction::AboutRole);
    ui.editPreferencesAction->setMenuRole(QAction::PreferencesRole);
    ui.fileExitAction->setMenuRole(QAction::QuitRole);

    showUpdateCommand(QString::fromUtf8(Velm_findStyleElement("updater")));

    connect(this, &DropForm::openDocument, this, &DropForm::postMyOpenEvent, Qt::QueuedConnection);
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
    if (settings)
        settings->save(false);
    delete settings;
    delete closeTimer;
    delete progressWindow;
}

void DropForm::showUpdateCommand(const QString& updaterKey)
{
    ui.helpUpdateAction->setVisible(updaterKey != QLatin1String("false"));
}

void DropForm::fileExit()
{
    QApplication::closeAllWindows();
}

void DropForm::editPreferences()
{
    // The Preferences dialog is not part of the program yet.
}

void DropForm::helpAbout()
{
    Velm_aboutPanel(engineVersionText().toLatin1().constData());
}

void DropForm::helpHelp()
{
    Velm_showHelp();
}

void DropForm::helpSupport()
{
    Velm_showSupport(engineVersionText().toLatin1().constData());
}

void DropForm::helpUpdate()
{
    Velm_searchUpdate();
}

void DropForm::postMyOpenEvent(const QString& fn)
{
    QCoreApplication::postEvent(this, new MyOpenEvent(fn));
}

bool DropForm::chooseDatafile()
{
    const QString path = QFileDialog::getOpenFileName(this, DropFormLocal::tr("Choose measurement data"), QDir::homePath());
    if (path.isEmpty())
        return false;
    return setDatafile(path);
}

bool DropForm::setDatafile(const QString& path)
{
    // The classification of the file comes with the data-file step; until then the path is kept.
    datafile = path;
    return false;
}

void DropForm::setAbortPending()
{
    if (workerThread)
        workerThread->setAbortPending();
}

void DropForm::openProgressWindow()
{
    delete progressWindow;
    progressRaised = false;
    progressWindow = new PuzzleFrame(nullptr, nullptr, Qt::Window | Qt::FramelessWindowHint);
    if (progressWindow->loadPieces(ApplicationPaths::instance().supportPath_, VMStyle::progress,
                                   QStringLiteral(".png"))) {
        progressWindow->setWindowOpacity(VMStyle::transparency);
    } else {
        const QRect client = geometry();
        progressWindow->setGeometry(client.left(), client.top() + client.height() / 2, client.width(), 50);
        progressWindow->showProgress(0, DropFormLocal::tr("Calculating ... %p% (press ESC to abort)"));
    }
    progressWindow->show();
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
        if (!progressRaised) {
            progressWindow->raise();
            progressRaised = true;
        }
        progressWindow->setWindowTitle(DropFormLocal::tr("Progress: %1%").arg(qRound(percent)));
    }
    QCoreApplication::processEvents();
}

QString DropForm::nativeProfilePath() const
{
    return QDir::toNativeSeparators(profilePath);
}

void DropForm::showResult(int code, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    if (batch)
        exitCode = code;
    QMessageBox box(icon, title, text, QMessageBox::NoButton, this);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    QPushButton* openFolder = nullptr;
    if (code == 0)
        openFolder = box.addButton(DropFormLocal::tr("Open directory..."), QMessageBox::ActionRole);
    box.exec();
    // The desktop's file manager shows the profile's folder; it cannot select the file itself.
    if (openFolder && box.clickedButton() == openFolder)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(profilePath).absolutePath()));
    closeAfterMSec(1000);
}

void DropForm::showSuccess()
{
    using DropFormLocal::tr;
    showResult(0, QMessageBox::Information, tr("Profile creation successful"),
               tr("Successfully created profile '%1'").arg(nativeProfilePath()));
}

void DropForm::showFailure()
{
    using DropFormLocal::tr;
    showResult(2, QMessageBox::Warning, tr("Profile creation failed"),
               tr("Failed to create profile '%1'").arg(nativeProfilePath()));
}

void DropForm::showAbort()
{
    using DropFormLocal::tr;
    showResult(3, QMessageBox::Information, tr("Profile creation aborted"),
               tr("Creation of profile '%1' aborted").arg(nativeProfilePath()));
}

void DropForm::closeAfterMSec(int msec)
{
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
    switch (static_cast<int>(event->type())) {
    case ProfilingProgressEvent::EventType: {
        const auto* progress = static_cast<ProfilingProgressEvent*>(event);
        setProgress(100.0 * progress->done / (progress->total + 1.0));
        break;
    }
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
        setDatafile(static_cast<MyOpenEvent*>(event)->fileName);
        break;
    default:
        break;
    }
}

void DropForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && workerThread && workerThread->isRunning()) {
        event->accept();
        setAbortPending();
    } else {
        event->ignore();
    }
}

void DropForm::dragEnterEvent(QDragEnterEvent* event)
{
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
    const QString path = urls.first().toLocalFile();
    event->setDropAction(event->proposedAction());
    event->accept();
    emit openDocument(path);
}
