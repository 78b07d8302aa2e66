#include "UpdateDialog.h"

#include <QSettings>
#include <QTimer>
#include <QVersionNumber>

#include "ProxyDialog.h"
#include "VFDesktop.h"
#include "VelSOAPRequest.h"
#include "VelmDialogLook.h"
#include "VelmFramework.h"
#include "VelmProxy.h"
#include "VelmService.h"

namespace UpdateDialogLocal {

QString checkUpdateKey()
{
    return QStringLiteral("checkUpdate");
}

}  // namespace UpdateDialogLocal

UpdateDialog::UpdateDialog(QWidget* parent, VelmFramework* framework)
    : QDialog(parent, Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint), framework_(framework)
{
    setupUi(this);
    VelmDialogLook::apply(this, back);

    label->hide();
    QFont font = label->font();
    font.setPixelSize(13);
    for (QWidget* widget : std::initializer_list<QWidget*>{label, checkBox, checkBox_2})
        widget->setFont(font);

    frameworkSettings_ = VelmProxy::openFrameworkStore(framework_->findStyleElement(QStringLiteral("vendor")),
                                                       framework_->findStyleElement(QStringLiteral("prefdomain")));
    checkBox->setChecked(framework_->getPrefsValue(UpdateDialogLocal::checkUpdateKey(), false) == QLatin1String("1"));
    checkBox_2->setChecked(frameworkSettings_->value(QStringLiteral("puseproxy"), false).toBool());

    connect(okButton, &QPushButton::clicked, this, &QDialog::close);
    connect(label, &QLabel::linkActivated, this, &UpdateDialog::linkClicked);
    progressTimer_ = new QTimer(this);
    connect(progressTimer_, &QTimer::timeout, this, &UpdateDialog::processTimer);
    connect(checkBox, &QCheckBox::clicked, this, &UpdateDialog::autoCheckClicked);
    connect(checkBox_2, &QCheckBox::clicked, this, &UpdateDialog::proxyClicked);
    progressTimer_->start(500);
    progressValue_ = 0;
}

UpdateDialog::~UpdateDialog() = default;

bool UpdateDialog::isNewer(const QString& installed, const QString& latest)
{
    qsizetype installedRest = 0;
    qsizetype latestRest = 0;
    const QVersionNumber installedNumber = QVersionNumber::fromString(installed, &installedRest).normalized();
    const QVersionNumber latestNumber = QVersionNumber::fromString(latest, &latestRest).normalized();
    const int order = QVersionNumber::compare(installedNumber, latestNumber);
    if (order != 0)
        return order < 0;
    return installed.mid(installedRest) < latest.mid(latestRest);
}

void UpdateDialog::start(const QString& vendor, const QString& product, const QString& installedVersion,
                         const QString& productId, bool manual)
{
    const QString checkUpdate = framework_->getPrefsValue(UpdateDialogLocal::checkUpdateKey(), false);
    if (!manual && (checkUpdate.isEmpty() || checkUpdate == QLatin1String("0"))) {
        deleteLater();
        return;
    }
    vendor_ = vendor;
    product_ = product;
    installedVersion_ = installedVersion;
    productId_ = productId;
    manual_ = manual;
    sendRequest();
    if (manual_) {
        exec();
        deleteLater();
    }
}

void UpdateDialog::sendRequest()
{
    // A replaced request must not report: its late answer would overwrite the newer one.
    if (request) {
        request->disconnect(this);
        request->deleteLater();
    }
    request = new VelSOAPRequest();
    request->setParent(this);
    connect(request, &VelSOAPRequest::finishedVersionRequest, this, &UpdateDialog::updateLabel);
    request->sendVersionRequest(VelmService::accessKey(), productId_);
}

void UpdateDialog::processTimer()
{
    progressValue_ += 5;
    if (progressValue_ > 100)
        progressValue_ = 0;
    progressBar->setValue(progressValue_);
}

void UpdateDialog::updateLabel(int code)
{
    progressTimer_->stop();
    progressBar->hide();
    progressLabel->hide();
    label->show();
    bool showHidden = false;
    if (code == VelSOAPRequest::NoResult) {
        label->setText(tr("rErrParse"));
    } else if (code == VelSOAPRequest::Cancelled) {
        label->setText(tr("rTimeout"));
    } else if (code != VelSOAPRequest::Answered) {
        label->setText(tr("rErrUnknown"));
    } else {
        label->setTextFormat(Qt::RichText);
        const QString latest = request ? request->latestVersion : QString();
        const QString file = request ? request->downloadFileName : QString();
        auto e = [](const QString& text) { return text.toHtmlEscaped(); };
        if (isNewer(installedVersion_, latest)) {
            const QUrl link = VelmService::downloadLink(file);
            // One substitution pass, so that a "%" in an answer is never taken for a placeholder.
            const QString text =
                link.isValid()
                    ? tr("A newer version of %1 %2<br>is available:<br>Installed version: %3<br><b>Latest version: %5<br>"
                         "<a href=\"%4\">Download version %5 now&hellip;</a>")
                          .arg(e(vendor_), e(product_), e(installedVersion_), e(link.toString(QUrl::FullyEncoded)), e(latest))
                    : tr("A newer version of %1 %2<br>is available:<br>Installed version: %3<br><b>Latest version: %4<br>")
                          .arg(e(vendor_), e(product_), e(installedVersion_), e(latest));
            label->setText(text);
            showHidden = !manual_ && framework_->getPrefsValue(UpdateDialogLocal::checkUpdateKey(), false) == QLatin1String("1");
        } else {
            label->setText(tr("%1 %2 is up-to-date.").arg(e(vendor_), e(product_)));
        }
    }
    if (manual_ || isVisible())
        return;
    if (showHidden)
        exec();
    deleteLater();
}

void UpdateDialog::linkClicked(const QString& link)
{
    const QUrl url(link, QUrl::TolerantMode);
    const QUrl service = VelmService::endpoint();
    // Only the service's own download links are followed.
    if (url.scheme() != service.scheme() || url.host() != service.host())
        return;
    VFDesktop::openUrl(url);
    close();
}

void UpdateDialog::autoCheckClicked()
{
    framework_->setPrefsValue(UpdateDialogLocal::checkUpdateKey(), checkBox->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
                              false);
}

void UpdateDialog::proxyClicked()
{
    frameworkSettings_->setValue(QStringLiteral("puseproxy"), checkBox_2->isChecked());
    frameworkSettings_->sync();
    if (checkBox_2->isChecked()) {
        ProxyDialog proxy(this, frameworkSettings_.get());
        proxy.exec();
        frameworkSettings_->sync();
    }
    checkBox_2->setChecked(frameworkSettings_->value(QStringLiteral("puseproxy"), false).toBool());
    sendRequest();
}
