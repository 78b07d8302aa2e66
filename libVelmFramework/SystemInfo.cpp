#include "SystemInfo.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <iterator>

namespace SystemInfoLocal {

enum : quint32 { PlatformWin32s = 0, PlatformWindows9x = 1, PlatformNT = 2 };
enum : quint8 { ProductWorkstation = 1, ProductServer = 3 };
enum : quint16 { ArchitectureIA64 = 6, ArchitectureAlpha64 = 7, ArchitectureAMD64 = 9 };
constexpr quint16 SuiteHomeServer = 0x8000;

const char* const formats[] = {
    "Windows %1 (%2.%3 build %4)<br>%5",
    "Windows 32s %1 (%2.%3 build %4)<br>%5",
    "Windows 95 %1 (%2.%3 build %4)<br>%5",
    "Windows 95 SR2 %1 (%2.%3 build %4)<br>%5",
    "Windows 98 %1 (%2.%3 build %4)<br>%5",
    "Windows 98 SE %1 (%2.%3 build %4)<br>%5",
    "Windows Me %1 (%2.%3 build %4)<br>%5",
    "Windows NT 3.51 %1 (%2.%3 build %4)<br>%5",
    "Windows NT 4.0 %1 (%2.%3 build %4)<br>%5",
    "Windows NT 4.0 Server %1 (%2.%3 build %4)<br>%5",
    "Windows 2000 %1 (%2.%3 build %4)<br>%5",
    "Windows XP %1 (%2.%3 build %4)<br>%5",
    "Windows XP Professional x64 %1 (%2.%3 build %4)<br>%5",
    "Windows Home Server %1 (%2.%3 build %4)<br>%5",
    "Windows Server 2003 %1 (%2.%3 build %4)<br>%5",
    "Windows Server 2003 R2 %1 (%2.%3 build %4)<br>%5",
    "Windows Vista %1 (%2.%3 build %4)<br>%5",
    "Windows Server 2008 %1 (%2.%3 build %4)<br>%5",
    "Windows Server 2008 R2 %1 (%2.%3 build %4)<br>%5",
    "Windows 7 %1 (%2.%3 build %4)<br>%5",
    "Windows 8 %1 (%2.%3 build %4)<br>%5",
    "Windows 8 Server %1 (%2.%3 build %4)<br>%5",
    "Windows codename unknown %1 (%2.%3 build %4)<br>%5",
};

QString bitsText(bool is64Bit)
{
    return is64Bit ? QCoreApplication::translate("SystemInfo", "64bit") : QCoreApplication::translate("SystemInfo", "32bit");
}

int classifyNT(const SystemVersionRecord& r)
{
    const bool workstation = r.productType == ProductWorkstation;
    switch (r.majorVersion) {
    case 3:
        return 7;
    case 4:
        return workstation ? 8 : r.productType == ProductServer ? 9 : 0;
    case 5:
        switch (r.minorVersion) {
        case 0:
            return 10;
        case 1:
            return 11;
        case 2:
            if (r.suiteMask == SuiteHomeServer)
                return 13;
            if (workstation && r.processorArchitecture == ArchitectureAMD64)
                return 12;
            return r.serverR2 != 0 ? 15 : 14;
        default:
            return 0;
        }
    case 6:
        switch (r.minorVersion) {
        case 0:
            return workstation ? 16 : 17;
        case 1:
            return workstation ? 19 : 18;
        case 2:
            return workstation ? 20 : 21;
        default:
            return 22;
        }
    case 7:
        return 22;
    default:
        return 0;
    }
}

int classify9x(const SystemVersionRecord& r)
{
    if (r.majorVersion != 4)
        return 0;
    const QChar first = r.servicePack.isEmpty() ? QChar() : r.servicePack.front();
    switch (r.minorVersion) {
    case 0:
        return first == QLatin1Char('B') || first == QLatin1Char('C') ? 3 : 2;
    case 10:
        return first == QLatin1Char('A') ? 5 : 4;
    case 90:
        return 6;
    default:
        return 0;
    }
}

// Without the extended structure only the registry's product type tells the server kinds apart.
int classifyByProductType(const SystemVersionRecord& r)
{
    const QString type = r.registryProductType;
    if (type.compare(QLatin1String("WINNT"), Qt::CaseInsensitive) == 0)
        return r.majorVersion <= 4 ? 8 : 0;
    if (type.compare(QLatin1String("LANMANNT"), Qt::CaseInsensitive) == 0 ||
        type.compare(QLatin1String("SERVERNT"), Qt::CaseInsensitive) == 0) {
        if (r.majorVersion == 5 && r.minorVersion == 2)
            return 14;
        if (r.majorVersion == 5 && r.minorVersion == 0)
            return 10;
        if (r.majorVersion <= 4)
            return 8;
    }
    return 0;
}

}  // namespace SystemInfoLocal

SystemInfo::SystemInfo() : SystemInfo(SystemVersionRecord()) {}

SystemInfo::SystemInfo(const SystemVersionRecord& record)
{
    if (!record.queried)
        return;
    record_ = record;
    code_ = classify(record_);
    servicePackText_ = makeServicePackText(record_);
}

SystemInfo::~SystemInfo() = default;

bool SystemInfo::is64Bit() const
{
    using namespace SystemInfoLocal;
    const quint16 architecture = record_.processorArchitecture;
    return architecture == ArchitectureIA64 || architecture == ArchitectureAMD64 || architecture == ArchitectureAlpha64;
}

int SystemInfo::classify(const SystemVersionRecord& record)
{
    using namespace SystemInfoLocal;
    if (!record.extended)
        return classifyByProductType(record);
    switch (record.platformId) {
    case PlatformWin32s:
        return 1;
    case PlatformWindows9x:
        return classify9x(record);
    case PlatformNT:
        return classifyNT(record);
    default:
        return 0;
    }
}

QString SystemInfo::makeServicePackText(const SystemVersionRecord& record)
{
    const quint32 build = record.buildNumber & 0xFFFFu;
    if (record.majorVersion == 4 && record.hotfixQ246009 &&
        record.servicePack.compare(QLatin1String("Service Pack 6"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Service Pack 6a (Build %1)\n").arg(build);
    return QStringLiteral("%1 (Build %2)\n").arg(record.servicePack, QString::number(build));
}

QString osVersionText(const SystemInfo& info)
{
    using namespace SystemInfoLocal;
    const int code = info.versionCode() >= 0 && info.versionCode() < int(std::size(formats)) ? info.versionCode() : 0;
    // The build number is printed whole, as the signed 32-bit number the format always showed.
    return QString::fromLatin1(formats[code])
        .arg(bitsText(info.is64Bit()), QString::number(info.majorVersion()), QString::number(info.minorVersion()),
             QString::number(static_cast<qint32>(info.buildNumber())), info.servicePackText());
}

QString osVersionText()
{
    // The kernel's architecture, not the process's: a 32-bit program on a 64-bit system says 64bit.
    const bool is64Bit = QSysInfo::currentCpuArchitecture().contains(QLatin1String("64"));
    return QStringLiteral("Linux %1 (%2)<br>%3\n")
        .arg(SystemInfoLocal::bitsText(is64Bit), QSysInfo::kernelVersion(), QSysInfo::prettyProductName());
}
