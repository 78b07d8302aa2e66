/*
 * Works out the application's folders, creates those it needs and keeps the results as plain
 * string members. Construction runs init(), which finds the basic folders; configure() runs init()
 * again and then derives the log, documents, reports, data, dcj and user settings folders from
 * them. The order inside configure() matters, because relative folders are resolved against the
 * documents folder of that moment. The setters ignore an empty text, so a folder cannot be cleared
 * through them.
 */
#include "ApplicationPaths.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "VMStyle.h"

ApplicationPaths::ApplicationPaths()
{
    init();
}

ApplicationPaths& ApplicationPaths::instance()
{
    // The object is made on the first call, and its constructor asks Qt for the executable's
    // folder, so the QCoreApplication must exist by then.
    static ApplicationPaths paths;
    return paths;
}

QString ApplicationPaths::normalizeFolder(const QString& folder)
{
    // Without this test an empty text would become "/", the root folder. Otherwise "C:\Data"
    // becomes "C:/Data/".
    if (folder.isEmpty())
        return folder;
    QString result = QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!result.endsWith(QLatin1Char('/')))
        result += QLatin1Char('/');
    return result;
}

QString ApplicationPaths::colourFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/icc");
}

QString ApplicationPaths::specialFolder(int folder)
{
    QString path;
    switch (folder) {
    case AppDataFolder:
        path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        break;
    case PersonalFolder: {
        // Qt's documents location ignores this variable; the engine honours it the same way.
        const QString documents = qEnvironmentVariable("XDG_DOCUMENTS_DIR");
        // An unset or relative value is not used: "Documents" leads to the home folder,
        // "/data/docs" is taken as it is.
        path = QDir::isAbsolutePath(documents) ? documents : QDir::homePath();
        break;
    }
    case SystemFolder:
        // Linux has no system folder that holds the colour directory; the user's colour folder,
        // writable without root rights, stands in.
        path = colourFolder();
        break;
    default:
        break;
    }
    // An unknown identifier arrives here with an empty path, and a folder that cannot be created
    // is answered the same way. mkpath also succeeds for a folder that already exists.
    if (path.isEmpty() || !QDir().mkpath(path))
        return QString();
    return normalizeFolder(path);
}

bool ApplicationPaths::ensureFolder(const QString& path, bool create)
{
    if (path.isEmpty())
        return false;
    const QString folder = normalizeFolder(path);
    if (QFileInfo(folder).isDir())
        return true;
    if (!create)
        return false;
    // A relative path is first completed from the current directory. "/home/a/icc/" is split into
    // home, a and icc, so level grows from "/home/" over "/home/a/" to "/home/a/icc/".
    const QStringList parts = QFileInfo(folder).absoluteFilePath().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString level = QStringLiteral("/");
    for (const QString& part : parts) {
        level += part + QDir::separator();
        if (!QFileInfo(level).isDir())
            QDir().mkdir(level);
    }
    // The result of each mkdir is ignored above; whether the last level exists now decides.
    return QFileInfo(level).isDir();
}

QString ApplicationPaths::makeFolder(const QString& path)
{
    const QString folder = normalizeFolder(path);
    ensureFolder(folder, true);
    // Cleaning removes the trailing slash that normalizeFolder added, so code that appends a name
    // to such a path must bring its own separator.
    return QDir::cleanPath(folder);
}

bool ApplicationPaths::init()
{
    rootPath_ = customRootPath_.isEmpty() ? QString() : customRootPath_;
    // The custom root and the user settings folder are not in this list and keep their values when
    // init() runs again.
    for (QString* member : {&appPath_, &exePath_, &supportPath_, &documentsPath_, &appDataPath_, &preferencesPath_,
                            &reportsPath_, &dataPath_, &logPath_, &dcjPath_})
        member->clear();

    appPath_ = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    exePath_ = appPath_;
    supportPath_ = appPath_ + QDir::separator() + QStringLiteral("Resources");

    // Preferences and documents fall back to the executable's folder when the user's folder is not
    // available; appDataPath_ below has no such fallback and stays empty.
    preferencesPath_ = specialFolder(AppDataFolder);
    if (preferencesPath_.isEmpty())
        preferencesPath_ = appPath_;
    documentsPath_ = specialFolder(PersonalFolder);
    if (documentsPath_.isEmpty())
        documentsPath_ = appPath_;
    // Both profile folders start out as the same colour folder, without a trailing slash.
    userProfilesPath_ = QDir::cleanPath(specialFolder(SystemFolder));
    systemProfilesPath_ = userProfilesPath_;
    appDataPath_ = specialFolder(AppDataFolder);
    return true;
}

// With the documents folder "/home/a/Docs" the text "Reports" gives "/home/a/Docs/Reports". An
// absolute path stays where it is, so passing a result through here a second time does not move
// it.
QString ApplicationPaths::workingFolder(const QString& path) const
{
    if (QDir::isAbsolutePath(path))
        return makeFolder(path);
    return makeFolder(documentsPath_ + QStringLiteral("/") + QDir::cleanPath(path));
}

