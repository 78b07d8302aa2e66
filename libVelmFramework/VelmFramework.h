// The framework library's process-wide object: names, folders, style keys, preferences and
// translators that the maker's applications share. Built by the first exported call.
#pragma once
#include <QDomDocument>
#include <QObject>
#include <QString>

class QSettings;
class QTranslator;
class QWidget;

class VelmFramework : public QObject
{
    Q_OBJECT
public:
    VelmFramework();
    ~VelmFramework() override;

    // Creates the process-wide object when there is none; true when it exists.
    static bool instance();
    // The process-wide object, null before the first export call.
    static VelmFramework* object();

    QString findStyleElement(const QString& key) const;
    QString findElementInFile(const QString& key, const QString& file) const;

    void setPrefsValue(const QString& key, const QString& value, bool frameworkScope);
    QString getPrefsValue(const QString& key, bool frameworkScope);

    // Shows the splash picture for a while and starts the automatic update check.
    void splashPanel();
    // The online update check: manual runs its dialog modally, automatic stays hidden unless a
    // newer version is found and automatic checks are switched on.
    void searchUpdate(QWidget* parent, bool manual);
    // Opens the manual found in Resources by its translated name, else the file the style key
    // "manual" names beside the executable; nothing when neither exists.
    void showHelp();
    // The About box and the support dialog, run modally; an empty engine version text is taken
    // from the style key "libversion" (the support dialog then says "N/A").
    void aboutPanel(QWidget* parent, const QString& engineVersionText);
    void showSupport(QWidget* parent, const QString& engineVersionText);

    QString vendorName;
    QString productName;
    QString contentPath;
    QString engineVersion;
    QString prefsPath;
    QString interfaceLanguage;
    QDomDocument styleDocument;
    QSettings* productSettings = nullptr;
    QSettings* frameworkSettings = nullptr;
    QTranslator* customTranslator = nullptr;
    QTranslator* productTranslator = nullptr;
    QTranslator* qtTranslator = nullptr;
    QTranslator* frameworkTranslator = nullptr;

private:
    QSettings* prefsStore(bool frameworkScope);
    void loadTranslators();
};
