#include <gtest/gtest.h>

#include <QUrlQuery>

#include "VelmProbeRun.h"

namespace SupportDialogTestLocal {

struct SupportRun {
    VelmProbeResult run;
    QString system;
    QUrl link;
    QString subject;
    QString body;
};

SupportRun showSupport(const QByteArray& keys, const char* engineText)
{
    VelmProbeInstall install;
    install.write(QStringLiteral("app/Resources/style.xml"), VelmProbeInstall::style(keys));
    SupportRun result;
    result.run = install.run({QStringLiteral("system"), QStringLiteral("opener"), QStringLiteral("support"), QString::fromLatin1(engineText)});
    result.system = result.run.text(QStringLiteral("system"));
    result.link = QUrl(result.run.value(QStringLiteral("support link")), QUrl::StrictMode);
    const QUrlQuery query(result.link);
    result.subject = query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded);
    result.body = query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
    return result;
}

// The system description as the mail carries it: every line break as CR LF.
QString mailText(QString text)
{
    return text.replace(QLatin1String("<br>"), QLatin1String("\n")).replace(QLatin1String("\n"), QLatin1String("\r\n"));
}

const QByteArray kStyle =
    "<vendor>Velmora</vendor><product>Tonalyst</product><version>2.0</version><build>77</build>"
    "<suppemail>support@velmora.example</suppemail><suppphone>+49 30 1234</suppphone>";

}  // namespace SupportDialogTestLocal

TEST(SupportDialog, WithoutEngineTextTheRequestSaysNotAvailableAndTheLinkOpensOnClick)
{
    using namespace SupportDialogTestLocal;
    const SupportRun s = showSupport(kStyle, "");
    ASSERT_EQ(s.run.exitCode, 0) << s.run.debug.toStdString();
    EXPECT_EQ(s.run.value(QStringLiteral("support title")), QStringLiteral("Support"));
    EXPECT_EQ(s.run.value(QStringLiteral("support fixed")), QStringLiteral("400x300"));
    EXPECT_EQ(s.run.value(QStringLiteral("engineVersion")), QStringLiteral("N/A"));
    ASSERT_TRUE(s.system.startsWith(QStringLiteral("Linux "))) << s.system.toStdString();

    const QString plain = s.run.text(QStringLiteral("support plain"));
    const QString systemLines = QString(s.system).replace(QLatin1String("<br>"), QLatin1String("\n")).trimmed();
    const QString expected = QStringLiteral(
                                 "For Support-Requests please contact Velmora\n\nby E-Mail: support@velmora.example\n"
                                 "or by Phone: +49 30 1234\n\nproviding the following information:\n"
                                 "Product: Velmora Tonalyst\nVersion: 2.0, build 77 \nProfiler version: N/A\nOS Version: ") +
                             systemLines;
    EXPECT_EQ(plain.trimmed(), expected);

    // The link parses strictly and decodes to the prepared subject and body.
    ASSERT_TRUE(s.link.isValid()) << s.run.value(QStringLiteral("support link")).toStdString();
    EXPECT_EQ(s.link.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(s.link.path(), QStringLiteral("support@velmora.example"));
    EXPECT_EQ(s.subject, QStringLiteral("Support-Request Velmora Tonalyst 2.0"));
    EXPECT_EQ(s.body, QStringLiteral("\r\n\r\nProduct: Velmora Tonalyst\r\nVersion: 2.0, build 77 \r\nProfiler version: N/A\r\nOS Version: ") +
                          mailText(s.system));
    EXPECT_FALSE(s.body.contains(QStringLiteral("<br>")));
    EXPECT_FALSE(s.run.value(QStringLiteral("support link")).contains(QLatin1Char(' ')));

    // A click hands the link to the desktop, and the dialog stays.
    EXPECT_EQ(s.run.values(QStringLiteral("opened")), QStringList(s.link.toString(QUrl::FullyEncoded)));
    EXPECT_EQ(s.run.value(QStringLiteral("support open after click")), QStringLiteral("yes"));
}

TEST(SupportDialog, EngineTextComesFromTheCallerThenTheStyleKey)
{
    using namespace SupportDialogTestLocal;
    const QByteArray keys = kStyle + "<libversion>1.2</libversion>";
    EXPECT_EQ(showSupport(keys, "").run.value(QStringLiteral("engineVersion")), QStringLiteral("1.2"));
    const SupportRun given = showSupport(keys, "5.0");
    EXPECT_EQ(given.run.value(QStringLiteral("engineVersion")), QStringLiteral("5.0"));
    EXPECT_TRUE(given.body.contains(QStringLiteral("\r\nProfiler version: 5.0\r\n")));
}

TEST(SupportDialog, StyleTextsStayTextInTheLabelAndInTheLink)
{
    using namespace SupportDialogTestLocal;
    const SupportRun s = showSupport("<vendor>A&amp;B &lt;i&gt;x&lt;/i&gt;</vendor><product>P+Q=R#1 %2</product>"
                                     "<version>2.0&lt;br&gt;beta</version><build>77</build>"
                                     "<suppemail>help@example.org</suppemail><suppphone>&lt;a href=\"x\"&gt;call&lt;/a&gt;</suppphone>",
                                     "1.0");
    ASSERT_EQ(s.run.exitCode, 0) << s.run.debug.toStdString();
    const QString plain = s.run.text(QStringLiteral("support plain"));
    EXPECT_TRUE(plain.startsWith(QStringLiteral("For Support-Requests please contact A&B <i>x</i>\n"))) << plain.toStdString();
    EXPECT_TRUE(plain.contains(QStringLiteral("or by Phone: <a href=\"x\">call</a>\n"))) << plain.toStdString();
    EXPECT_TRUE(plain.contains(QStringLiteral("Product: A&B <i>x</i> P+Q=R#1 %2\n"))) << plain.toStdString();
    // Only the mail address is a link.
    EXPECT_EQ(s.run.text(QStringLiteral("support text")).count(QStringLiteral("<a ")), 1);

    ASSERT_TRUE(s.link.isValid());
    EXPECT_EQ(s.subject, QStringLiteral("Support-Request A&B <i>x</i> P+Q=R#1 %2 2.0<br>beta"));
    EXPECT_TRUE(s.body.startsWith(QStringLiteral("\r\n\r\nProduct: A&B <i>x</i> P+Q=R#1 %2\r\nVersion: 2.0\r\nbeta, build 77 \r\n")))
        << s.body.toStdString();
}
