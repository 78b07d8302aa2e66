// Where colour profiles and the application's translations lie, settled once from the restored
// preferences and the application folders.
#pragma once
#include <QString>

class ProfileLocations
{
public:
    ProfileLocations();

    static ProfileLocations& instance();

    QString settingsFolder;
    QString translationsFolder;
    QString userProfilesFolder;
    QString systemProfilesFolder;
};
