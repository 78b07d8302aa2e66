#include "XMLController.h"

#include <QSettings>

#include "VelmStyleFile.h"

XMLController::XMLController() : QObject(nullptr)
{
    interfaceLanguage = VelmStyleFile::systemLanguage();
    prefsPath = VelmStyleFile::settingsFolder();
    contentPath = VelmStyleFile::executableFolder();
    styleDocument = VelmStyleFile::readStyleDocument(contentPath);
    productName = findStyleElement(QStringLiteral("product"));

    // The framework's own settings organisation, without its default vendor name.
    const QString organisation = findStyleElement(QStringLiteral("vendor")) + QStringLiteral(".") +
                                 findStyleElement(QStringLiteral("prefdomain"));
    const QSettings store(QSettings::UserScope, organisation, productName);
    bool stored = false;
    const QString language = VelmStyleFile::storedLanguage(store, &stored);
    interfaceLanguage = stored ? language : VelmStyleFile::systemLanguage();
}

XMLController::~XMLController() = default;

QString XMLController::findElementInFile(const QString& key, const QString& file) const
{
    return VelmStyleFile::findElementInFile(contentPath, key, file);
}

QString XMLController::findStyleElement(const QString& key) const
{
    return VelmStyleFile::findStyleElement(styleDocument, contentPath, productName, interfaceLanguage, key);
}