bool ApplicationPaths::configure()
{
    // The documents folder is extended in place below, so it must be reset first; otherwise a
    // second configure() would nest one product folder inside the other.
    init();
    qDebug().noquote() << QStringLiteral("-(apppath) rootPath_: %1").arg(rootPath_);
    // This comes before the documents folder is changed, so the log goes to the plain documents
    // folder and not to the product's folder or the custom root.
    setLogPath(documentsPath_);
    if (!customRootPath_.isEmpty())
        setDocumentsPath(customRootPath_);
    else
        setDocumentsPath(documentsPath_ + VMStyle::vendor + QStringLiteral(" ") + VMStyle::product);
    qDebug().noquote() << QStringLiteral("-(apppath) documentsPath_: %1").arg(documentsPath_);

    // One row per working folder: where the result is stored, the text from the style, the two log
    // labels and the setter to call.
    struct Working {
        QString* member;
        QString styleValue;
        const char* styleLabel;
        const char* label;
        void (ApplicationPaths::*setter)(const QString&);
    };
    const Working working[] = {
        {&reportsPath_, VMStyle::reportsPath(), "-(apppath) VMStyle::reportsPath(): %1", "-(apppath) reportsPath_: %1",
         &ApplicationPaths::setReportsPath},
        {&dataPath_, VMStyle::dataPath(), "-(apppath) VMStyle::dataPath(): %1", "-(apppath) dataPath_: %1",
         &ApplicationPaths::setDataPath},
    };
    // An empty style text leaves the member empty and creates no folder. The setter resolves the
    // path again, which is harmless because it is absolute by then.
    for (const Working& folder : working) {
        *folder.member = folder.styleValue;
        qDebug().noquote() << QString::fromLatin1(folder.styleLabel).arg(*folder.member);
        if (!folder.member->isEmpty()) {
            *folder.member = workingFolder(*folder.member);
            (this->*folder.setter)(*folder.member);
            qDebug().noquote() << QString::fromLatin1(folder.label).arg(*folder.member);
        }
    }

    setDcjPath(supportPath_ + QDir::separator() + QStringLiteral("dcj") + QDir::separator());
    qDebug().noquote() << QStringLiteral("-(apppath) dcjPath_: %1").arg(dcjPath_);
    // This has to follow setDocumentsPath, since the folder is placed below the final documents
    // folder.
    setUserSettingsPath(documentsPath_ + QDir::separator() + QStringLiteral("UserSettings") + QDir::separator());
    qDebug().noquote() << QStringLiteral("-(apppath) userSettingsPath_: %1").arg(userSettingsPath_);
    return true;
}

void ApplicationPaths::setUserProfilesPath(const QString& path)
{
    // The path is only normalised: the folder is not created, and the trailing slash stays, unlike
    // in the setters that go through makeFolder.
    if (!path.isEmpty())
        userProfilesPath_ = normalizeFolder(path);
}

void ApplicationPaths::setSystemProfilesPath(const QString& path)
{
    if (!path.isEmpty())
        systemProfilesPath_ = normalizeFolder(path);
}

void ApplicationPaths::setUserSettingsPath(const QString& path)
{
    if (!path.isEmpty())
        userSettingsPath_ = makeFolder(path);
}

void ApplicationPaths::setDcjPath(const QString& path)
{
    if (!path.isEmpty())
        dcjPath_ = makeFolder(path);
}

void ApplicationPaths::setLogPath(const QString& path)
{
    if (!path.isEmpty())
        logPath_ = makeFolder(path);
}

void ApplicationPaths::setCustomRootPath(const QString& path)
{
    // The root is merely stored here; the other folders follow it at the next configure().
    if (!path.isEmpty())
        customRootPath_ = makeFolder(path);
}

void ApplicationPaths::setDocumentsPath(const QString& path)
{
    if (!path.isEmpty())
        documentsPath_ = makeFolder(path);
}

void ApplicationPaths::setDataPath(const QString& path)
{
    // A relative path is fixed against the documents folder of this moment, so a later
    // setDocumentsPath does not move the data folder.
    if (!path.isEmpty())
        dataPath_ = workingFolder(path);
}

void ApplicationPaths::setReportsPath(const QString& path)
{
    if (!path.isEmpty())
        reportsPath_ = workingFolder(path);
}

QString ApplicationPaths::picsPath() const
{
    return supportPath_ + QStringLiteral("/pics");
}

QString ApplicationPaths::picsOemPath() const
{
    return supportPath_ + QStringLiteral("/pics_oem");
}

QString ApplicationPaths::findPicture(const QString& name) const
{
    // The first hit wins, so a picture in pics hides one of the same name in pics_oem, and both
    // hide one in the resources folder itself.
    for (const QString& folder : {picsPath(), picsOemPath(), supportPath_}) {
        const QString path = folder + QStringLiteral("/") + name;
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

QString ApplicationPaths::describe() const
{
    const std::pair<const char*, const QString*> lines[] = {
        {"customRootPath_    : %1\n", &customRootPath_}, {"rootPath_          : %1\n", &rootPath_},
        {"appPath_           : %1\n", &appPath_},        {"exePath_           : %1\n", &exePath_},
        {"supportPath_       : %1\n", &supportPath_},    {"supportPicturePath : %1\n", nullptr},
        {"preferencesPath_   : %1\n", &preferencesPath_}, {"documentsPath_     : %1\n", &documentsPath_},
        {"reportsPath_       : %1\n", &reportsPath_},    {"dataPath_          : %1\n", &dataPath_},
        {"dcjPath_           : %1\n", &dcjPath_},        {"logPath_           : %1\n", &logPath_},
        {"userProfilesPath_  : %1\n", &userProfilesPath_}, {"systemProfilesPath_: %1\n", &systemProfilesPath_},
    };
    const QString pictures = picsPath();
    QString text;
    // The picture folder is computed and has no member to point to; its row carries null and takes
    // the text from picsPath().
    for (const auto& [label, folder] : lines)
        text += QString::fromLatin1(label).arg(folder ? *folder : pictures, 0, QLatin1Char(' '));
    return text;
}
