// Scratch folders and environment changes for the program's module tests.
#pragma once
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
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
