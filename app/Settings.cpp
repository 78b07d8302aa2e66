/*
 * Keeps the user's preferences in one shared MiscSettings object and moves them to and from
 * QSettings. reset() fills in defaults from the system language and the style values, restore()
 * lays the stored values over them, and save() writes them back. Settings has no data of its own:
 * its instances all work on that shared object. The application's names must be set before the
 * store is used, and the style values loaded before the first restore(), which fixes the
 * fallbacks.
 */
#include "Settings.h"

#include <QComboBox>
#include <QDebug>
#include <QLocale>
#include <QSettings>

#include "VMStyle.h"

MiscSettings::MiscSettings() : QObject(nullptr)
{
    reset();
}

MiscSettings::~MiscSettings() = default;

MiscSettings& MiscSettings::instance()
{
    static MiscSettings* settings = new MiscSettings();
    return *settings;
}

void MiscSettings::reset()
{
    // A locale without a language (C, POSIX) names none: the program's own texts are English.
    const QLocale system = QLocale::system();
    // The locale name joins language and country, so "de_DE" gives "de".
    languageCode = system.language() == QLocale::C ? QStringLiteral("en") : system.name().left(2);
    profileStorage = 0;
    profileStoragePath.clear();
    v4 = VMStyle::v4;
    defaultRI = VMStyle::defaultRI;
}

bool MiscSettings::save()
{
    QSettings store;
    bool writable = true;
    store.setValue(QStringLiteral("languageCode"), languageCode);
    // One false result sticks, yet the remaining values are still set. isWritable() tells whether
    // the store can be written, not whether a value has reached the disk.
    writable = store.isWritable() && writable;
    store.setValue(QStringLiteral("profileStorage"), profileStorage);
    writable = store.isWritable() && writable;
    store.setValue(QStringLiteral("profileStoragePath"), profileStoragePath);
    writable = store.isWritable() && writable;
    store.setValue(QStringLiteral("v4"), v4);
    writable = store.isWritable() && writable;
    store.setValue(QStringLiteral("defaultRI"), defaultRI);
    writable = store.isWritable() && writable;
    if (!writable) {
        qDebug("failed to save misc settings");
        return false;
    }
    return true;
}

bool MiscSettings::restore()
{
    // The fallbacks are the defaults as the style values had them at the first call.
    static const MiscSettings* const fallback = new MiscSettings();
    QSettings store;
    bool complete = true;

    const QString languageKey = QStringLiteral("languageCode");
    complete = store.contains(languageKey) && complete;
    languageCode = store.contains(languageKey) ? store.value(languageKey).toString() : fallback->languageCode;

    const QString storageKey = QStringLiteral("profileStorage");
    // A missing key keeps the current value and makes the result false. An unknown number, say 1,
    // is replaced by 0 but does not count as missing.
    if (store.contains(storageKey)) {
        const int stored = store.value(storageKey).toInt();
        if (stored == 0 || stored == 2) {
            profileStorage = stored;
        } else {
            qDebug("settings contain unknown profile storage %d", stored);
            profileStorage = 0;
        }
    } else {
        complete = false;
    }

    // The path matters only for storage 2; otherwise it is not read and the member keeps what it
    // held.
    if (profileStorage == 2) {
        const QString pathKey = QStringLiteral("profileStoragePath");
        if (store.contains(pathKey))
            profileStoragePath = store.value(pathKey).toString();
        else
            complete = false;
    }

    const QString v4Key = QStringLiteral("v4");
    complete = store.contains(v4Key) && complete;
    v4 = store.contains(v4Key) ? store.value(v4Key).toBool() : fallback->v4;

    const QString intentKey = QStringLiteral("defaultRI");
    complete = store.contains(intentKey) && complete;
    defaultRI = store.contains(intentKey) ? store.value(intentKey).toInt() : fallback->defaultRI;

    // False means that some key was missing, as on a first run, not that the object is unusable:
    // the values found have been taken over.
    if (!complete)
        qDebug("failed to restore misc settings");
    return complete;
}

// QObject cannot be copied, so the members are assigned by hand. A new preference has to be added
// here and in operator==, reset(), save() and restore().
MiscSettings& MiscSettings::operator=(const MiscSettings& other)
{
    if (this != &other) {
        languageCode = other.languageCode;
        profileStorage = other.profileStorage;
        profileStoragePath = other.profileStoragePath;
        v4 = other.v4;
        defaultRI = other.defaultRI;
    }
    return *this;
}

bool MiscSettings::operator==(const MiscSettings& other) const
{
    return languageCode == other.languageCode && profileStorage == other.profileStorage &&
           profileStoragePath == other.profileStoragePath && v4 == other.v4 && defaultRI == other.defaultRI;
}

// Constructing a Settings object puts the shared preferences back to their defaults, so restore()
// has to follow before stored values can be read from them.
Settings::Settings() : QObject(nullptr)
{
    MiscSettings::instance().reset();
}

Settings::~Settings() = default;

Settings& Settings::instance()
{
    static Settings* settings = new Settings();
    return *settings;
}

// report only decides whether a failure is logged; the caller gets no result either way.
void Settings::restore(bool report)
{
    if (!MiscSettings::instance().restore() && report)
        qDebug("failed to restore global settings");
}

void Settings::save(bool report)
{
    if (!MiscSettings::instance().save() && report)
        qDebug("failed to save global settings");
}

void Settings::reset()
{
    MiscSettings::instance().reset();
}

// Without a match, or with a null box, the selection stays as it was.
bool selectComboItem(QComboBox* box, const QString& text)
{
    const int index = findComboItem(box, text);
    if (index < 0)
        return false;
    box->setCurrentIndex(index);
    return true;
}

int findComboItem(QComboBox* box, const QString& text)
{
    if (!box)
        return -1;
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i) == text)
            return i;
    }
    return -1;
}

// Removes each item with this text. Removal shifts the indices behind it, so the search starts
// afresh after every hit.
bool removeComboItem(QComboBox* box, const QString& text)
{
    if (!box)
        return false;
    bool removed = false;
    for (int index = findComboItem(box, text); index >= 0; index = findComboItem(box, text)) {
        // Read before the removal, which may change it. With C current at 2 in A, B, C, removing B
        // moves the selection to 1, still C.
        const int current = box->currentIndex();
        box->removeItem(index);
        // Qt would make a neighbour current; a removed current item leaves none current.
        if (index == current)
            box->setCurrentIndex(-1);
        else if (index < current)
            box->setCurrentIndex(current - 1);
        removed = true;
    }
    return removed;
}
