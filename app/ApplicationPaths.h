// The application's folders: executable, resources, user and documents folders, the colour
// folder, and the working folders of the extended set-up.
#pragma once
#include <QString>

class ApplicationPaths
{
public:
    // The shell folder identifiers the application asks for.
    enum Folder { AppDataFolder = 26, PersonalFolder = 5, SystemFolder = 37 };

    ApplicationPaths();

    static ApplicationPaths& instance();

    // Backslashes become slashes and one trailing slash is added; an empty text stays empty.
    static QString normalizeFolder(const QString& folder);
    // The current path of a shell folder, created when missing, normalised; empty when unknown.
    static QString specialFolder(int folder);
    // The user's colour folder, which stands for both the user's and the computer's profiles.
    static QString colourFolder();
    // True when the folder exists, after creating it level by level when create is on.
    static bool ensureFolder(const QString& path, bool create);
    // Creates the folder and returns its cleaned path whether or not that worked.
    static QString makeFolder(const QString& path);

    bool init();
    bool configure();

    void setUserProfilesPath(const QString& path);
    void setSystemProfilesPath(const QString& path);
    void setUserSettingsPath(const QString& path);
    void setDcjPath(const QString& path);
    void setLogPath(const QString& path);
    void setCustomRootPath(const QString& path);
    void setDocumentsPath(const QString& path);
    void setDataPath(const QString& path);
    void setReportsPath(const QString& path);

    QString picsPath() const;
    QString picsOemPath() const;
    QString findPicture(const QString& name) const;
    QString describe() const;

    QString appPath_;
    QString exePath_;
    QString supportPath_;
    QString preferencesPath_;
    QString appDataPath_;
    QString documentsPath_;
    QString rootPath_;
    QString reportsPath_;
    QString dataPath_;
    QString customRootPath_;
    QString logPath_;
    QString dcjPath_;
    QString userSettingsPath_;
    QString userProfilesPath_;
    QString systemProfilesPath_;

private:
    // A relative text is taken below the documents folder.
    QString workingFolder(const QString& path) const;
};
