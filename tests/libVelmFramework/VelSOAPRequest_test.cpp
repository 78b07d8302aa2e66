#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTimer>
#include <memory>

#include "VelSOAPRequest.h"
#include "XMLController.h"
#include "VelmDiagnosticLog.h"
#include "VelmLocalServer.h"
#include "VelmProxy.h"
#include "VelmService.h"
#include "VelmTestSupport.h"

namespace VelSOAPRequestTestLocal {

QByteArray answerWith(const QByteArray& inner)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
           "<soap:Body><GetProductDataResponse xmlns=\"urn:x\">" +
           inner + "</GetProductDataResponse></soap:Body></soap:Envelope>";
}

// Points the service at a local server for one test, and clears the proxy keys of the
// framework-scope store before and after.
class VelSOAPRequestTest : public testing::Test
{
protected:
    void SetUp() override
    {
        saved_ = VelmService::endpoint();
        VelmService::setEndpoint(server.url(QStringLiteral("/Service/ProductService.asmx")));
        clearStore();
    }
    void TearDown() override
    {
        VelmService::setEndpoint(saved_);
        clearStore();
    }
    // The store the request reads: named by the style file of the test program's installation.
    static std::unique_ptr<QSettings> store()
    {
        const XMLController keys;
        return VelmProxy::openFrameworkStore(keys.findStyleElement(QStringLiteral("vendor")),
                                             keys.findStyleElement(QStringLiteral("prefdomain")));
    }
    static void clearStore()
    {
        auto settings = store();
        settings->clear();
        settings->sync();
    }

    struct Outcome {
        QList<int> codes;
        QString version, date, file;
    };
    // Sends one request and waits for its code, then a little longer to see that no second comes.
    static Outcome send(const QString& key = QStringLiteral("KEY"), const QString& id = QStringLiteral("ID"),
                        const std::function<void(VelSOAPRequest&)>& whileRunning = {})
    {
        VelSOAPRequest request;
        QSignalSpy spy(&request, &VelSOAPRequest::finishedVersionRequest);
        request.sendVersionRequest(key, id);
        if (whileRunning)
            whileRunning(request);
        velmWaitFor([&spy] { return spy.count() > 0; });
        velmWaitFor([] { return false; }, 100);
        Outcome outcome;
        for (const QList<QVariant>& arguments : spy)
            outcome.codes << arguments.at(0).toInt();
        outcome.version = request.latestVersion;
        outcome.date = request.releaseDate;
        outcome.file = request.downloadFileName;
        return outcome;
    }

    VelmLocalServer server;

private:
    QUrl saved_;
};

}  // namespace VelSOAPRequestTestLocal

using VelSOAPRequestTestLocal::VelSOAPRequestTest;

TEST_F(VelSOAPRequestTest, PostsTheExactBodyWithItsHeadersToTheEndpointsPath)
{
    using namespace VelSOAPRequestTestLocal;
    server.answer = [](const QByteArray&) {
        VelmHttpAnswer a;
        a.body = answerWith("<GetProductDataResult/>");
        return a;
    };
    const Outcome outcome = send(QStringLiteral("K&y<25>"), QStringLiteral("tonalyst\"2"));
    ASSERT_EQ(outcome.codes, QList<int>{0});
    ASSERT_EQ(server.requests.size(), 1);
    const QByteArray request = server.requests.front();
    const qsizetype split = request.indexOf("\r\n\r\n");
    const QByteArray head = request.left(split);
    const QByteArray body = request.mid(split + 4);
    EXPECT_TRUE(head.startsWith("POST /Service/ProductService.asmx HTTP/1.1\r\n")) << head.toStdString();
    EXPECT_TRUE(head.contains("\r\nContent-Type: text/xml; charset=utf-8")) << head.toStdString();
    EXPECT_TRUE(head.contains("\r\nSOAPAction: " + VelmService::serviceNamespace().toUtf8() + "/GetProductData\r\n")) << head.toStdString();
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
        "<soap:Body>\n"
        "<GetProductData xmlns=\"" + VelmService::serviceNamespace().toUtf8() + "\">\n"
        "<key>K&amp;y&lt;25&gt;</key>\n"
        "<proId>tonalyst&quot;2</proId>\n"
        "</GetProductData>\n"
        "</soap:Body>\n"
        "</soap:Envelope>\n";
    EXPECT_EQ(body, expected);
    EXPECT_EQ(VelSOAPRequest::requestBody(QStringLiteral("K&y<25>"), QStringLiteral("tonalyst\"2")), expected);
    // Ordinary values go in unchanged.
    EXPECT_TRUE(VelSOAPRequest::requestBody(VelmService::accessKey(), QStringLiteral("p1"))
                    .contains("\n<key>" + VelmService::accessKey().toUtf8() + "</key>\n<proId>p1</proId>\n</GetProductData>\n"));

    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(body);
    file.flush();
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file.fileName()});
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
}

