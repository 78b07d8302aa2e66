#include "VelmFramework.h"

#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>
#include <QUrl>

#include "AboutDialog.h"
#include "SplashScreen.h"
#include "SupportDialog.h"
#include "UpdateDialog.h"
#include "VFDesktop.h"
#include "VelmStyleFile.h"

namespace VelmFrameworkLocal {

VelmFramework* gFramework = nullptr;

// Qt keeps references to the argument count and vector for the application's lifetime and
// needs at least the program name.
int gArgumentCount = 1;
char gProgramName[] = "VelmFramework";
char* gArguments[] = {gProgramName, nullptr};

}  // namespace VelmFrameworkLocal

bool VelmFramework::instance()
{
    if (!VelmFrameworkLocal::gFramework) {
        auto* created = new VelmFramework();
        VelmFrameworkLocal::gFramework = created;
    }
    return VelmFrameworkLocal::gFramework != nullptr;
}

VelmFramework* VelmFramework::object()
{
    return VelmFrameworkLocal::gFramework;
}

VelmFramework::VelmFramework() : QObject(nullptr)
{
    interfaceLanguage = VelmStyleFile::systemLanguage();

    if (!QCoreApplication::instance()) {
        QCoreApplication::setAttribute(Qt::AA_PluginApplication, true);
        // The framework keeps no pointer: the application object lives until the process ends.
        new QApplication(VelmFrameworkLocal::gArgumentCount, VelmFrameworkLocal::gArguments);
    }

    prefsPath = VelmStyleFile::settingsFolder();
    contentPath = VelmStyleFile::executableFolder();
    styleDocument = VelmStyleFile::readStyleDocument(contentPath);

    productName = findStyleElement(QStringLiteral("product"));
    qDebug("%s uses Qt version %s", productName.toUtf8().constData(), qVersion());
    vendorName = findStyleElement(QStringLiteral("vendor"));
    if (vendorName.isEmpty())
        vendorName = QStringLiteral("Velmora");

    QCoreApplication::setApplicationName(productName);
    QCoreApplication::setOrganizationName(vendorName);
    QCoreApplication::setOrganizationDomain(vendorName + QStringLiteral(".") + findStyleElement(QStringLiteral("prefdomain")));

    {
        const QSettings applicationStore(QSettings::UserScope, vendorName, productName);
        bool stored = false;
        const QString language = VelmStyleFile::storedLanguage(applicationStore, &stored);
        if (stored) {
            interfaceLanguage = language;
        } else {
            const QString styleLanguage = findStyleElement(QStringLiteral("language"));
            interfaceLanguage = styleLanguage.isEmpty() ? VelmStyleFile::systemLanguage() : styleLanguage;
        }
    }
    qDebug("Setting language to %s", interfaceLanguage.toUtf8().constData());
    QLocale::setDefault(QLocale(interfaceLanguage));

    loadTranslators();
}

VelmFramework::~VelmFramework()
{
    delete productSettings;
    delete frameworkSettings;
    // A translator takes itself off the application when it goes.
    for (QTranslator* translator : {customTranslator, productTranslator, qtTranslator, frameworkTranslator})
        delete translator;
}

void VelmFramework::loadTranslators()
{
    const QString resources = contentPath + QStringLiteral("/Resources");
    struct Row {
        QTranslator** field;
        QString prefix;
    };
    // Qt asks the translator installed last first: customer texts win over the product's, those
    // over Qt's and Qt's over the framework's.
    const Row rows[] = {
        {&frameworkTranslator, resources + QStringLiteral("/libVelmFramework/VelmFramework_")},
        {&qtTranslator, resources + QStringLiteral("/qt_")},
        {&productTranslator, resources + QStringLiteral("/") + productName + QStringLiteral("_")},
        {&customTranslator, resources + QStringLiteral("/custom_")},
    };
    for (const Row& row : rows) {
        auto* translator = new QTranslator();
        *row.field = translator;
        if (translator->load(row.prefix + interfaceLanguage + QStringLiteral(".qm")) ||
            translator->load(row.prefix + QStringLiteral("en.qm")))
            QCoreApplication::installTranslator(translator);
    }
}

QString VelmFramework::findElementInFile(const QString& key, const QString& file) const
{
    return VelmStyleFile::findElementInFile(contentPath, key, file);
}

