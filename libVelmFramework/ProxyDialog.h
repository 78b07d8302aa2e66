// The proxy dialog: host, port, type and login of the proxy the update request goes through,
// written to the framework-scope settings store on OK.
#pragma once
#include <QDialog>

#include "ProxyDialogForm.h"

class QSettings;

class ProxyDialog : public QDialog, private Ui_ProxyDialog
{
    Q_OBJECT
public:
    ProxyDialog(QWidget* parent, QSettings* store);
    ~ProxyDialog() override;

public slots:
    void pOK();
    void pCancel();
    void pNeedLogin();

protected:
    // Esc and the title bar's close button come here as the Cancel button does.
    void reject() override;

private:
    QSettings* store_ = nullptr;
};
