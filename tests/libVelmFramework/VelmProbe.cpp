// A small host program for the framework's start-up tests: it runs the framework as an
// application would and prints what it sees, one "name=value" line per answer.
#include <QApplication>
#include <QCoreApplication>
#include <QLocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "VelmExports.h"
#include "VelmFramework.h"
#include "XMLController.h"

namespace VelmProbeLocal {

void print(const char* name, const QString& value)
{
    std::printf("%s=%s\n", name, value.toUtf8().constData());
}

void printState()
{
    // The application's own first call.
    if (!VelmFramework::object())
        Velm_findStyleElement("prefdomain");
    VelmFramework* framework = VelmFramework::object();
    print("application", QCoreApplication::applicationName());
    print("organisation", QCoreApplication::organizationName());
    print("domain", QCoreApplication::organizationDomain());
    print("locale", QLocale().name());
    print("gui", qobject_cast<QApplication*>(QCoreApplication::instance()) ? QStringLiteral("yes") : QStringLiteral("no"));
    print("plugin", QCoreApplication::testAttribute(Qt::AA_PluginApplication) ? QStringLiteral("yes") : QStringLiteral("no"));
    print("arguments", QCoreApplication::arguments().join(QLatin1Char(' ')));
    if (!framework)
        return;
    print("product", framework->productName);
    print("vendor", framework->vendorName);
    print("language", framework->interfaceLanguage);
    print("prefsPath", framework->prefsPath);
    print("contentPath", framework->contentPath);
    print("engineVersion", framework->engineVersion);
    print("translated", QCoreApplication::translate("Probe", "Hello"));
}

}  // namespace VelmProbeLocal

int main(int argc, char** argv)
{
    using VelmProbeLocal::print;
    int first = 1;
    std::unique_ptr<QApplication> host;
    if (argc > 1 && std::strcmp(argv[1], "--host") == 0) {
        // A host that made its own application object and names before the first framework call.
        host = std::make_unique<QApplication>(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("HostApp"));
        QCoreApplication::setOrganizationName(QStringLiteral("HostOrg"));
        QCoreApplication::setOrganizationDomain(QStringLiteral("host.example"));
        first = 2;
    }
    std::unique_ptr<XMLController> controller;
    for (int i = first; i < argc; ++i) {
        const std::string command = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
        if (command == "find") {
            const char* key = next();
            print(("find " + std::string(key)).c_str(), QString::fromUtf8(Velm_findStyleElement(key)));
        } else if (command == "custom") {
            const char* file = next();
            const char* key = next();
            print("custom", QString::fromUtf8(Velm_findCustomElement(file, key)));
        } else if (command == "set") {
            const char* key = next();
            const char* value = next();
            Velm_setPrefsValue(key, value, std::strcmp(next(), "1") == 0);
        } else if (command == "get") {
            const char* key = next();
            const bool scope = std::strcmp(next(), "1") == 0;
            print(("get " + std::string(key) + (scope ? " 1" : " 0")).c_str(),
                  QString::fromUtf8(Velm_getPrefsValue(key, scope)));
        } else if (command == "keep") {
            // The style answer must stay put while another export fills its own buffer.
            const char* key = next();
            const char* pointer = Velm_findStyleElement(key);
            const std::string copy = pointer;
            Velm_getPrefsValue(next(), false);
            print("kept", copy == pointer ? QString::fromStdString(copy) : QStringLiteral("changed"));
        } else if (command == "prefspath") {
            print("prefspath", QString::fromUtf8(Velm_getPrefsPath()));
        } else if (command == "contentpath") {
            print("contentpath", QString::fromUtf8(Velm_getAppContentPath()));
        } else if (command == "periphery") {
            Velm_splashPanel();
            Velm_aboutPanel(nullptr);
            Velm_showSupport("1.0");
            Velm_showHelp();
            Velm_searchUpdate();
            print("periphery", QStringLiteral("returned"));
        } else if (command == "nulls") {
            print("nullkey", QString::fromUtf8(Velm_findStyleElement(nullptr)));
            Velm_setPrefsValue(nullptr, nullptr, false);
            print("nullget", QString::fromUtf8(Velm_getPrefsValue(nullptr, false)));
        } else if (command == "appname") {
            print("appname", QCoreApplication::applicationName());
        } else if (command == "state") {
            VelmProbeLocal::printState();
        } else if (command == "xml") {
            if (!controller)
                controller = std::make_unique<XMLController>();
            const char* key = next();
            print(("xml " + std::string(key)).c_str(), controller->findStyleElement(QString::fromLatin1(key)));
            print("xmlproduct", controller->productName);
            print("xmllanguage", controller->interfaceLanguage);
        }
    }
    std::fflush(stdout);
    return 0;
}
