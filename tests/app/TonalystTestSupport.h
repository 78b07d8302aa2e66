// Scratch folders and environment changes for the program's module tests.
#pragma once
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <optional>

#include "../libVelmFramework/VelmTestSupport.h"

// Sets an environment variable (or removes it, for a null value) and puts it back afterwards.
class TonalystEnv
{
public:
    TonalystEnv(const char* name, const QString& value) : name_(name)
    {
        if (qEnvironmentVariableIsSet(name))
            saved_ = qgetenv(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    }
    ~TonalystEnv()
    {
        if (saved_)
            qputenv(name_, *saved_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    std::optional<QByteArray> saved_;
};

// Points home, settings, data and run-time folders into a scratch folder, with the offscreen
// platform and a German system locale. Qt's settings read these once, so this comes before
// anything asks for a folder.
inline void tonalystScratchEnvironment(const QString& scratch)
{
    const QByteArray root = scratch.toUtf8();
    ::setenv("HOME", (root + "/home").constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root + "/run").constData(), 1);
    ::unsetenv("XDG_DOCUMENTS_DIR");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    QDir().mkpath(scratch + QStringLiteral("/run"));
    QFile::setPermissions(scratch + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

class TonalystScratch
{
public:
    QString path(const QString& relative = QString()) const
    {
        return relative.isEmpty() ? dir_.path() : dir_.path() + QLatin1Char('/') + relative;
    }
    QString write(const QString& relative, const QByteArray& contents) const
    {
        return velmWriteFile(path(relative), contents);
    }

private:
    QTemporaryDir dir_;
};
