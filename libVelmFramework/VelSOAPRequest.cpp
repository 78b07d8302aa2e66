#include "VelSOAPRequest.h"

#include <QDomDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QTimer>

#include "VelmProxy.h"
#include "VelmService.h"

namespace VelSOAPRequestLocal {

// The text of the first element of that name anywhere in the document; found tells whether one
// was there.
QString firstElementText(const QDomDocument& document, const QString& name, bool* found)
{
    const QDomNodeList elements = document.elementsByTagName(name);
    *found = !elements.isEmpty();
    return *found ? elements.at(0).toElement().text() : QString();
}

}  // namespace VelSOAPRequestLocal

VelSOAPRequest::VelSOAPRequest() : QObject(nullptr)
{
    const std::unique_ptr<QSettings> store = VelmProxy::openFrameworkStore(
        styleKeys_.findStyleElement(QStringLiteral("vendor")), styleKeys_.findStyleElement(QStringLiteral("prefdomain")));
    const VelmProxy::Choice choice = VelmProxy::fromStore(*store);
    useProxy_ = choice.useProxy;
    proxy_ = choice.proxy;
}

VelSOAPRequest::~VelSOAPRequest() = default;

QByteArray VelSOAPRequest::requestBody(const QString& key, const QString& productId)
{
    const QString body =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                       "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                       "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
                       "<soap:Body>\n"
                       "<GetProductData xmlns=\"%1\">\n"
                       "<key>%2</key>\n"
                       "<proId>%3</proId>\n"
                       "</GetProductData>\n"
                       "</soap:Body>\n"
                       "</soap:Envelope>\n")
            .arg(VelmService::serviceNamespace().toHtmlEscaped(), key.toHtmlEscaped(), productId.toHtmlEscaped());
    return body.toUtf8();
}

void VelSOAPRequest::sendVersionRequest(const QString& key, const QString& productId)
{
    if (manager_)
        return;
    const QByteArray body = requestBody(key, productId);
    manager_ = new QNetworkAccessManager(this);
    connect(manager_, &QNetworkAccessManager::finished, this, &VelSOAPRequest::versionRequestFinished);
    manager_->setProxy(useProxy_ ? proxy_ : QNetworkProxy(QNetworkProxy::NoProxy));

    QNetworkRequest request(VelmService::endpoint());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml; charset=utf-8"));
    request.setRawHeader(QByteArrayLiteral("SOAPAction"), (VelmService::serviceNamespace() + QStringLiteral("/GetProductData")).toUtf8());
    reply_ = manager_->post(request, body);
    // Qt stops reading once the buffer is full, so an oversized answer is never held whole.
    reply_->setReadBufferSize(maximumAnswerBytes + 1);
    connect(reply_, &QNetworkReply::readyRead, this, &VelSOAPRequest::answerArriving);

    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    // A coarse timer may fire up to 5 % before the time-out it was given.
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &VelSOAPRequest::requestTimedOut);
    timer_->start(timeoutMs);
}

void VelSOAPRequest::answerArriving()
{
    if (reply_ && !tooLarge_ && reply_->bytesAvailable() > maximumAnswerBytes) {
        tooLarge_ = true;
        reply_->abort();
    }
}

void VelSOAPRequest::requestTimedOut()
{
    if (reply_ && !finished_)
        reply_->abort();
}

void VelSOAPRequest::finish(int code)
{
    // Released later: the answer may arrive while the timer's own signal is being handled.
    if (timer_) {
        timer_->stop();
        timer_->deleteLater();
        timer_ = nullptr;
    }
    if (finished_)
        return;
    finished_ = true;
    emit finishedVersionRequest(code);
}

void VelSOAPRequest::versionRequestFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    if (reply != reply_ || finished_)
        return;
    if (tooLarge_) {
        finish(NoResult);
        return;
    }
    if (reply->error() == QNetworkReply::OperationCanceledError) {
        finish(Cancelled);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        finish(NetworkError);
        return;
    }
    QDomDocument document;
    document.setContent(reply->readAll());
    if (document.elementsByTagName(QStringLiteral("GetProductDataResult")).isEmpty()) {
        finish(NoResult);
        return;
    }
    bool found = false;
    const QString date = VelSOAPRequestLocal::firstElementText(document, QStringLiteral("ProDate"), &found);
    if (found)
        releaseDate = date;
    const QString file = VelSOAPRequestLocal::firstElementText(document, QStringLiteral("ProFilename"), &found);
    if (found)
        downloadFileName = file;
    const QString version = VelSOAPRequestLocal::firstElementText(document, QStringLiteral("ProVersion"), &found);
    if (found)
        latestVersion = version;
    const qsizetype blank = latestVersion.indexOf(QLatin1Char(' '));
    if (blank > 0)
        latestVersion.truncate(blank);
    finish(Answered);
}
