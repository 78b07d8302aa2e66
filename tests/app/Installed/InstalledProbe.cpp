// The program as installed, driven window by window: it runs the program's own start-up and main
// loop, and a script walks through the windows from a timer, writes down every text each window
// shows and, when asked, saves pictures of them. URLs the program hands to the desktop are
// recorded instead of opened.
// Environment: TONALYST_PROBE_SCRIPT "tour" (every window; with TONALYST_PROBE_DATA also the
// profile road from that file) or "choose-german" (German chosen in Preferences);
// TONALYST_PROBE_OUTPUT the file the records go to; TONALYST_PROBE_SHOTS an optional folder for
// pictures. Each record is one line: the window, a tab and one text (line breaks as "\n").
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLibrary>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <functional>

#include "DropForm.h"
#include "EngineBinding.h"
#include "InputOptions.h"
#include "PuzzleFrame.h"
#include "Startup.h"
#include "VelmExports.h"

namespace InstalledProbeLocal {

QStringList& records()
{
    static QStringList list;
    return list;
}

void record(const QString& window, QString text)
{
    records() << window + QLatin1Char('\t') + text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

QString plain(const QString& text)
{
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// Every text a person reads in the window: its title, labels, buttons, group titles, list
// entries, and the menus of its menu bar with their entries.
void describe(const QString& name, QWidget* window)
{
    record(name, QStringLiteral("title:") + window->windowTitle());
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisibleTo(window) && !label->text().isEmpty())
            record(name, plain(label->text()));
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->isVisibleTo(window) && !button->text().isEmpty())
            record(name, button->text());
    for (QGroupBox* group : window->findChildren<QGroupBox*>())
        record(name, group->title());
    for (QComboBox* list : window->findChildren<QComboBox*>())
        for (int i = 0; i < list->count(); ++i)
            record(name, list->itemText(i));
    for (QMenuBar* bar : window->findChildren<QMenuBar*>()) {
        for (QAction* menu : bar->actions()) {
            record(name, QStringLiteral("menu:") + menu->text());
            if (menu->menu())
                for (QAction* entry : menu->menu()->actions())
                    if (entry->isVisible() && !entry->text().isEmpty())
                        record(name, QStringLiteral("entry:") + entry->text());
        }
    }
    if (auto* box = qobject_cast<QMessageBox*>(window))
        record(name, box->informativeText());
}

void shoot(QWidget* window, const QString& picture)
{
    const QString folder = qEnvironmentVariable("TONALYST_PROBE_SHOTS");
    if (folder.isEmpty() || picture.isEmpty())
        return;
    QDir().mkpath(folder);
    if (!window->grab().save(folder + QLatin1Char('/') + picture, "PNG"))
        record(QStringLiteral("probe"), QStringLiteral("picture not saved: ") + picture);
}

// Receives what the program hands to the desktop.
class Desktop : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* schemes[] = {"file", "mailto", "http", "https"};
    Desktop()
    {
        for (const char* scheme : schemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~Desktop() override
    {
        for (const char* scheme : schemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
public slots:
    void open(const QUrl& url) { record(QStringLiteral("desktop"), url.toString()); }
};

// Steps run one after the other from timers; each is asked again until it says it is done. A
// step that does not finish within its limit ends the program with 90.
class Script : public QObject
{
public:
    using Step = std::function<bool()>;
    explicit Script(QObject* parent) : QObject(parent)
    {
        QTimer::singleShot(20, this, &Script::poll);
        clock_.start();
    }
    void then(Step step, const QString& what) { steps_.push_back({std::move(step), what}); }

private:
    void poll()
    {
        if (steps_.empty())
            return;
        // The next poll is a timer of its own, so that it also comes while this step runs a
        // modal dialog: Qt does not deliver a timer's events again while its slot runs.
        QTimer::singleShot(20, this, &Script::poll);
        if (clock_.elapsed() > 60000) {
            record(QStringLiteral("probe"), QStringLiteral("timed out: ") + steps_.front().second);
            steps_.clear();
            QCoreApplication::exit(90);
            return;
        }
        // Taken off first: a step that runs a modal dialog polls the next steps from its loop.
        auto step = std::move(steps_.front());
        steps_.pop_front();
        if (step.first())
            clock_.restart();
        else
            steps_.push_front(std::move(step));
    }

    std::deque<std::pair<Step, QString>> steps_;
    QElapsedTimer clock_;
};

DropForm* mainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<DropForm*>(widget))
            return form;
    return nullptr;
}

// Waits for the modal window that matches to be shown a moment, describes it, saves its picture
// and hands it to act, which closes it.
Script::Step onModal(const std::function<bool(QWidget*)>& match, const QString& name, const QString& picture,
                     const std::function<void(QWidget*)>& act)
{
    auto seen = std::make_shared<QElapsedTimer>();
    return [=] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window || !match(window))
            return false;
        if (!seen->isValid())
            seen->start();
        if (seen->elapsed() < 400)
            return false;
        describe(name, window);
        shoot(window, picture);
        act(window);
        return true;
    };
}

