// The support dialog: how to reach the maker's support, what a request should hold, and a mail
// link with a prepared subject and body.
#pragma once
#include <QDialog>
#include <QUrl>

#include "SupportDialogForm.h"

class VelmFramework;

class SupportDialog : public QDialog, private Ui_SupportDialog
{
    Q_OBJECT
public:
    explicit SupportDialog(QWidget* parent);
    ~SupportDialog() override;

    void fillText(VelmFramework* framework);

    // The mailto link the text offers; subject and body percent-encoded, line breaks as CR LF.
    static QUrl mailLink(const QString& address, const QString& subject, const QString& body);

public slots:
    void linkClicked(const QString& link);

private:
    VelmFramework* framework_ = nullptr;
};
