#include "ProxyDialog.h"

#include <QIntValidator>
#include <QSettings>

#include "VelmDialogLook.h"
#include "VelmProxy.h"
#include "VelmService.h"

ProxyDialog::ProxyDialog(QWidget* parent, QSettings* store)
    : QDialog(parent, Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint), store_(store)
{
    setupUi(this);
    QFont font = this->font();
    font.setPixelSize(13);
    setFont(font);
    checkBoxNeedLogin->setFont(font);

    VelmDialogLook::apply(this, back);

    lineEditHost->setText(store_->value(QStringLiteral("phost")).toString());
    lineEditPort->setValidator(new QIntValidator(1, 65535, this));
    lineEditPort->setText(store_->value(QStringLiteral("pport")).toString());
    comboBoxType->setCurrentIndex(store_->value(QStringLiteral("ptype")).toString() == QLatin1String("SOCKS5") ? 1 : 0);
    checkBoxNeedLogin->setChecked(store_->value(QStringLiteral("plogin"), false).toBool());
    pNeedLogin();
    lineEditUser->setText(store_->value(QStringLiteral("puser")).toString());
    lineEditPassword->setText(VelmProxy::unscramble(store_->value(QStringLiteral("ppassword")).toByteArray(), VelmService::proxyKey()));

    connect(buttonBox, &QDialogButtonBox::accepted, this, &ProxyDialog::pOK);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &ProxyDialog::pCancel);
    connect(checkBoxNeedLogin, &QCheckBox::clicked, this, &ProxyDialog::pNeedLogin);
}

ProxyDialog::~ProxyDialog() = default;

void ProxyDialog::pNeedLogin()
{
    const bool login = checkBoxNeedLogin->isChecked();
    for (QWidget* widget : std::initializer_list<QWidget*>{labelUser, labelPassword, lineEditUser, lineEditPassword})
        widget->setEnabled(login);
}

void ProxyDialog::pOK()
{
    if (lineEditHost->text().isEmpty() || lineEditPort->text().isEmpty()) {
        store_->setValue(QStringLiteral("puseproxy"), false);
        store_->sync();
        accept();
        return;
    }
    store_->setValue(QStringLiteral("puseproxy"), true);
    store_->setValue(QStringLiteral("phost"), lineEditHost->text());
    store_->setValue(QStringLiteral("pport"), lineEditPort->text());
    store_->setValue(QStringLiteral("ptype"), comboBoxType->currentText());
    if (checkBoxNeedLogin->isChecked()) {
        // The file holds the password's (only obfuscated) form: no one but its owner reads it.
        store_->sync();
        VelmProxy::makeOwnerOnly(*store_);
        store_->setValue(QStringLiteral("plogin"), true);
        store_->setValue(QStringLiteral("puser"), lineEditUser->text());
        store_->setValue(QStringLiteral("ppassword"), VelmProxy::scramble(lineEditPassword->text(), VelmService::proxyKey()));
    } else {
        store_->setValue(QStringLiteral("plogin"), false);
    }
    store_->sync();
    accept();
}

void ProxyDialog::pCancel()
{
    reject();
}

void ProxyDialog::reject()
{
    // The dialog opens when the proxy switch is turned on: every way of cancelling turns it off
    // again, so that no proxy without an address is left switched on.
    store_->setValue(QStringLiteral("puseproxy"), false);
    store_->sync();
    QDialog::reject();
}
