#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QStyle>
#include <functional>

#include "TonalystTestSupport.h"
#include "VMStyle.h"

namespace {

class VMStyleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        saved_ = VMStyle::values();
        savedPalette_ = QApplication::palette();
        VMStyle::resetDefaults();
    }
    void TearDown() override
    {
        VMStyle::values() = saved_;
        QApplication::setPalette(savedPalette_);
    }
    QString styleFile(const QByteArray& keys)
    {
        return scratch_.write(QStringLiteral("style.xml"), "<?xml version=\"1.0\"?>\n<applicationstyle>" + keys + "</applicationstyle>\n");
    }
    StylePalette load(const QByteArray& keys) { return loadStylePalette(styleFile(keys)); }

    TonalystScratch scratch_;
    VMStyleValues saved_;
    QPalette savedPalette_;
};

TEST_F(VMStyleTest, WithoutTheFileEveryValueKeepsItsDefault)
{
    VelmDebugCapture capture;
    const QString missing = scratch_.path(QStringLiteral("style.xml"));
    const StylePalette palette = loadStylePalette(missing);
    EXPECT_EQ(VelmDebugCapture::messages(), QStringList{QStringLiteral("failed to open ") + missing});
    EXPECT_FALSE(palette.isSet);
    EXPECT_EQ(VMStyle::product, QStringLiteral("Tonalyst"));
    EXPECT_EQ(VMStyle::vendor, QStringLiteral("Velmora"));
    EXPECT_EQ(VMStyle::version, QStringLiteral("2.0"));
    EXPECT_EQ(VMStyle::progress, QStringLiteral("spiral"));
    EXPECT_DOUBLE_EQ(VMStyle::transparency, 0.6);
    EXPECT_EQ(VMStyle::profilename, QStringLiteral("default.icc"));
    EXPECT_FALSE(VMStyle::v4);
    EXPECT_EQ(VMStyle::defaultRI, 0);
    EXPECT_EQ(VMStyle::creator, 0x56656C6Du);
    EXPECT_FALSE(VMStyle::copyright.isEmpty());
    EXPECT_TRUE(VMStyle::reportsPath().isEmpty());
}

TEST_F(VMStyleTest, BrokenFileIsReportedAndChangesNothing)
{
    VelmDebugCapture capture;
    const QString file = scratch_.write(QStringLiteral("style.xml"), "<applicationstyle><product>X</product>");
    loadStylePalette(file);
    EXPECT_EQ(VelmDebugCapture::messages(), QStringList{QStringLiteral("failed to parse ") + file});
    EXPECT_EQ(VMStyle::product, QStringLiteral("Tonalyst"));
}

struct ValueCase {
    const char* keys;
    std::function<bool()> holds;
};

TEST_F(VMStyleTest, ElementTextsBecomeValues)
{
    const ValueCase cases[] = {
        {"<v4>YES</v4>", [] { return VMStyle::v4; }},
        {"<v4>Yes</v4>", [] { return VMStyle::v4; }},
        {"<v4>1</v4>", [] { return !VMStyle::v4; }},
        {"<v4>true</v4>", [] { return !VMStyle::v4; }},
        {"<v4>yes</v4><v4></v4>", [] { return VMStyle::v4; }},
        {"<defaultRI>2</defaultRI>", [] { return VMStyle::defaultRI == 2; }},
        {"<defaultRI>3</defaultRI><defaultRI>two</defaultRI>", [] { return VMStyle::defaultRI == 3; }},
        {"<transparency>abc</transparency>", [] { return VMStyle::transparency == 0.0; }},
        {"<transparency>0.25</transparency>", [] { return VMStyle::transparency == 0.25; }},
        {"<creator>AB</creator>", [] { return VMStyle::creator == 0x41420000u; }},
        {"<creator>ABCDE</creator>", [] { return VMStyle::creator == 0x41424344u; }},
        {"<vendor>First</vendor><vendor>Second</vendor>", [] { return VMStyle::vendor == QLatin1String("Second"); }},
        {"<vendor>  </vendor>", [] { return VMStyle::vendor == QLatin1String("Velmora"); }},
        {"<vendor> spaced </vendor>", [] { return VMStyle::vendor == QLatin1String(" spaced "); }},
        {"<group><product>Deep</product></group>", [] { return VMStyle::product == QLatin1String("Tonalyst"); }},
        {"<Product>Case</Product>", [] { return VMStyle::product == QLatin1String("Tonalyst"); }},
        {"<listr3>three</listr3><listr9>nine</listr9>",
         [] { return VMStyle::listr[3] == QLatin1String("three") && VMStyle::listr[9] == QLatin1String("nine") && VMStyle::listr[0].isEmpty(); }},
        {"<reportpath>rep</reportpath><datapath>/abs/data</datapath><profileStoragePath>ps</profileStoragePath>",
         [] { return VMStyle::reportsPath() == QLatin1String("rep") && VMStyle::dataPath() == QLatin1String("/abs/data") &&
                     VMStyle::profileStoragePath == QLatin1String("ps"); }},
        {"<progress>dots</progress><profilename>p.icc</profilename><build>77</build><version>3.1</version><copyright>c</copyright>",
         [] { return VMStyle::progress == QLatin1String("dots") && VMStyle::profilename == QLatin1String("p.icc") &&
                     VMStyle::build == QLatin1String("77") && VMStyle::version == QLatin1String("3.1") &&
                     VMStyle::copyright == QLatin1String("c"); }},
    };
    for (const ValueCase& c : cases) {
        VMStyle::resetDefaults();
        load(c.keys);
        EXPECT_TRUE(c.holds()) << c.keys;
    }
}

