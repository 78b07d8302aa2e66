// The description of the operating system that a support request carries. The Windows version
// classification works on a version record, filled from the system's version queries where
// there are such and by tests otherwise; on Linux the description names the kernel and the
// distribution.
#pragma once
#include <QString>
#include <QtGlobal>

// What the Windows version queries report (the extended version structure, the native system
// data and the registry values the classification consults).
struct SystemVersionRecord {
    bool queried = false;   // one of the two version queries succeeded
    bool extended = false;  // the query with the extended structure succeeded
    quint32 platformId = 0;
    quint32 majorVersion = 0;
    quint32 minorVersion = 0;
    quint32 buildNumber = 0;
    QString servicePack;  // the service-pack string of the version data
    quint8 productType = 0;
    quint16 suiteMask = 0;
    quint16 processorArchitecture = 0;  // of the native system
    int serverR2 = 0;                   // the SM_SERVERR2 system metric
    QString registryProductType;        // "ProductType" of the product options; empty when unreadable
    bool hotfixQ246009 = false;         // the Service Pack 6a hotfix key can be opened
};

class SystemInfo
{
public:
    // The running system; Linux has no Windows version data, so the code stays 0.
    SystemInfo();
    explicit SystemInfo(const SystemVersionRecord& record);
    virtual ~SystemInfo();

    // 0..22, the row of the description formats.
    int versionCode() const { return code_; }
    bool is64Bit() const;
    quint32 majorVersion() const { return record_.majorVersion; }
    quint32 minorVersion() const { return record_.minorVersion; }
    quint32 buildNumber() const { return record_.buildNumber; }
    const QString& servicePackText() const { return servicePackText_; }

    static int classify(const SystemVersionRecord& record);
    static QString makeServicePackText(const SystemVersionRecord& record);

private:
    int code_ = 0;
    QString servicePackText_;
    SystemVersionRecord record_;
};

// "Windows 7 64bit (6.1 build 7601)<br>Service Pack 1 (Build 7601)\n" and its kin.
QString osVersionText(const SystemInfo& info);

// The running system's description: on Linux "Linux <bits> (<kernel release>)<br><distribution>\n".
QString osVersionText();