std::function<bool(QWidget*)> named(const QString& objectName)
{
    return [objectName](QWidget* window) { return window->objectName() == objectName; };
}

std::function<bool(QWidget*)> messageBox()
{
    return [](QWidget* window) { return qobject_cast<QMessageBox*>(window) != nullptr; };
}

void reject(QWidget* window)
{
    static_cast<QDialog*>(window)->reject();
}

void pressOk(QWidget* window)
{
    static_cast<QMessageBox*>(window)->button(QMessageBox::Ok)->click();
}

// Triggers a command of the main window once it is shown.
Script::Step command(QAction* Ui_DropFormBase::*action)
{
    return [action] {
        DropForm* form = mainWindow();
        if (!form || !form->isVisible())
            return false;
        (form->ui.*action)->trigger();
        return true;
    };
}

void addTour(Script& script, const QString& data)
{
    script.then([] {
        DropForm* form = mainWindow();
        if (!form || !form->isVisible())
            return false;
        // The proxy the update dialog's switch turns on lies on this machine at a port that takes
        // no connection: the check sent again through it fails at once without looking up a
        // host, so that no lookup is left running when the program ends.
        Velm_setPrefsValue("phost", "127.0.0.1", true);
        Velm_setPrefsValue("pport", "9", true);
        Velm_setPrefsValue("ptype", "HTTP", true);
        describe(QStringLiteral("main"), form);
        shoot(form, QStringLiteral("main-window-de.png"));
        return true;
    }, QStringLiteral("main window"));
    script.then(command(&Ui_DropFormBase::editPreferencesAction), QStringLiteral("Preferences command"));
    script.then(onModal(named(QStringLiteral("PreferencesBase")), QStringLiteral("preferences"), QStringLiteral("preferences-de.png"), reject),
                QStringLiteral("Preferences"));
    script.then(command(&Ui_DropFormBase::helpAboutAction), QStringLiteral("About command"));
    script.then(onModal(named(QStringLiteral("AboutDialog")), QStringLiteral("about"), QStringLiteral("about-de.png"), reject),
                QStringLiteral("About"));
    script.then(command(&Ui_DropFormBase::helpSupportAction), QStringLiteral("Support command"));
    // The support dialog's mail link is followed as a click on it would.
    script.then(onModal(named(QStringLiteral("SupportDialog")), QStringLiteral("support"), QStringLiteral("support-de.png"),
                        [](QWidget* window) {
                            auto* text = window->findChild<QLabel*>(QStringLiteral("label"));
                            const QRegularExpression link(QStringLiteral("href=\"([^\"]*)\""));
                            // The label hands on the link's target as text, its entities resolved.
                            const QString target = link.match(text->text()).captured(1);
                            emit text->linkActivated(QTextDocumentFragment::fromHtml(target).toPlainText());
                            reject(window);
                        }),
                QStringLiteral("Support"));
    script.then(command(&Ui_DropFormBase::helpHelpAction), QStringLiteral("Help command"));
    script.then(command(&Ui_DropFormBase::helpUpdateAction), QStringLiteral("Update command"));
    // The update dialog while it asks, and again with its answer; its proxy switch opens the
    // proxy dialog, whose OK keeps the proxy.
    script.then(onModal(named(QStringLiteral("UpdateDialog")), QStringLiteral("update asking"), QString(), [](QWidget*) {}),
                QStringLiteral("update dialog"));
    script.then([] {
        QWidget* window = QApplication::activeModalWidget();
        auto* answer = window ? window->findChild<QLabel*>(QStringLiteral("label")) : nullptr;
        if (!answer || !answer->isVisible())
            return false;
        describe(QStringLiteral("update"), window);
        window->findChild<QAbstractButton*>(QStringLiteral("checkBox"))->click();
        window->findChild<QAbstractButton*>(QStringLiteral("checkBox_2"))->click();
        return true;
    }, QStringLiteral("update answer"));
    script.then(onModal(named(QStringLiteral("ProxyDialog")), QStringLiteral("proxy"), QString(),
                        [](QWidget* window) {
                            window->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
                        }),
                QStringLiteral("proxy dialog"));
    script.then(onModal(named(QStringLiteral("UpdateDialog")), QStringLiteral("update closing"), QString(),
                        [](QWidget* window) { window->findChild<QAbstractButton*>(QStringLiteral("okButton"))->click(); }),
                QStringLiteral("update dialog again"));
    if (!data.isEmpty()) {
        script.then([data] {
            // The stand-in engine reports its progress in steps a person can see.
            QLibrary engine(boundEngineFile());
            if (auto setCalls = reinterpret_cast<void (*)(int)>(engine.resolve("TestEngine_setProgressCalls")))
                setCalls(20);
            if (auto setDelay = reinterpret_cast<void (*)(int)>(engine.resolve("TestEngine_setProgressDelay")))
                setDelay(20);
            mainWindow()->openDocument(data);
            return true;
        }, QStringLiteral("data file"));
        script.then(onModal(named(QStringLiteral("InputOptions")), QStringLiteral("name"), QStringLiteral("name-dialog-de.png"),
                            [](QWidget* window) { static_cast<QDialog*>(window)->accept(); }),
                    QStringLiteral("name dialog"));
        script.then(onModal(messageBox(), QStringLiteral("result"), QString(), pressOk), QStringLiteral("result message"));
    }
    script.then([] {
        mainWindow()->ui.fileExitAction->trigger();
        return true;
    }, QStringLiteral("exit"));
}

