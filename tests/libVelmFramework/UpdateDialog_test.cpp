#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTextDocumentFragment>
#include <QTranslator>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ProxyDialog.h"
#include "UpdateDialog.h"
#include "VFDesktop.h"
#include "VelSOAPRequest.h"
#include "VelmFramework.h"
#include "VelmLocalServer.h"
#include "VelmProxy.h"
#include "VelmService.h"
#include "VelmTestSupport.h"

namespace UpdateDialogTestLocal {

QByteArray answer(const QByteArray& version, const QByteArray& file)
{
    return "<?xml version=\"1.0\"?><Envelope><Body><GetProductDataResult><ProVersion>" + version + "</ProVersion><ProFilename>" +
           file + "</ProFilename></GetProductDataResult></Body></Envelope>";
}

// The framework object of the test process, the service at a local server, the opener recorded,
// and the update keys cleared before and after.
class UpdateDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        VelmFramework::instance();
        framework = VelmFramework::object();
        savedEndpoint_ = VelmService::endpoint();
        VelmService::setEndpoint(server.url(QStringLiteral("/ProductService.asmx")));
        savedOpener_ = VFDesktop::setOpener([this](const QUrl& url) {
            opened << url.toString(QUrl::FullyEncoded);
            return true;
        });
        clearKeys();
    }
    void TearDown() override
    {
        VelmService::setEndpoint(savedEndpoint_);
        VFDesktop::setOpener(savedOpener_);
        clearKeys();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void clearKeys()
    {
        framework->setPrefsValue(QStringLiteral("checkUpdate"), QString(), false);
        auto store = frameworkStore();
        store->clear();
        store->sync();
    }
    std::unique_ptr<QSettings> frameworkStore() const
    {
        return VelmProxy::openFrameworkStore(framework->findStyleElement(QStringLiteral("vendor")),
                                             framework->findStyleElement(QStringLiteral("prefdomain")));
    }
    void answerWith(const QByteArray& body)
    {
        server.answer = [body](const QByteArray&) {
            VelmHttpAnswer a;
            a.body = body;
            return a;
        };
    }
    // Runs a manual check; act sees the dialog once its result is shown, then it is closed.
    void manualCheck(const QString& installed, const std::function<void(UpdateDialog*)>& act)
    {
        QPointer<UpdateDialog> dialog = new UpdateDialog(nullptr, framework);
        QTimer watch;
        bool acted = false;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* shown = qobject_cast<UpdateDialog*>(QApplication::activeModalWidget());
            if (acted || !shown || !shown->label->isVisible())
                return;
            acted = true;
            act(shown);
            if (shown->isVisible())
                shown->close();
        });
        watch.start(20);
        dialog->start(QStringLiteral("Velmora"), QStringLiteral("Tonalyst"), installed, QStringLiteral("tonalyst"), true);
        EXPECT_TRUE(acted);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialog.isNull()) << "the dialog is deleted after it closes";
    }
    static QString href(const QString& text)
    {
        return QTextDocumentFragment::fromHtml(
                   QRegularExpression(QStringLiteral("href=\"([^\"]*)\"")).match(text).captured(1))
            .toPlainText();
    }

    VelmFramework* framework = nullptr;
    VelmLocalServer server;
    QStringList opened;

private:
    QUrl savedEndpoint_;
    VFDesktop::Opener savedOpener_;
};

}  // namespace UpdateDialogTestLocal

using UpdateDialogTestLocal::UpdateDialogTest;

