// The proxy of the update request, kept in the framework-scope settings store: the store itself,
// the password's stored form and the proxy the keys describe.
#pragma once
#include <QByteArray>
#include <QNetworkProxy>
#include <QString>
#include <memory>

class QSettings;

namespace VelmProxy {

// The password's stored form: its UTF-8 bytes combined by exclusive or with the key (repeated),
// then Base64. This is obfuscation, not protection: anyone with the key reads it back.
QByteArray scramble(const QString& password, const QByteArray& key);
QString unscramble(const QByteArray& stored, const QByteArray& key);

// The framework-scope store of the user: organisation "<vendor>.<prefdomain>" of the style keys
// as they stand (no default vendor), application "VelmFramework".
std::unique_ptr<QSettings> openFrameworkStore(const QString& vendorKey, const QString& prefdomainKey);

// Makes the store's file readable and writable by its owner only, creating it if need be; done
// before a password is written to it.
void makeOwnerOnly(QSettings& store);

struct Choice {
    bool useProxy = false;
    QNetworkProxy proxy;
};

// The proxy that the keys "puseproxy", "phost", "pport", "ptype", "plogin", "puser" and
// "ppassword" describe.
Choice fromStore(const QSettings& store);

}  // namespace VelmProxy