void addChooseGerman(Script& script)
{
    script.then(command(&Ui_DropFormBase::editPreferencesAction), QStringLiteral("Preferences command"));
    script.then(onModal(named(QStringLiteral("PreferencesBase")), QStringLiteral("preferences"), QString(),
                        [](QWidget* window) {
                            auto* languages = window->findChild<QComboBox*>(QStringLiteral("comboBoxLanguage"));
                            languages->setCurrentIndex(languages->findText(QCoreApplication::translate("Preferences", "German")));
                            window->findChild<QPushButton*>(QStringLiteral("pushButtonOK"))->click();
                        }),
                QStringLiteral("Preferences"));
    script.then(onModal(messageBox(), QStringLiteral("notice"), QString(), pressOk), QStringLiteral("notice"));
    script.then([] {
        mainWindow()->ui.fileExitAction->trigger();
        return true;
    }, QStringLiteral("exit"));
}

// The progress window's titles as they change during the run.
class ProgressTitles : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowTitleChange && qobject_cast<PuzzleFrame*>(watched)) {
            const QString title = static_cast<QWidget*>(watched)->windowTitle();
            if (title != last_)
                record(QStringLiteral("progress"), QStringLiteral("title:") + title);
            last_ = title;
        }
        return false;
    }

private:
    QString last_;
};

}  // namespace InstalledProbeLocal

int main(int argc, char** argv)
{
    using namespace InstalledProbeLocal;
    const QString script = qEnvironmentVariable("TONALYST_PROBE_SCRIPT");
    setTonalystStartupHook([script] {
        // Owned by the application object, which the start-up destroys on its way out.
        auto* desktop = new Desktop;
        desktop->setParent(qApp);
        auto* titles = new ProgressTitles;
        titles->setParent(qApp);
        qApp->installEventFilter(titles);
        auto* steps = new Script(qApp);
        if (script == QLatin1String("choose-german"))
            addChooseGerman(*steps);
        else
            addTour(*steps, qEnvironmentVariable("TONALYST_PROBE_DATA"));
        // A run that hangs ends with 99 instead of holding up the suite.
        QTimer::singleShot(240000, [] { QCoreApplication::exit(99); });
    });
    const int code = tonalystMain(argc, argv);
    QFile output(qEnvironmentVariable("TONALYST_PROBE_OUTPUT"));
    if (output.open(QIODevice::WriteOnly))
        output.write(records().join(QLatin1Char('\n')).toUtf8() + '\n');
    return code;
}

#include "InstalledProbe.moc"
