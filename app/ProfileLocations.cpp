/*
 * Settles the profile and translation folders once, from the language preference and the
 * application's support and system folders. The constructor does all the work and instance() runs
 * it on first use, so a language changed later does not move settingsFolder.
 */
#include "ProfileLocations.h"

#include <QDebug>
#include <QDir>

#include "ApplicationPaths.h"
#include "Settings.h"

ProfileLocations::ProfileLocations()
{
    // Creating this object resets the shared preferences and restore() then rereads the store, so
    // values changed but not yet saved are lost here.
    Settings settings;
    settings.restore(true);

    QString language = MiscSettings::instance().languageCode;
    qDebug("Language from preferences: %s", language.toUtf8().constData());
    if (language.isEmpty())
        language = QStringLiteral("en");

    const QString support = ApplicationPaths::instance().supportPath_;
    settingsFolder = support + QDir::separator() + QStringLiteral("profSettings") + QDir::separator() + language;
    translationsFolder = support + QDir::separator() + QStringLiteral(".");

    // The user's colour folder serves for the computer's profiles as well: Linux keeps no
    // writable system-wide colour directory.
    userProfilesFolder = QDir::cleanPath(ApplicationPaths::specialFolder(ApplicationPaths::SystemFolder));
    systemProfilesFolder = userProfilesFolder;
    qDebug("Profiles: user path = '%s'", userProfilesFolder.toUtf8().constData());
    qDebug("          system path = '%s'", systemProfilesFolder.toUtf8().constData());
}

ProfileLocations& ProfileLocations::instance()
{
    static ProfileLocations* locations = new ProfileLocations();
    return *locations;
}
