// The online update check, manual (a modal dialog with a progress animation, then the result)
// or automatic (hidden, shown only for a newer version when the user asked for automatic checks).
#pragma once
#include <QDialog>
#include <QPointer>
#include <QString>
#include <memory>

#include "UpdateDialogForm.h"

class QSettings;
class QTimer;
class VelSOAPRequest;
class VelmFramework;

class UpdateDialog : public QDialog, public Ui_UpdateDialog
{
    Q_OBJECT
public:
    UpdateDialog(QWidget* parent, VelmFramework* framework);
    ~UpdateDialog() override;

    // Decides whether to check, sends the request and, for a manual check, runs the dialog.
    void start(const QString& vendor, const QString& product, const QString& installedVersion,
               const QString& productId, bool manual);

    // True when latest names a newer version than installed: dotted numbers compare as numbers,
    // what follows them as text.
    static bool isNewer(const QString& installed, const QString& latest);

    // The newest request; replaced ones are disconnected.
    QPointer<VelSOAPRequest> request;

public slots:
    void processTimer();
    void updateLabel(int code);
    void linkClicked(const QString& link);
    void autoCheckClicked();
    void proxyClicked();

private:
    void sendRequest();

    QTimer* progressTimer_ = nullptr;
    int progressValue_ = 0;
    VelmFramework* framework_ = nullptr;
    QString vendor_;
    QString product_;
    QString installedVersion_;
    QString productId_;
    bool manual_ = false;
    std::unique_ptr<QSettings> frameworkSettings_;
};
