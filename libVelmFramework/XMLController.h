// The style-key reader of the update request: the framework's lookups on fields of its own,
// filled without touching the application's names, locale or translators.
#pragma once
#include <QDomDocument>
#include <QObject>
#include <QString>

class XMLController : public QObject
{
    Q_OBJECT
public:
    XMLController();
    ~XMLController() override;

    QString findStyleElement(const QString& key) const;
    QString findElementInFile(const QString& key, const QString& file) const;

    QString contentPath;
    QString prefsPath;
    QString productName;
    QDomDocument styleDocument;
    QString interfaceLanguage;
};
