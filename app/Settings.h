// The user's preferences (language, profile storage, version 4, rendering intent), kept in the
// toolkit's settings store under the application's names, and the facade that restores and
// saves them.
#pragma once
#include <QObject>
#include <QString>

class QComboBox;

class MiscSettings : public QObject
{
public:
    MiscSettings();
    ~MiscSettings() override;

    static MiscSettings& instance();

    void reset();
    bool save();
    bool restore();

    MiscSettings& operator=(const MiscSettings& other);
    bool operator==(const MiscSettings& other) const;

    QString languageCode;
    int profileStorage = 0;
    QString profileStoragePath;
    bool v4 = false;
    int defaultRI = 0;
};

class Settings : public QObject
{
public:
    Settings();
    ~Settings() override;

    static Settings& instance();

    void restore(bool report);
    void save(bool report);
    void reset();
};

// Choice-list helpers: texts compare exactly, case included; a null box is allowed.
bool selectComboItem(QComboBox* box, const QString& text);
int findComboItem(QComboBox* box, const QString& text);
bool removeComboItem(QComboBox* box, const QString& text);
