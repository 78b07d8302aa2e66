#include <gtest/gtest.h>

#include <QSysInfo>

#include "SystemInfo.h"
#include "VelmTestSupport.h"

namespace SystemInfoTestLocal {

enum : quint16 { Intel = 0, AMD64 = 9, IA64 = 6, Alpha64 = 7 };

SystemVersionRecord nt(quint32 major, quint32 minor, quint32 build, quint8 productType, quint16 architecture = AMD64)
{
    SystemVersionRecord r;
    r.queried = true;
    r.extended = true;
    r.platformId = 2;
    r.majorVersion = major;
    r.minorVersion = minor;
    r.buildNumber = build;
    r.productType = productType;
    r.processorArchitecture = architecture;
    return r;
}

SystemVersionRecord windows9x(quint32 minor, const char* servicePack)
{
    SystemVersionRecord r = nt(4, minor, 0, 0, Intel);
    r.platformId = 1;
    r.servicePack = QString::fromLatin1(servicePack);
    return r;
}

}  // namespace SystemInfoTestLocal

TEST(SystemInfo, DescriptionOfWindows7WithAndWithoutServicePack)
{
    using namespace SystemInfoTestLocal;
    SystemVersionRecord seven = nt(6, 1, 7601, 1);
    seven.servicePack = QStringLiteral("Service Pack 1");
    const SystemInfo info(seven);
    EXPECT_EQ(info.versionCode(), 19);
    EXPECT_TRUE(info.is64Bit());
    EXPECT_EQ(osVersionText(info), QStringLiteral("Windows 7 64bit (6.1 build 7601)<br>Service Pack 1 (Build 7601)\n"));

    seven.servicePack.clear();
    seven.processorArchitecture = Intel;
    EXPECT_EQ(osVersionText(SystemInfo(seven)), QStringLiteral("Windows 7 32bit (6.1 build 7601)<br> (Build 7601)\n"));
}

