// Collects Qt's debug output while it lives, for tests of the messages a module writes.
#pragma once
#include <QString>
#include <QStringList>
#include <QtGlobal>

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