TEST_F(VMStyleTest, AnyRootNameAndAGermanLocaleReadTheSame)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString file = scratch_.write(QStringLiteral("other.xml"), "<root><transparency>0.75</transparency><product>R</product></root>");
    loadStylePalette(file);
    QLocale::setDefault(previous);
    EXPECT_EQ(VMStyle::transparency, 0.75);
    EXPECT_EQ(VMStyle::product, QStringLiteral("R"));
}

TEST_F(VMStyleTest, OneInactiveRoleReplacesTheWholeInactiveGroup)
{
    const QPalette before = QApplication::palette();
    const StylePalette palette = load("<palette><inactive><Button red=\"10\" green=\"20\" blue=\"30\"/></inactive></palette>");
    ASSERT_TRUE(palette.isSet);
    EXPECT_EQ(palette.palette.color(QPalette::Inactive, QPalette::Button), QColor(10, 20, 30));
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Text, QPalette::Highlight, QPalette::ToolTipBase,
                                     QPalette::PlaceholderText, QPalette::AlternateBase}) {
        EXPECT_EQ(palette.palette.color(QPalette::Inactive, role), before.color(QPalette::Active, role)) << role;
        EXPECT_EQ(palette.palette.color(QPalette::Disabled, role), before.color(QPalette::Disabled, role)) << role;
    }
    EXPECT_EQ(palette.palette.color(QPalette::Active, QPalette::Button), before.color(QPalette::Active, QPalette::Button));
    EXPECT_EQ(palette.palette.color(QPalette::Disabled, QPalette::Button), before.color(QPalette::Disabled, QPalette::Button));
    applyStylePalette(palette);
    EXPECT_EQ(QApplication::palette().color(QPalette::Inactive, QPalette::Button), QColor(10, 20, 30));
}

TEST_F(VMStyleTest, GroupsAndRolesAreMatchedByExactName)
{
    const StylePalette palette = load(
        "<palette><active><Background red=\"1\" green=\"2\" blue=\"3\"/><Foreground red=\"4\" green=\"5\" blue=\"6\"/>"
        "<Base red=\"7\" green=\"8\" blue=\"9\"/><Base red=\"99\" green=\"99\" blue=\"99\"/></active>"
        "<disabled><linkvisited red=\"1\" green=\"1\" blue=\"1\"/></disabled></palette>");
    ASSERT_TRUE(palette.isSet);
    EXPECT_EQ(palette.palette.color(QPalette::Active, QPalette::Window), QColor(1, 2, 3));
    EXPECT_EQ(palette.palette.color(QPalette::Active, QPalette::WindowText), QColor(4, 5, 6));
    EXPECT_EQ(palette.palette.color(QPalette::Active, QPalette::Base), QColor(7, 8, 9));
    EXPECT_EQ(palette.palette.color(QPalette::Disabled, QPalette::LinkVisited),
              QApplication::palette().color(QPalette::Disabled, QPalette::LinkVisited));
}

