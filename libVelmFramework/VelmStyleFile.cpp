#include "VelmStyleFile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace VelmStyleFile {

QString systemLanguage()
{
    return QLocale::system().name().left(2);
}

QString settingsFolder()
{
    const QSettings probe(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Velmora"), QString());
    return QFileInfo(probe.fileName()).absolutePath();
}

QString executableFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).absolutePath();
}

QDomDocument readStyleDocument(const QString& contentPath)
{
    QDomDocument document(QStringLiteral("applicationstyle"));
    QString path = contentPath + QStringLiteral("/Resources") + QStringLiteral("/style.xml");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        path = contentPath + QStringLiteral("/style.xml");
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly))
            qDebug("failed to open %s", path.toUtf8().constData());
    }
    // A file that did not open is still handed to the parser, which then reports it as well.
    if (!file.isOpen() || !document.setContent(&file))
        qDebug("failed to parse %s", path.toUtf8().constData());
    file.close();
    return document;
}

QString firstKeyText(const QDomDocument& document, const QString& key)
{
    for (QDomNode node = document.documentElement().firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        if (element.isNull() || element.tagName() != key)
            continue;
        const QString text = element.text();
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

QString findElementInFile(const QString& contentPath, const QString& key, const QString& file)
{
    // Qt keeps "\" on Linux, so separators written the Windows way are turned here.
    QString path = QString(file).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.contains(QLatin1Char('/')))
        path = contentPath + QStringLiteral("/Resources/") + file;
    if (!QFileInfo::exists(path))
        return QString();
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly)) {
        qDebug("failed to open %s", path.toUtf8().constData());
        return QString();
    }
    QDomDocument document(QStringLiteral("applicationstyle"));
    if (!document.setContent(&input)) {
        qDebug("failed to parse %s", path.toUtf8().constData());
        return QString();
    }
    input.close();
    return firstKeyText(document, key);
}

QString findStyleElement(const QDomDocument& document, const QString& contentPath,
                         const QString& productName, const QString& language, const QString& key)
{
    QString value = firstKeyText(document, key);
    if (!value.isEmpty())
        return value;
    value = findElementInFile(contentPath, key, productName + QStringLiteral("_") + language + QStringLiteral(".xml"));
    if (!value.isEmpty())
        return value;
    return findElementInFile(contentPath, key, productName + QStringLiteral("_en.xml"));
}

QString storedLanguage(const QSettings& store, bool* found)
{
    *found = true;
    if (store.contains(QStringLiteral("language")))
        return store.value(QStringLiteral("language")).toString();
    if (store.contains(QStringLiteral("languageCode")))
        return store.value(QStringLiteral("languageCode")).toString();
    *found = false;
    return QString();
}

}  // namespace VelmStyleFile