TEST(UpdateDialogVersions, DottedNumbersCompareAsNumbersAndTheRestAsText)
{
    const struct {
        const char* installed;
        const char* latest;
        bool newer;
    } cases[] = {
        {"2.0", "2.0.1", true}, {"2.9", "2.10", true}, {"2.10", "2.9", false}, {"2.0", "2.0", false},
        {"2.0", "2.0.0", false}, {"", "1.0", true},   {"2.0", "", false},     {"2.0a", "2.0b", true},
        {"2.0b", "2.0a", false}, {"3", "2.99", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateDialog::isNewer(QString::fromLatin1(c.installed), QString::fromLatin1(c.latest)), c.newer)
            << c.installed << " -> " << c.latest;
}

TEST_F(UpdateDialogTest, ManualCheckShowsTheNewerVersionAndItsLinkOpensAndCloses)
{
    using namespace UpdateDialogTestLocal;
    answerWith(answer("2.0.1", "Tonalyst-2.0.1.zip"));
    QString text;
    bool closedByLink = false;
    QSize size;
    manualCheck(QStringLiteral("2.0"), [&](UpdateDialog* dialog) {
        text = dialog->label->text();
        size = dialog->size();
        emit dialog->label->linkActivated(href(text));
        closedByLink = !dialog->isVisible();
    });
    const QString link = QStringLiteral("http://127.0.0.1:%1/files/Tonalyst-2.0.1.zip").arg(server.port());
    EXPECT_EQ(text, QStringLiteral("A newer version of Velmora Tonalyst<br>is available:<br>Installed version: 2.0<br><b>Latest version: "
                                   "2.0.1<br><a href=\"") +
                        link + QStringLiteral("\">Download version 2.0.1 now&hellip;</a>"));
    EXPECT_EQ(opened, QStringList(link));
    EXPECT_TRUE(closedByLink);
    EXPECT_EQ(size, QSize(400, 200));
    EXPECT_EQ(server.requests.size(), 1);
}

TEST_F(UpdateDialogTest, ManualResultsForEqualVersionsErrorsAndMarkup)
{
    using namespace UpdateDialogTestLocal;
    const struct {
        const char* what;
        QByteArray body;
        const char* installed;
        const char* expected;  // a part of the label's text
        bool link;
    } cases[] = {
        {"equal", answer("2.0", "T.zip"), "2.0", "Velmora Tonalyst is up-to-date.", false},
        {"2.9 to 2.10", answer("2.10", "T.zip"), "2.9", "<b>Latest version: 2.10<br>", true},
        {"no result", "<nothing/>", "2.0", nullptr, false},
        {"markup in the answer", answer("3.0&lt;i&gt;", "a&lt;b&gt;.zip"), "2.0", "3.0&lt;i&gt;", true},
        {"a path as file name", answer("3.0", "../x.zip"), "2.0", "<b>Latest version: 3.0<br>", false},
    };
    for (const auto& c : cases) {
        answerWith(c.body);
        QString text;
        manualCheck(QString::fromLatin1(c.installed), [&text](UpdateDialog* dialog) { text = dialog->label->text(); });
        // The framework's translation, installed in this process, words the error.
        const QString expected = c.expected ? QString::fromLatin1(c.expected) : QCoreApplication::translate("UpdateDialog", "rErrParse");
        EXPECT_TRUE(text.contains(expected)) << c.what << ": " << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("<a href=")), c.link) << c.what;
        EXPECT_FALSE(text.contains(QStringLiteral("<i>"))) << c.what;
        if (c.link && QByteArray(c.what) == "markup in the answer") {
            EXPECT_TRUE(href(text).endsWith(QStringLiteral("/files/a%3Cb%3E.zip"))) << href(text).toStdString();
        }
    }
    // Another host's link is not followed.
    QPointer<UpdateDialog> dialog = new UpdateDialog(nullptr, framework);
    dialog->linkClicked(QStringLiteral("http://elsewhere.example/files/x.zip"));
    dialog->linkClicked(QStringLiteral("file:///etc/passwd"));
    EXPECT_TRUE(opened.isEmpty());
    delete dialog;
}

TEST_F(UpdateDialogTest, TimeOutAndNetworkErrorTextsAndTheProgressBar)
{
    QPointer<UpdateDialog> dialog = new UpdateDialog(nullptr, framework);
    // The installed framework translation gives the title in the test process's language.
    EXPECT_EQ(dialog->windowTitle(), QCoreApplication::translate("UpdateDialog", "Nach Updates suchen..."));
    EXPECT_FALSE(dialog->label->isVisibleTo(dialog));
    const QTimer* progress = dialog->findChild<QTimer*>();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->interval(), 500);
    EXPECT_TRUE(progress->isActive());
    for (int tick = 1; tick <= 21; ++tick) {
        dialog->processTimer();
        EXPECT_EQ(dialog->progressBar->value(), tick == 21 ? 0 : tick * 5) << tick;
    }
    const struct {
        int code;
        const char* text;
    } cases[] = {{2, "rErrParse"}, {8, "rTimeout"}, {9, "rErrUnknown"}, {7, "rErrUnknown"}};
    for (const auto& c : cases) {
        dialog->updateLabel(c.code);
        EXPECT_EQ(dialog->label->text(), QCoreApplication::translate("UpdateDialog", c.text));
        EXPECT_NE(dialog->label->text(), QString::fromLatin1(c.text));
        EXPECT_FALSE(progress->isActive());
        EXPECT_FALSE(dialog->progressBar->isVisibleTo(dialog));
    }
    // A hidden dialog is deleted after its result.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

TEST_F(UpdateDialogTest, AutomaticCheckSendsOnlyWhenSwitchedOnAndShowsOnlyANewerVersion)
{
    using namespace UpdateDialogTestLocal;
    answerWith(answer("9.0", "T-9.zip"));
    auto automatic = [&](const QString& checkUpdate) {
        framework->setPrefsValue(QStringLiteral("checkUpdate"), checkUpdate, false);
        const int before = server.requests.size();
        bool shown = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&shown] {
            if (auto* dialog = qobject_cast<UpdateDialog*>(QApplication::activeModalWidget())) {
                shown = true;
                dialog->close();
            }
        });
        watch.start(20);
        framework->searchUpdate(nullptr, false);
        velmWaitFor([&] { return server.requests.size() > before; }, 1000);
        velmWaitFor([&shown] { return shown; }, 400);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return std::make_pair(server.requests.size() - before, shown);
    };
    EXPECT_EQ(automatic(QString()), std::make_pair(qsizetype(0), false));
    EXPECT_EQ(automatic(QStringLiteral("0")), std::make_pair(qsizetype(0), false));
    EXPECT_EQ(server.connections, 0);
    EXPECT_EQ(automatic(QStringLiteral("x")), std::make_pair(qsizetype(1), false));
    EXPECT_EQ(automatic(QStringLiteral("1")), std::make_pair(qsizetype(1), true));
    answerWith(answer("", ""));
    EXPECT_EQ(automatic(QStringLiteral("1")), std::make_pair(qsizetype(1), false));
}

