// Runs the framework's host program in a scratch installation: its own program folder (with
// Resources), home, configuration and data folders, and the offscreen platform.
#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include "VelmTestSupport.h"

struct VelmProbeResult {
    QStringList lines;
    QString debug;
    int exitCode = -1;

    // The value printed for name, or "<missing>".
    QString value(const QString& name) const
    {
        for (const QString& line : lines)
            if (line.startsWith(name + QLatin1Char('=')))
                return line.mid(name.size() + 1);
        return QStringLiteral("<missing>");
    }

    // A value the host program printed with its line breaks and backslashes escaped.
    QString text(const QString& name) const
    {
        const QString raw = value(name);
        QString result;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw[i] == QLatin1Char('\\') && i + 1 < raw.size()) {
                const QChar next = raw[++i];
                result += next == QLatin1Char('n') ? QChar(u'\n') : next == QLatin1Char('r') ? QChar(u'\r') : next;
            } else {
                result += raw[i];
            }
        }
        return result;
    }

    // Every value printed under name, in order.
    QStringList values(const QString& name) const
    {
        QStringList found;
        for (const QString& line : lines)
            if (line.startsWith(name + QLatin1Char('=')))
                found << line.mid(name.size() + 1);
        return found;
    }
};

class VelmProbeInstall
{
public:
    VelmProbeInstall()
    {
        QDir().mkpath(app());
        QFile::copy(velmBuiltFile(VELM_PROBE_NAME), app() + QStringLiteral("/velm_probe"));
        QFile::setPermissions(app() + QStringLiteral("/velm_probe"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment_ = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_DOCUMENTS_DIR", "LANG", "LANGUAGE", "LC_MESSAGES"})
            environment_.remove(QString::fromLatin1(name));
        environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment_.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        environment_.insert(QStringLiteral("XDG_CONFIG_HOME"), config());
        environment_.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
        environment_.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
        // The font library keeps its caches to the end of a process that draws text; under the
        // leak checker that is no fault of the framework's.
        const QString suppressions = write(QStringLiteral("lsan-suppressions.txt"), "leak:libfontconfig.so\n");
        environment_.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=") + suppressions);
        QDir().mkpath(path(QStringLiteral("run")));
        QFile::setPermissions(path(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString path(const QString& relative) const { return dir_.path() + QLatin1Char('/') + relative; }
    QString app() const { return path(QStringLiteral("app")); }
    QString config() const { return path(QStringLiteral("config")); }

    // Writes a file below the scratch root, making its folders.
    QString write(const QString& relative, const QByteArray& contents) const
    {
        return velmWriteFile(path(relative), contents);
    }

    // A style file of the usual form with the given key elements.
    static QByteArray style(const QByteArray& keys)
    {
        return "<?xml version=\"1.0\"?>\n<applicationstyle>\n" + keys + "\n</applicationstyle>\n";
    }

    void setEnv(const QString& name, const QString& value) { environment_.insert(name, value); }

    VelmProbeResult run(const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(environment_);
        process.setWorkingDirectory(dir_.path());
        process.start(app() + QStringLiteral("/velm_probe"), arguments);
        VelmProbeResult result;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.exitCode = process.exitCode();
        result.lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
        result.debug = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

private:
    QTemporaryDir dir_;
    QProcessEnvironment environment_;
};
