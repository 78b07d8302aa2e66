#include "VelmService.h"

namespace VelmServiceLocal {

QUrl& endpoint()
{
    static QUrl url(QStringLiteral(VELM_UPDATE_URL));
    return url;
}

}  // namespace VelmServiceLocal

QUrl VelmService::endpoint()
{
    return VelmServiceLocal::endpoint();
}

void VelmService::setEndpoint(const QUrl& url)
{
    VelmServiceLocal::endpoint() = url;
}

QString VelmService::serviceNamespace()
{
    return QStringLiteral(VELM_UPDATE_NAMESPACE);
}

QString VelmService::accessKey()
{
    return QStringLiteral(VELM_UPDATE_KEY);
}

QByteArray VelmService::proxyKey()
{
    return QByteArrayLiteral(VELM_PROXY_KEY);
}

QUrl VelmService::downloadLink(const QString& fileName)
{
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')) ||
        fileName.contains(QLatin1String("..")))
        return QUrl();
    const QUrl service = endpoint();
    QUrl link;
    link.setScheme(service.scheme());
    link.setHost(service.host());
    link.setPort(service.port());
    link.setPath(QStringLiteral("/files/") + QString::fromLatin1(QUrl::toPercentEncoding(fileName)), QUrl::StrictMode);
    return link;
}
