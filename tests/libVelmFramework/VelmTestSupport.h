// Helpers shared by the framework's and the program's tests: debug-output capture, readable
// texts in failure messages, and writing scratch files.
#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// A file the build put beside the running test program (the probe, the framework library), found
// at run time so that no absolute path of the build tree is compiled into the tests.
inline QString velmBuiltFile(const char* name)
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QLatin1Char('/') + QString::fromUtf8(name);
}

// Writes a file, making its folders; returns its path.
inline QString velmWriteFile(const QString& file, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(contents);
    return file;
}

// Collects the debug output of one test.
class VelmDebugCapture
{
public:
    VelmDebugCapture()
    {
        messages().clear();
        previous_ = qInstallMessageHandler(&VelmDebugCapture::collect);
    }
    ~VelmDebugCapture()
    {
        qInstallMessageHandler(previous_);
        messages().clear();
    }
    static QStringList& messages()
    {
        static QStringList list;
        return list;
    }

private:
    static void collect(QtMsgType, const QMessageLogContext&, const QString& message) { messages().append(message); }
    QtMessageHandler previous_ = nullptr;
};
