// A small host program for the framework's start-up tests: it runs the framework as an
// application would and prints what it sees, one "name=value" line per answer.
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "SystemInfo.h"
#include "VFDesktop.h"
#include "VelmExports.h"
#include "VelmFramework.h"
#include "XMLController.h"

namespace VelmProbeLocal {

void print(const char* name, const QString& value)
{
    std::printf("%s=%s\n", name, value.toUtf8().constData());
}

// Line breaks and backslashes written as escapes, so that each answer stays on one line.
QString escaped(QString text)
{
    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\r'), QLatin1String("\\r"));
}

void printText(const char* name, const QString& value)
{
    print(name, escaped(value));
}

QString labelText(QWidget* dialog, const char* name)
{
    auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<no label>");
}

QString sizeText(const QSize& size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// Describes the About box that runs modally, then closes it.
void reportAbout(QDialog* dialog)
{
    print("about title", dialog->windowTitle());
    print("about name", dialog->objectName());
    print("about size", sizeText(dialog->size()));
    print("about fixed", dialog->minimumSize() == dialog->maximumSize() ? sizeText(dialog->minimumSize()) : QStringLiteral("no"));
    print("about close only", dialog->windowFlags().testFlags(Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint) &&
                                      !dialog->windowFlags().testFlag(Qt::WindowMinMaxButtonsHint)
                                  ? QStringLiteral("yes")
                                  : QStringLiteral("no"));
    printText("label_2", labelText(dialog, "label_2"));
    auto* name = dialog->findChild<QLabel*>(QStringLiteral("label_2"));
    print("label_2 pixels", QString::number(name ? name->font().pixelSize() : -1));
    printText("label_3", labelText(dialog, "label_3"));
    printText("label_4", labelText(dialog, "label_4"));
    auto* logo = dialog->findChild<QLabel*>(QStringLiteral("label"));
    print("logo", logo ? sizeText(logo->pixmap().size()) : QStringLiteral("<no label>"));
    auto* back = dialog->findChild<QLabel*>(QStringLiteral("back"));
    print("back", back ? sizeText(back->pixmap().size()) : QStringLiteral("<no label>"));
    print("icon", dialog->windowIcon().isNull() ? QStringLiteral("none") : QStringLiteral("set"));
    dialog->reject();
}

// Describes the support dialog that runs modally, clicks its mail link, and closes it.
void reportSupport(QDialog* dialog)
{
    print("support title", dialog->windowTitle());
    print("support fixed", dialog->minimumSize() == dialog->maximumSize() ? sizeText(dialog->minimumSize()) : QStringLiteral("no"));
    auto* label = dialog->findChild<QLabel*>(QStringLiteral("label"));
    if (!label) {
        dialog->reject();
        return;
    }
    printText("support text", label->text());
    printText("support plain", QTextDocumentFragment::fromHtml(label->text()).toPlainText());
    const QRegularExpressionMatch href = QRegularExpression(QStringLiteral("href=\"([^\"]*)\"")).match(label->text());
    const QString link = QTextDocumentFragment::fromHtml(href.captured(1)).toPlainText();
    print("support link", link);
    emit label->linkActivated(link);
    print("support open after click", dialog->isVisible() ? QStringLiteral("yes") : QStringLiteral("no"));
    dialog->reject();
}

// Reports the next dialog that runs modally with the given reporter.
void watchModal(void (*report)(QDialog*))
{
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [timer, report] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            report(dialog);
        }
    });
    timer->start(20);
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
    setvbuf(stdout, nullptr, _IOLBF, 0);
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
            // Without a manual the help command finds nothing to open.
            Velm_showHelp();
            print("periphery", QStringLiteral("returned"));
        } else if (command == "opener") {
            // Every URL the framework would hand to the desktop is printed instead.
            VFDesktop::setOpener([](const QUrl& url) {
                print("opened", url.toString(QUrl::FullyEncoded));
                return true;
            });
        } else if (command == "about" || command == "support") {
            const std::string argument = next();
            const char* engine = argument == "null" ? nullptr : argument.c_str();
            Velm_findStyleElement("product");
            if (command == "about") {
                VelmProbeLocal::watchModal(&VelmProbeLocal::reportAbout);
                Velm_aboutPanel(engine);
            } else {
                VelmProbeLocal::watchModal(&VelmProbeLocal::reportSupport);
                Velm_showSupport(engine);
            }
            print("engineVersion", VelmFramework::object()->engineVersion);
        } else if (command == "help") {
            Velm_showHelp();
            print("help", QStringLiteral("returned"));
        } else if (command == "system") {
            VelmProbeLocal::printText("system", osVersionText());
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