TEST_F(UpdateDialogTest, SwitchesWriteAtOnceAndACancelledProxyDialogSendsAgainWithout)
{
    using namespace UpdateDialogTestLocal;
    answerWith(answer("1.0", "T.zip"));
    bool proxyShown = false;
    bool unchecked = false;
    bool proxyOff = false;
    bool resent = false;
    bool firstReplaced = false;
    QStringList written;
    manualCheck(QStringLiteral("1.0"), [&](UpdateDialog* dialog) {
        dialog->checkBox->click();
        written << framework->getPrefsValue(QStringLiteral("checkUpdate"), false);
        dialog->checkBox->click();
        written << framework->getPrefsValue(QStringLiteral("checkUpdate"), false);

        QTimer cancel;
        QObject::connect(&cancel, &QTimer::timeout, [&proxyShown] {
            if (auto* proxy = qobject_cast<ProxyDialog*>(QApplication::activeModalWidget())) {
                proxyShown = true;
                proxy->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
            }
        });
        cancel.start(20);
        QPointer<VelSOAPRequest> first = dialog->request;
        dialog->checkBox_2->click();
        unchecked = !dialog->checkBox_2->isChecked();
        proxyOff = !frameworkStore()->value(QStringLiteral("puseproxy")).toBool();
        resent = velmWaitFor([this] { return server.requests.size() == 2; });
        firstReplaced = dialog->request != first && dialog->request && !dialog->request->usesProxy();
    });
    EXPECT_EQ(written, (QStringList{QStringLiteral("1"), QStringLiteral("0")}));
    EXPECT_TRUE(proxyShown);
    EXPECT_TRUE(unchecked);
    EXPECT_TRUE(proxyOff);
    EXPECT_TRUE(resent);
    EXPECT_TRUE(firstReplaced);
}

// Turning the proxy switch on and then cancelling the proxy dialog, by its Cancel button, Esc or
// the title bar's close button, leaves the proxy off as it was: the check goes again without one.
TEST_F(UpdateDialogTest, EveryWayOfCancellingTheProxyDialogLeavesTheProxyOff)
{
    using namespace UpdateDialogTestLocal;
    const std::function<void(ProxyDialog*)> cancels[] = {
        [](ProxyDialog* proxy) { proxy->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click(); },
        [](ProxyDialog* proxy) { QTest::keyClick(proxy, Qt::Key_Escape); },
        [](ProxyDialog* proxy) { proxy->close(); },
    };
    for (size_t way = 0; way < std::size(cancels); ++way) {
        SCOPED_TRACE(way);
        clearKeys();
        server.requests.clear();
        answerWith(answer("1.0", "T.zip"));
        bool proxyShown = false, unchecked = false, resent = false, direct = false;
        QVariant stored;
        manualCheck(QStringLiteral("1.0"), [&](UpdateDialog* dialog) {
            QTimer cancel;
            QObject::connect(&cancel, &QTimer::timeout, [&] {
                if (auto* proxy = qobject_cast<ProxyDialog*>(QApplication::activeModalWidget())) {
                    if (proxyShown || !proxy->isVisible())
                        return;
                    proxyShown = true;
                    cancels[way](proxy);
                }
            });
            cancel.start(20);
            dialog->checkBox_2->click();
            unchecked = !dialog->checkBox_2->isChecked();
            stored = frameworkStore()->value(QStringLiteral("puseproxy"));
            resent = velmWaitFor([this] { return server.requests.size() == 2; });
            direct = dialog->request && !dialog->request->usesProxy();
        });
        EXPECT_TRUE(proxyShown);
        EXPECT_TRUE(unchecked);
        EXPECT_FALSE(stored.toBool());
        EXPECT_TRUE(resent);
        EXPECT_TRUE(direct);
    }
}

TEST(UpdateDialogTexts, ShippedTranslationWordsTheThreeErrors)
{
    QTranslator translator;
    ASSERT_TRUE(translator.load(velmBuiltFile("Resources/libVelmFramework/VelmFramework_en.qm")));
    for (const char* id : {"rErrParse", "rTimeout", "rErrUnknown"}) {
        const QString text = translator.translate("UpdateDialog", id);
        EXPECT_FALSE(text.isEmpty()) << id;
        EXPECT_NE(text, QString::fromLatin1(id));
    }
}
