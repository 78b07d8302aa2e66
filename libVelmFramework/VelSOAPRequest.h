// One question to the maker's update service: which version of a product is the latest and
// under which file name it lies. The outcome comes as one code through finishedVersionRequest.
#pragma once
#include <QNetworkProxy>
#include <QObject>
#include <QString>

#include "XMLController.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

class VelSOAPRequest : public QObject
{
    Q_OBJECT
public:
    // Result codes of finishedVersionRequest.
    enum Result { Answered = 0, NoResult = 2, Cancelled = 8, NetworkError = 9 };
    // An answer above this size is not kept: the reply is aborted and counts as no result.
    static constexpr qint64 maximumAnswerBytes = 1024 * 1024;
    static constexpr int timeoutMs = 15000;

    VelSOAPRequest();
    ~VelSOAPRequest() override;

    // The request body for an access key and a product identifier, both XML-escaped.
    static QByteArray requestBody(const QString& key, const QString& productId);

    // Sends the request and returns at once; once per object.
    void sendVersionRequest(const QString& key, const QString& productId);

    bool usesProxy() const { return useProxy_; }
    const QNetworkProxy& proxy() const { return proxy_; }

    QString latestVersion;
    QString releaseDate;
    QString downloadFileName;

signals:
    void finishedVersionRequest(int code);

public slots:
    void versionRequestFinished(QNetworkReply* reply);
    void requestTimedOut();

private:
    void answerArriving();
    void finish(int code);

    QNetworkAccessManager* manager_ = nullptr;
    QNetworkReply* reply_ = nullptr;
    bool useProxy_ = false;
    QNetworkProxy proxy_;
    XMLController styleKeys_;
    QTimer* timer_ = nullptr;
    bool tooLarge_ = false;
    bool finished_ = false;
};