TEST_F(VelSOAPRequestTest, AnswersGiveTheirCodeAndTexts)
{
    using namespace VelSOAPRequestTestLocal;
    const struct {
        const char* what;
        QByteArray body;
        int code;
        const char* version;
        const char* file;
    } cases[] = {
        {"version with build", answerWith("<GetProductDataResult><ProDate>2026-01-02</ProDate><ProFilename>T-3.2.zip</ProFilename>"
                                          "<ProVersion>3.2 (build 77)</ProVersion></GetProductDataResult>"),
         0, "3.2", "T-3.2.zip"},
        {"leading blank stays", answerWith("<GetProductDataResult><ProVersion> 3.2</ProVersion></GetProductDataResult>"), 0, " 3.2", ""},
        {"outside the result", answerWith("<GetProductDataResult/><ProVersion>4.0</ProVersion>"), 0, "4.0", ""},
        {"first of two", answerWith("<GetProductDataResult><ProVersion>1.1</ProVersion><ProVersion>1.2</ProVersion></GetProductDataResult>"),
         0, "1.1", ""},
        {"prefixed name", answerWith("<GetProductDataResult xmlns:m=\"urn:m\"><m:ProVersion>5.0</m:ProVersion></GetProductDataResult>"), 0, "", ""},
        {"empty result", answerWith("<GetProductDataResult/>"), 0, "", ""},
        {"no result element", answerWith("<ProVersion>5.0</ProVersion>"), 2, "", ""},
        {"not XML", "this is <not xml", 2, "", ""},
        {"SOAP fault", answerWith("<soap:Fault><faultcode>soap:Server</faultcode></soap:Fault>"), 2, "", ""},
    };
    for (const auto& c : cases) {
        server.answer = [&c](const QByteArray&) {
            VelmHttpAnswer a;
            a.body = c.body;
            return a;
        };
        const Outcome outcome = send();
        EXPECT_EQ(outcome.codes, QList<int>{c.code}) << c.what;
        EXPECT_EQ(outcome.version, QString::fromLatin1(c.version)) << c.what;
        EXPECT_EQ(outcome.file, QString::fromLatin1(c.file)) << c.what;
    }
}

