#include "VelmProxy.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QSettings>

#include "VelmService.h"

namespace VelmProxyLocal {

QByteArray combine(QByteArray bytes, const QByteArray& key)
{
    if (key.isEmpty())
        return bytes;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ key[i % key.size()]);
    return bytes;
}

}  // namespace VelmProxyLocal

QByteArray VelmProxy::scramble(const QString& password, const QByteArray& key)
{
    return VelmProxyLocal::combine(password.toUtf8(), key).toBase64();
}

QString VelmProxy::unscramble(const QByteArray& stored, const QByteArray& key)
{
    return QString::fromUtf8(VelmProxyLocal::combine(QByteArray::fromBase64(stored), key));
}

std::unique_ptr<QSettings> VelmProxy::openFrameworkStore(const QString& vendorKey, const QString& prefdomainKey)
{
    return std::make_unique<QSettings>(QSettings::UserScope, vendorKey + QStringLiteral(".") + prefdomainKey,
                                       QStringLiteral("VelmFramework"));
}

void VelmProxy::makeOwnerOnly(QSettings& store)
{
    const QString file = store.fileName();
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (!QFileInfo::exists(file)) {
        QFile created(file);
        created.open(QIODevice::WriteOnly);
    }
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

VelmProxy::Choice VelmProxy::fromStore(const QSettings& store)
{
    Choice choice;
    choice.useProxy = store.value(QStringLiteral("puseproxy"), false).toBool();
    if (!choice.useProxy)
        return choice;
    choice.proxy.setType(store.value(QStringLiteral("ptype")).toString() == QLatin1String("SOCKS5") ? QNetworkProxy::Socks5Proxy
                                                                                                   : QNetworkProxy::HttpProxy);
    const QString host = store.value(QStringLiteral("phost")).toString();
    if (!host.isEmpty())
        choice.proxy.setHostName(host);
    const QString port = store.value(QStringLiteral("pport")).toString();
    if (!port.isEmpty()) {
        bool ok = false;
        const ushort number = port.toUShort(&ok);
        choice.proxy.setPort(ok ? number : 0);
    }
    if (store.value(QStringLiteral("plogin"), false).toBool()) {
        const QString user = store.value(QStringLiteral("puser")).toString();
        if (!user.isEmpty())
            choice.proxy.setUser(user);
        const QString password = unscramble(store.value(QStringLiteral("ppassword")).toByteArray(), VelmService::proxyKey());
        if (!password.isEmpty())
            choice.proxy.setPassword(password);
    }
    return choice;
}
