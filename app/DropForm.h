// The program's main window and the controller of one profile creation: it takes files by drop
// and by the Open command, shows the progress window and reports the result.
#pragma once
#include <QByteArray>
#include <QMainWindow>
#include <QPixmap>
#include <QString>

#include <QMessageBox>

#include "DropFormBase.h"

class PuzzleFrame;
class QTimer;
class Settings;

class DropForm : public QMainWindow
{
    Q_OBJECT
public:
    DropForm(bool batch, QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags flags = {});
    ~DropForm() override;

    // Hides the Update command when the framework's style key says exactly "false".
    void showUpdateCommand(const QString& updaterKey);
    // Replaces the progress window by a new one with the installed pictures (or a bar), shows
    // it and hides the main window.
    void openProgressWindow();

    // The exit code of a batch run once its result is known: 0 success, 2 failure, 3 aborted.
    int resultCode() const { return exitCode; }

    Ui_DropFormBase ui;
    QString datafile;
    QString profilePath;
    QByteArray referenceData;
    QByteArray measurementData;
    QPixmap headPicture;
    QTimer* closeTimer = nullptr;
    PuzzleFrame* progressWindow = nullptr;
    bool progressRaised = false;
    Settings* settings = nullptr;
    bool batch = false;
    bool autoOptimize = false;

signals:
    void openDocument(const QString& fileName);
    void datafileLoaded();
    void profileSaved();
    void profileSaveFailed();
    void profileSaveAborted();

public slots:
    void fileExit();
    void editPreferences();
    void helpAbout();
    void helpHelp();
    void helpSupport();
    void helpUpdate();
    void postMyOpenEvent(const QString& fn);
    bool chooseDatafile();
    bool setDatafile(const QString& path);
    bool loadDatafile();
    bool chooseProfileSaveName();
    bool setProfile(const QString& path);
    bool saveProfile();
    void showSuccess();
    void showFailure();
    void showAbort();
    void setAbortPending();
    void setProgress(double percent);
    void closeAfterMSec(int msec);

protected:
    void customEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // One result message over the main window, then the close timer.
    void showResult(int code, QMessageBox::Icon icon, const QString& title, const QString& text);
    QString nativeProfilePath() const;
    // A warning box over the main window with one OK button.
    void warn(const QString& title, const QString& text);
    // Ends a batch run that cannot go on, with the given code; nothing in interactive mode.
    void endBatch(int code);
    // The proposed file name of the profile and the folder and message of the storage choice.
    QString proposedProfileName() const;
    QString storageFolder(QString* message) const;

    int exitCode = 0;
};