TEST_F(VelSOAPRequestTest, NetworkErrorsTimeOutAndOversizedAnswersEmitOnce)
{
    using namespace VelSOAPRequestTestLocal;
    server.answer = [](const QByteArray&) {
        VelmHttpAnswer a;
        a.status = 500;
        a.reason = "Internal Server Error";
        a.body = answerWith("<GetProductDataResult/>");
        return a;
    };
    EXPECT_EQ(send().codes, QList<int>{9});

    server.answer = [](const QByteArray&) {
        VelmHttpAnswer a;
        a.body = answerWith("<GetProductDataResult><ProVersion>" + QByteArray(VelSOAPRequest::maximumAnswerBytes, 'x') +
                            "</ProVersion></GetProductDataResult>");
        return a;
    };
    EXPECT_EQ(send().codes, QList<int>{2});

    server.answer = [](const QByteArray&) {
        VelmHttpAnswer a;
        a.silent = true;
        return a;
    };
    int interval = 0;
    bool singleShot = false;
    Qt::TimerType type = Qt::CoarseTimer;
    // Restarted with a shorter interval, the timer still must not end the request before it.
    constexpr int shortened = 400;
    QElapsedTimer clock;
    qint64 endedAfter = -1;
    const Outcome silent = send(QStringLiteral("K"), QStringLiteral("I"), [&](VelSOAPRequest& request) {
        // The time-out is 15 s; the test fires the same timer early.
        QTimer* timer = request.findChild<QTimer*>();
        ASSERT_NE(timer, nullptr);
        interval = timer->interval();
        singleShot = timer->isSingleShot();
        type = timer->timerType();
        velmWaitFor([this] { return !server.requests.isEmpty(); });
        QObject::connect(&request, &VelSOAPRequest::finishedVersionRequest, [&] { endedAfter = clock.elapsed(); });
        clock.start();
        timer->start(shortened);
    });
    EXPECT_EQ(interval, VelSOAPRequest::timeoutMs);
    EXPECT_EQ(interval, 15000);
    EXPECT_TRUE(singleShot);
    // A coarse timer is allowed to fire up to 5 % early.
    EXPECT_EQ(type, Qt::PreciseTimer);
    EXPECT_GE(endedAfter, shortened);
    EXPECT_EQ(silent.codes, QList<int>{8});

    // A port where nothing listens refuses the connection.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    VelmService::setEndpoint(QUrl(QStringLiteral("http://127.0.0.1:%1/Service.asmx").arg(closedPort)));
    EXPECT_EQ(send().codes, QList<int>{9});
}

TEST(VelmProxy, ScrambledPasswordsReadBackAndUseTheKeyAgainFromByteEight)
{
    const QByteArray key = "ABCDEFGH";
    EXPECT_EQ(VelmProxy::scramble(QStringLiteral("pässwort9"), key), QByteArray("MYHnNzYxKDo1ew=="));
    EXPECT_EQ(VelmProxy::scramble(QStringLiteral("secret"), key), QByteArray("MicgNiAy"));
    EXPECT_EQ(VelmProxy::scramble(QString(), key), QByteArray());
    for (const QString& password : {QStringLiteral("pässwort9"), QStringLiteral("secret"), QStringLiteral("日本語のパスワード")})
        EXPECT_EQ(VelmProxy::unscramble(VelmProxy::scramble(password, key), key), password);
    EXPECT_NE(VelmProxy::unscramble(VelmProxy::scramble(QStringLiteral("secret"), key), "HGFEDCBA"), QStringLiteral("secret"));
    EXPECT_EQ(VelmService::proxyKey().size(), 8);
    EXPECT_EQ(VelmService::accessKey().size(), 25);
}

TEST_F(VelSOAPRequestTest, ProxyKeysBecomeTheRequestsProxy)
{
    const struct {
        const char* type;
        const char* port;
        QNetworkProxy::ProxyType expectedType;
        quint16 expectedPort;
    } cases[] = {
        {"SOCKS5", "8080", QNetworkProxy::Socks5Proxy, 8080}, {"socks5", "65535", QNetworkProxy::HttpProxy, 65535},
        {"HTTP", "0", QNetworkProxy::HttpProxy, 0},           {"other", "70000", QNetworkProxy::HttpProxy, 0},
        {"HTTP", "80x", QNetworkProxy::HttpProxy, 0},
    };
    for (const auto& c : cases) {
        {
            auto settings = store();
            settings->setValue(QStringLiteral("puseproxy"), true);
            settings->setValue(QStringLiteral("phost"), QStringLiteral("proxy.example"));
            settings->setValue(QStringLiteral("pport"), QString::fromLatin1(c.port));
            settings->setValue(QStringLiteral("ptype"), QString::fromLatin1(c.type));
            settings->setValue(QStringLiteral("plogin"), true);
            settings->setValue(QStringLiteral("puser"), QStringLiteral("u"));
            settings->setValue(QStringLiteral("ppassword"), VelmProxy::scramble(QStringLiteral("pw"), VelmService::proxyKey()));
        }
        const VelSOAPRequest request;
        EXPECT_TRUE(request.usesProxy());
        EXPECT_EQ(request.proxy().type(), c.expectedType) << c.type;
        EXPECT_EQ(request.proxy().port(), c.expectedPort) << c.port;
        EXPECT_EQ(request.proxy().hostName(), QStringLiteral("proxy.example"));
        EXPECT_EQ(request.proxy().user(), QStringLiteral("u"));
        EXPECT_EQ(request.proxy().password(), QStringLiteral("pw"));
    }
    {
        auto settings = store();
        settings->setValue(QStringLiteral("plogin"), false);
    }
    EXPECT_EQ(VelSOAPRequest().proxy().password(), QString());
    {
        auto settings = store();
        settings->setValue(QStringLiteral("puseproxy"), false);
    }
    EXPECT_FALSE(VelSOAPRequest().usesProxy());
}

