#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "VelmTestSupport.h"
#include "VelmProbeRun.h"
#include "VelmStyleFile.h"

namespace {

class VelmStyleFileTest : public testing::Test
{
protected:
    QString write(const QString& relative, const QByteArray& contents)
    {
        return velmWriteFile(folder_.path() + QLatin1Char('/') + relative, contents);
    }
    QString content() const { return folder_.path(); }
    QString find(const QString& key, const QString& file) const
    {
        return VelmStyleFile::findElementInFile(content(), key, file);
    }

    QTemporaryDir folder_;
};

struct KeyCase {
    const char* keys;
    const char* key;
    const char* value;
};

TEST_F(VelmStyleFileTest, KeysAreDirectChildrenWithTheirFirstNonEmptyText)
{
    const KeyCase cases[] = {
        {"<vendor>  </vendor><vendor>A</vendor><vendor>B</vendor>", "vendor", "A"},
        {"<vendor>\n \t\n</vendor><vendor>A</vendor>", "vendor", "A"},
        {"<group><vendor>X</vendor></group>", "vendor", ""},
        {"<Vendor>X</Vendor>", "vendor", ""},
        {"<vendor>  keep blanks </vendor>", "vendor", "  keep blanks "},
        {"<vendor>a<b>c</b><![CDATA[d]]></vendor>", "vendor", "acd"},
        {"<!-- <vendor>C</vendor> --><?pi x?><vendor x=\"attr\"/>", "vendor", ""},
        {"<vendor/>", "missing", ""},
    };
    for (const KeyCase& c : cases) {
        const QString file = write(QStringLiteral("case.xml"), VelmProbeInstall::style(c.keys));
        EXPECT_EQ(find(QString::fromLatin1(c.key), file), QString::fromLatin1(c.value)) << c.keys;
    }
    const QString other = write(QStringLiteral("other.xml"), "<anyroot><vendor>R</vendor></anyroot>");
    EXPECT_EQ(find(QStringLiteral("vendor"), other), QStringLiteral("R"));
}

TEST_F(VelmStyleFileTest, FileNamesAreResolvedLikeTheFrameworkDoes)
{
    write(QStringLiteral("Resources/bare.xml"), VelmProbeInstall::style("<k>resources</k>"));
    const QString full = write(QStringLiteral("deep/win.xml"), VelmProbeInstall::style("<k>backslashes</k>"));
    write(QStringLiteral("rel/file.xml"), VelmProbeInstall::style("<k>relative</k>"));
    EXPECT_EQ(find(QStringLiteral("k"), QStringLiteral("bare.xml")), QStringLiteral("resources"));
    EXPECT_EQ(find(QStringLiteral("k"), QString(full).replace(QLatin1Char('/'), QLatin1Char('\\'))), QStringLiteral("backslashes"));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(content());
    EXPECT_EQ(find(QStringLiteral("k"), QStringLiteral("rel/file.xml")), QStringLiteral("relative"));
    EXPECT_EQ(find(QStringLiteral("k"), QStringLiteral("rel\\file.xml")), QStringLiteral("relative"));
    QDir::setCurrent(previous);
}

TEST_F(VelmStyleFileTest, FileProblemsGiveEmptyValuesWithTheirMessages)
{
    VelmDebugCapture capture;
    EXPECT_EQ(find(QStringLiteral("k"), QStringLiteral("absent.xml")), QString());
    EXPECT_TRUE(VelmDebugCapture::messages().isEmpty());

    const QString broken = write(QStringLiteral("broken.xml"), "<applicationstyle><k>v</k>");
    EXPECT_EQ(find(QStringLiteral("k"), broken), QString());
    EXPECT_EQ(VelmDebugCapture::messages(), QStringList{QStringLiteral("failed to parse ") + broken});

    VelmDebugCapture::messages().clear();
    QDir().mkpath(content() + QStringLiteral("/Resources/folder.xml"));
    EXPECT_EQ(find(QStringLiteral("k"), QStringLiteral("folder.xml")), QString());
    EXPECT_EQ(VelmDebugCapture::messages(), QStringList{QStringLiteral("failed to open ") + content() + QStringLiteral("/Resources/folder.xml")});
}

TEST_F(VelmStyleFileTest, StyleLookupFallsBackToTheLanguageThenTheEnglishFile)
{
    write(QStringLiteral("Resources/style.xml"), VelmProbeInstall::style("<product>P</product><both>main</both>"));
    write(QStringLiteral("Resources/P_de.xml"), VelmProbeInstall::style("<both>de</both><german>ja</german><blank> </blank>"));
    write(QStringLiteral("Resources/P_en.xml"), VelmProbeInstall::style("<german>yes</german><english>yes</english><blank>en</blank>"));
    const QDomDocument document = VelmStyleFile::readStyleDocument(content());
    auto style = [&](const char* key, const char* language) {
        return VelmStyleFile::findStyleElement(document, content(), QStringLiteral("P"), QString::fromLatin1(language),
                                               QString::fromLatin1(key));
    };
    EXPECT_EQ(style("both", "de"), QStringLiteral("main"));
    EXPECT_EQ(style("german", "de"), QStringLiteral("ja"));
    EXPECT_EQ(style("english", "de"), QStringLiteral("yes"));
    EXPECT_EQ(style("blank", "de"), QStringLiteral("en"));
    EXPECT_EQ(style("german", "en"), QStringLiteral("yes"));
    EXPECT_EQ(style("nowhere", "de"), QString());
}

}  // namespace