TEST(SystemInfo, VersionCodesFollowPlatformVersionAndProductKind)
{
    using namespace SystemInfoTestLocal;
    SystemVersionRecord homeServer = nt(5, 2, 3790, 3);
    homeServer.suiteMask = 0x8000;
    SystemVersionRecord homeServerWithMore = homeServer;
    homeServerWithMore.suiteMask = 0x8010;
    SystemVersionRecord r2 = nt(5, 2, 3790, 3, Intel);
    r2.serverR2 = 1;
    SystemVersionRecord win32s = nt(1, 0, 0, 0, Intel);
    win32s.platformId = 0;
    SystemVersionRecord otherPlatform = nt(6, 1, 7601, 1);
    otherPlatform.platformId = 3;
    const struct {
        const char* what;
        SystemVersionRecord record;
        int code;
    } cases[] = {
        {"Win32s", win32s, 1},
        {"95", windows9x(0, ""), 2},
        {"95 OSR2 (B)", windows9x(0, "B"), 3},
        {"95 OSR2.5 (C)", windows9x(0, "C"), 3},
        {"98", windows9x(10, ""), 4},
        {"98 SE (A)", windows9x(10, "A"), 5},
        {"98 with a lower-case a", windows9x(10, "a"), 4},
        {"Me", windows9x(90, ""), 6},
        {"9x minor 20", windows9x(20, ""), 0},
        {"NT 3.51", nt(3, 51, 1057, 1, Intel), 7},
        {"NT 4 workstation", nt(4, 0, 1381, 1, Intel), 8},
        {"NT 4 server", nt(4, 0, 1381, 3, Intel), 9},
        {"NT 4 domain controller", nt(4, 0, 1381, 2, Intel), 0},
        {"2000", nt(5, 0, 2195, 1, Intel), 10},
        {"XP", nt(5, 1, 2600, 1, Intel), 11},
        {"XP x64", nt(5, 2, 3790, 1, AMD64), 12},
        {"Home Server", homeServer, 13},
        {"Home Server suite with more bits", homeServerWithMore, 14},
        {"Server 2003", nt(5, 2, 3790, 3, Intel), 14},
        {"Server 2003 R2", r2, 15},
        {"5.3", nt(5, 3, 0, 1), 0},
        {"Vista", nt(6, 0, 6002, 1), 16},
        {"Server 2008", nt(6, 0, 6002, 3), 17},
        {"Server 2008 R2", nt(6, 1, 7601, 3), 18},
        {"7", nt(6, 1, 7601, 1), 19},
        {"8", nt(6, 2, 9200, 1), 20},
        {"8 server", nt(6, 2, 9200, 3), 21},
        {"8.1 as reported", nt(6, 3, 9600, 1), 22},
        {"7.0", nt(7, 0, 0, 1), 22},
        {"10 as reported", nt(10, 0, 19045, 1), 0},
        {"another platform", otherPlatform, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemInfo(c.record).versionCode(), c.code) << c.what;
}

TEST(SystemInfo, WithoutExtendedDataTheRegistryProductTypeDecides)
{
    using namespace SystemInfoTestLocal;
    const struct {
        const char* type;
        quint32 major, minor;
        int code;
    } cases[] = {
        {"LANMANNT", 5, 2, 14}, {"lanmannt", 5, 0, 10}, {"SERVERNT", 5, 2, 14}, {"ServerNT", 4, 0, 8},
        {"LANMANNT", 5, 1, 0},  {"WINNT", 4, 0, 8},     {"WINNT", 5, 0, 0},     {"", 5, 2, 0},
        {"OTHER", 4, 0, 0},
    };
    for (const auto& c : cases) {
        SystemVersionRecord r = nt(c.major, c.minor, 100, 3, Intel);
        r.extended = false;
        r.registryProductType = QString::fromLatin1(c.type);
        EXPECT_EQ(SystemInfo(r).versionCode(), c.code) << c.type << ' ' << c.major << '.' << c.minor;
    }
}

TEST(SystemInfo, ServicePackTextTakesTheLowBuildWordAndKnowsServicePack6a)
{
    using namespace SystemInfoTestLocal;
    SystemVersionRecord four = nt(4, 0, 1381, 1, Intel);
    four.servicePack = QStringLiteral("Service Pack 6");
    EXPECT_EQ(SystemInfo::makeServicePackText(four), QStringLiteral("Service Pack 6 (Build 1381)\n"));
    four.hotfixQ246009 = true;
    EXPECT_EQ(SystemInfo::makeServicePackText(four), QStringLiteral("Service Pack 6a (Build 1381)\n"));
    four.servicePack = QStringLiteral("service pack 6");
    EXPECT_EQ(SystemInfo::makeServicePackText(four), QStringLiteral("Service Pack 6a (Build 1381)\n"));
    four.servicePack = QStringLiteral("Service Pack 5");
    EXPECT_EQ(SystemInfo::makeServicePackText(four), QStringLiteral("Service Pack 5 (Build 1381)\n"));

    // Windows 9x keeps major and minor version in the high word of the build number, which the
    // description prints whole and the service-pack text drops.
    SystemVersionRecord me = windows9x(90, " %1 %2");
    me.buildNumber = 0x045A0BB8u;
    const SystemInfo info(me);
    EXPECT_EQ(osVersionText(info), QStringLiteral("Windows Me 32bit (4.90 build 73010104)<br> %1 %2 (Build 3000)\n"));
}

TEST(SystemInfo, NativeArchitectureDecidesTheBitsAndAFailedQueryGivesZeros)
{
    using namespace SystemInfoTestLocal;
    for (quint16 architecture : {IA64, AMD64, Alpha64})
        EXPECT_TRUE(SystemInfo(nt(6, 1, 7601, 1, architecture)).is64Bit()) << architecture;
    EXPECT_FALSE(SystemInfo(nt(6, 1, 7601, 1, Intel)).is64Bit());

    SystemVersionRecord failed = nt(6, 1, 7601, 1);
    failed.queried = false;
    const SystemInfo none(failed);
    EXPECT_EQ(none.versionCode(), 0);
    EXPECT_EQ(none.servicePackText(), QString());
    EXPECT_EQ(osVersionText(none), QStringLiteral("Windows 32bit (0.0 build 0)<br>"));
    EXPECT_EQ(osVersionText(SystemInfo(nt(10, 0, 19045, 1))), QStringLiteral("Windows 64bit (10.0 build 19045)<br> (Build 19045)\n"));
}

TEST(SystemInfo, LinuxDescriptionNamesBitsKernelAndDistribution)
{
    const QString bits = QSysInfo::currentCpuArchitecture().contains(QLatin1String("64")) ? QStringLiteral("64bit") : QStringLiteral("32bit");
    EXPECT_EQ(osVersionText(), QStringLiteral("Linux ") + bits + QStringLiteral(" (") + QSysInfo::kernelVersion() +
                                   QStringLiteral(")<br>") + QSysInfo::prettyProductName() + QLatin1Char('\n'));
    EXPECT_FALSE(QSysInfo::kernelVersion().isEmpty());
}