TEST_F(VMStyleTest, PaletteWithoutReadableRoleLeavesTheApplicationAlone)
{
    const QPalette before = QApplication::palette();
    const StylePalette palette = load("<palette><active><Button>text only</Button></active><inactive/></palette>");
    EXPECT_FALSE(palette.isSet);
    applyStylePalette(palette);
    EXPECT_EQ(QApplication::palette(), before);
}

TEST_F(VMStyleTest, RoleWithoutBlueIsSkippedOnceAndTheNextRolesAreRead)
{
    VelmDebugCapture capture;
    const QPalette before = QApplication::palette();
    const StylePalette palette = load(
        "<palette><active><Button red=\"1\" green=\"2\"/><Light red=\"3\" green=\"4\" blue=\"5\"/></active></palette>");
    EXPECT_EQ(VelmDebugCapture::messages(), QStringList{QStringLiteral("readColor: empty rgb")});
    EXPECT_EQ(palette.palette.color(QPalette::Active, QPalette::Light), QColor(3, 4, 5));
    EXPECT_EQ(palette.palette.color(QPalette::Active, QPalette::Button), before.color(QPalette::Active, QPalette::Button));
}

TEST_F(VMStyleTest, WidgetStyleIsSwitchedWhileReading)
{
    load("<qtstyle>Fusion</qtstyle>");
    EXPECT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));
    load("<qtstyle>NoSuchStyle</qtstyle>");
    EXPECT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));
}

TEST_F(VMStyleTest, BuiltInPaletteIsTheMakersLook)
{
    StylePalette palette;
    palette.palette = QApplication::palette();
    builtInPalette(palette);
    EXPECT_TRUE(palette.isSet);
    const QPalette applied = QApplication::palette();
    EXPECT_EQ(applied.color(QPalette::Active, QPalette::WindowText), QColor(224, 178, 72));
    EXPECT_EQ(applied.color(QPalette::Inactive, QPalette::Highlight), QColor(0, 0, 128));
    EXPECT_EQ(applied.color(QPalette::Disabled, QPalette::Link), QColor(0, 0, 255));
    EXPECT_EQ(applied.color(QPalette::Inactive, QPalette::Midlight), QColor(112, 92, 54));
    EXPECT_EQ(applied.color(QPalette::Active, QPalette::HighlightedText), QColor(47, 42, 31));
    EXPECT_EQ(applied.color(QPalette::Inactive, QPalette::LinkVisited), QColor(255, 0, 255));
}

class VMStyleCurrentFolder : public VMStyleTest
{
protected:
    void SetUp() override
    {
        VMStyleTest::SetUp();
        previous_ = QDir::currentPath();
        QDir::setCurrent(scratch_.path());
    }
    void TearDown() override
    {
        QDir::setCurrent(previous_);
        VMStyleTest::TearDown();
    }
    QString previous_;
};

TEST_F(VMStyleCurrentFolder, StyleImageKeepsTheLastPictureThatLoaded)
{
    QDir().mkpath(QStringLiteral("images"));
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QStringLiteral("images/pic.png")));
    EXPECT_EQ(loadStyleImage(QStringLiteral("pic.png")).size(), QSize(3, 2));
    VelmDebugCapture capture;
    EXPECT_EQ(loadStyleImage(QStringLiteral("missing.png")).size(), QSize(3, 2));
    EXPECT_EQ(VelmDebugCapture::messages(), QStringList{QStringLiteral("failed to load images/missing.png")});
}

TEST_F(VMStyleCurrentFolder, StructureDumpPrintsElementsAndAttributes)
{
    scratch_.write(QStringLiteral("one.xml"), "<a x=\"1\"><b/></a>");
    scratch_.write(QStringLiteral("two.xml"), "<a><b y=\"2\" z=\"3\"><c/></b><d/></a>");
    testing::internal::CaptureStdout();
    dumpStructure(0, QStringLiteral("one.xml"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "1 a\n\t   x = 1\n\t   b\n");
    testing::internal::CaptureStdout();
    dumpStructure(5, QStringLiteral("two.xml"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "a\n\t   2 b\n\t   \t   y = 2\n\t   \t   z = 3\n\t   \t   c\n\t   d\n");
}

}  // namespace