namespace VelSOAPRequestTestLocal {

QStringList& sinkLines()
{
    static QStringList lines;
    return lines;
}

void recordSink(const char* line)
{
    sinkLines() << QString::fromUtf8(line);
}

}  // namespace VelSOAPRequestTestLocal

TEST_F(VelSOAPRequestTest, ProxiedRequestSendsTheAbsoluteUrlAndAnswersTheChallengeWithoutLeakingThePassword)
{
    using namespace VelSOAPRequestTestLocal;
    // The local server plays the proxy; the endpoint names a host that only the proxy "knows".
    VelmService::setEndpoint(QUrl(QStringLiteral("http://127.0.0.1:9/Service/ProductService.asmx")));
    const QByteArray stored = VelmProxy::scramble(QStringLiteral("open sesame"), VelmService::proxyKey());
    {
        auto settings = store();
        settings->setValue(QStringLiteral("puseproxy"), true);
        settings->setValue(QStringLiteral("phost"), QStringLiteral("127.0.0.1"));
        settings->setValue(QStringLiteral("pport"), QString::number(server.port()));
        settings->setValue(QStringLiteral("ptype"), QStringLiteral("HTTP"));
        settings->setValue(QStringLiteral("plogin"), true);
        settings->setValue(QStringLiteral("puser"), QStringLiteral("Aladdin"));
        settings->setValue(QStringLiteral("ppassword"), stored);
    }
    server.answer = [](const QByteArray& request) {
        VelmHttpAnswer a;
        if (!request.contains("Proxy-Authorization:")) {
            a.status = 407;
            a.reason = "Proxy Authentication Required";
            a.headers = "Proxy-Authenticate: Basic realm=\"local\"\r\n";
            return a;
        }
        a.body = answerWith("<GetProductDataResult><ProVersion>2.1</ProVersion></GetProductDataResult>");
        return a;
    };
    VelmDebugCapture debug;
    sinkLines().clear();
    const VelmDebugSink previous = setVelmDebugSink(&recordSink);
    ringLogClear();
    const Outcome outcome = send();
    ringLogPrintAll(stderr);
    setVelmDebugSink(previous);

    EXPECT_EQ(outcome.codes, QList<int>{0});
    EXPECT_EQ(outcome.version, QStringLiteral("2.1"));
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_TRUE(server.requests[0].startsWith("POST http://127.0.0.1:9/Service/ProductService.asmx HTTP/1.1\r\n"))
        << server.requests[0].left(120).toStdString();
    EXPECT_FALSE(server.requests[0].contains("Proxy-Authorization:"));
    EXPECT_TRUE(server.requests[1].contains("\r\nProxy-Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"))
        << server.requests[1].left(400).toStdString();

    const QString everything = debug.messages().join(QLatin1Char('\n')) + sinkLines().join(QString());
    for (const QString& secret : {QStringLiteral("open sesame"), QString::fromLatin1(stored), QStringLiteral("QWxhZGRpbjpvcGVuIHNlc2FtZQ==")})
        EXPECT_FALSE(everything.contains(secret)) << secret.toStdString();
}