QString VelmFramework::findStyleElement(const QString& key) const
{
    return VelmStyleFile::findStyleElement(styleDocument, contentPath, productName, interfaceLanguage, key);
}

QSettings* VelmFramework::prefsStore(bool frameworkScope)
{
    QSettings*& store = frameworkScope ? frameworkSettings : productSettings;
    if (!store) {
        const QString organisation = vendorName + QStringLiteral(".") + findStyleElement(QStringLiteral("prefdomain"));
        store = new QSettings(QSettings::UserScope, organisation,
                              frameworkScope ? QStringLiteral("VelmFramework") : productName);
    }
    return store;
}

void VelmFramework::setPrefsValue(const QString& key, const QString& value, bool frameworkScope)
{
    QSettings* store = prefsStore(frameworkScope);
    store->setValue(key, QVariant(value));
    // The handles stay open until the process ends, so a value is written out at once rather
    // than left to a store that is never closed.
    store->sync();
}

QString VelmFramework::getPrefsValue(const QString& key, bool frameworkScope)
{
    return prefsStore(frameworkScope)->value(key, QString()).toString();
}

void VelmFramework::splashPanel()
{
    const QString resources = contentPath + QStringLiteral("/Resources/");
    QString picture = resources + QStringLiteral("splash.png");
    if (!QFileInfo::exists(picture))
        picture = resources + QStringLiteral("pics_oem/splash.png");
    if (!QFileInfo::exists(picture))
        picture = resources + QStringLiteral("Images/splash.png");
    // The window deletes itself once closed; the framework keeps no pointer to it.
    auto* splash = new SplashScreen(QPixmap(picture));
    splash->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, splash, &QObject::deleteLater);
    searchUpdate(nullptr, false);
}

void VelmFramework::showHelp()
{
    QString manual = contentPath + QStringLiteral("/Resources/") + QCoreApplication::translate("QObject", "manual") +
                     QLatin1Char(' ') + vendorName + QLatin1Char(' ') + productName + QStringLiteral(".pdf");
    if (!QFileInfo::exists(manual)) {
        const QString named = findStyleElement(QStringLiteral("manual"));
        if (named.isEmpty())
            return;
        manual = VelmStyleFile::executableFolder() + QLatin1Char('/') + named;
        if (!QFileInfo::exists(manual))
            return;
    }
    VFDesktop::openUrl(QUrl::fromLocalFile(manual));
}

void VelmFramework::aboutPanel(QWidget* parent, const QString& engineVersionText)
{
    const QString resources = contentPath + QStringLiteral("/Resources/");
    QString logo = resources + QStringLiteral("about.png");
    if (!QFileInfo::exists(logo))
        logo = resources + QStringLiteral("pics_oem/about.png");
    if (!QFileInfo::exists(logo))
        logo = resources + QStringLiteral("Images/about.png");
    AboutDialog dialog(parent, logo);
    engineVersion = engineVersionText.isEmpty() ? findStyleElement(QStringLiteral("libversion")) : engineVersionText;
    dialog.setTexts(vendorName, productName, findStyleElement(QStringLiteral("version")),
                    findStyleElement(QStringLiteral("build")), engineVersion, findStyleElement(QStringLiteral("copyright")));
    dialog.exec();
}

void VelmFramework::searchUpdate(QWidget* parent, bool manual)
{
    QString installed = findStyleElement(QStringLiteral("pkgversion"));
    if (installed.isEmpty())
        installed = findStyleElement(QStringLiteral("version"));
    // The dialog deletes itself once the check is over.
    auto* dialog = new UpdateDialog(parent, this);
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, dialog, &QObject::deleteLater);
    dialog->start(vendorName, findStyleElement(QStringLiteral("product")), installed,
                  findStyleElement(QStringLiteral("productid")), manual);
}

void VelmFramework::showSupport(QWidget* parent, const QString& engineVersionText)
{
    SupportDialog dialog(parent);
    engineVersion = engineVersionText;
    if (engineVersion.isEmpty())
        engineVersion = findStyleElement(QStringLiteral("libversion"));
    if (engineVersion.isEmpty())
        engineVersion = QStringLiteral("N/A");
    dialog.fillText(this);
    dialog.exec();
}
