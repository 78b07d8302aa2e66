// The record of one profile creation: output and input paths, profile version, rendering intent,
// measurement correction and the two data texts; it can keep itself as a small XML file or in
// the settings store for tools that keep job settings.
#pragma once
#include <QObject>
#include <QString>

class ProfSettings : public QObject
{
    Q_OBJECT
public:
    ProfSettings();
    ProfSettings(const ProfSettings& other);
    ~ProfSettings() override;

    static ProfSettings& instance();

    void reset();
    // Copies all members; the data texts as pointers, since the main window owns them.
    ProfSettings& operator=(const ProfSettings& other);
    bool operator==(const ProfSettings& other) const;

    bool writeXml(const QString& path) const;
    bool readXml(const QString& path);
    bool save(const QString& id) const;
    bool restore(const QString& id);

    QString versionText() const;
    QString summary() const;

    bool v4 = false;
    int defaultRI = 0;
    QString measurementCorrection;
    QString profileName;
    QString inputName;
    const char* dcsData = nullptr;
    const char* pcsData = nullptr;
};
