#include "MyThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QTextStream>

#include "ApplicationPaths.h"
#include "EngineBinding.h"
#include "ProfSettings.h"
#include "VMStyle.h"

MyThread* workerThread = nullptr;

namespace MyThreadLocal {

// The words of the copyright text are translated in the worker's context.
struct CopyrightWords {
    Q_DECLARE_TR_FUNCTIONS(QThread)
};

// The profile's copyright: the style's own line, then what made it.
QByteArray copyrightText()
{
    const QString text = VMStyle::copyright + QLatin1Char('\n') + CopyrightWords::tr("Application") + QStringLiteral(": ") +
                         VMStyle::vendor + QLatin1Char(' ') + VMStyle::product + QStringLiteral(", ") +
                         CopyrightWords::tr("version number") + QStringLiteral(": ") + VMStyle::version + QStringLiteral(" - ") +
                         CopyrightWords::tr("build") + QLatin1Char(' ') + VMStyle::build + QStringLiteral(", ") +
                         CopyrightWords::tr("Library version:") + QLatin1Char(' ') + displayedEngineVersion() +
                         QLatin1Char('.');
    return text.toUtf8();
}

// The language of the copyright text's words, as the translation that words them names it, so
// that the profile files the text under its own language.
QByteArray copyrightLanguage()
{
    //: The language and country of this translation, as ll_CC.
    return CopyrightWords::tr("en_US").toUtf8();
}

// The optional overrides beside the program, one "key=value" line each.
void setBlackGenOptions(HLProfilerRef profiler)
{
    QFile file(ApplicationPaths::instance().appPath_ + QDir::separator() + QStringLiteral("BlackGen"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 1)
            continue;
        const QByteArray key = line.left(equals).toUtf8();
        const QByteArray value = line.mid(equals + 1).toUtf8();
        qDebug("option '%s' value '%s'", key.constData(), value.constData());
        engine().HLSetProfilerOption(profiler, key.constData(), value.constData());
    }
}

}  // namespace MyThreadLocal

bool isProfilePath(const QString& path)
{
    return path.indexOf(QLatin1String(".icc"), 1) >= 1 || path.indexOf(QLatin1String(".icm"), 1) >= 1;
}

MyThread::MyThread(QObject* receiver_) : QThread(nullptr), receiver(receiver_) {}

MyThread::~MyThread()
{
    delete job;
}

bool MyThread::setJob(const ProfSettings& record)
{
    if (isRunning())
        return false;
    delete job;
    job = new ProfSettings;
    *job = record;
    return true;
}

bool MyThread::isAbortPending()
{
    QMutexLocker locker(&mutex);
    return abortPending;
}

void MyThread::setAbortPending()
{
    QMutexLocker locker(&mutex);
    abortPending = true;
}

void MyThread::run()
{
    {
        QMutexLocker locker(&mutex);
        abortPending = false;
    }
    if (!job)
        return;
    const bool profileInput = isProfilePath(job->inputName);
    if (job->profileName.isEmpty())
        return;
    if (!profileInput && (!job->dcsData || !job->pcsData))
        return;
    const EngineFunctions& f = engine();
    if (!f.HLNewHLProfilerRef)
        return;

    HLProfilerRef profiler = f.HLNewHLProfilerRef();
    HLFileSpecRef spec = f.HLNewFileSpecRef();
    // Paths and texts travel as UTF-8, which the engine keeps as it is.
    f.HLName2FileSpec(spec, job->profileName.toUtf8().constData());
    char fullName[1024] = {};
    f.HLFileSpec2FullName(spec, fullName, sizeof fullName);
    fullName[sizeof fullName - 1] = '\0';
    qDebug("check: filespec to name: '%s'", fullName);

    const auto set = [&f, profiler](const char* key, const QByteArray& value) {
        f.HLSetProfilerOption(profiler, key, value.constData());
    };
    if (profileInput)
        set("RefProfile", job->inputName.toUtf8());
    if (job->dcsData)
        f.HLSetProfilerOption(profiler, "DCSData", job->dcsData);
    if (job->pcsData)
        f.HLSetProfilerOption(profiler, "PCSData", job->pcsData);
    set("ProfileSize", "2");
    set("GridA2B0", "17");
    set("GridA2B1", "17");
    set("GridA2B2", "17");
    set("GridB2A0", "33");
    set("GridB2A1", "33");
    set("GridB2A2", "17");
    set("ProfileFormat", job->v4 ? "4" : "0");
    set("Rendering", QByteArray::number(job->defaultRI));
    set("SaveProfilerData", "1");
    set("SaveProfilerInfo", "1");
    set("InkMax", "Auto");
    set("BlackGeneration", "Auto");
    set("InkTotal", "Auto");
    set("MeasurementCorrection", job->measurementCorrection.toUtf8());
    set("Copyright", MyThreadLocal::copyrightText());
    set("CopyrightLanguage", MyThreadLocal::copyrightLanguage());
    set("Creator", "Velm");
    MyThreadLocal::setBlackGenOptions(profiler);

    // An abort asked for while the options were set is forgotten.
    {
        QMutexLocker locker(&mutex);
        abortPending = false;
    }
    const int result = f.HLSaveProfile(profiler, spec, profilingCallback, 0);
    f.HLFreeFileSpecRef(spec);
    f.HLFreeHLProfilerRef(profiler);

    QEvent* event = nullptr;
    if (result == 0)
        event = new ProfilingSuccessfulEvent(job->profileName);
    else if (result == ProfilingAbortCode)
        event = new ProfilingAbortedEvent(job->profileName);
    else
        event = new ProfilingFailedEvent(job->profileName, result);
    if (receiver)
        QCoreApplication::postEvent(receiver, event);
    else
        delete event;
}

extern "C" int profilingCallback(int done, int total, int userData)
{
    MyThread* worker = workerThread;
    if (!worker)
        return 0;
    if (worker->receiver)
        QCoreApplication::postEvent(worker->receiver, new ProfilingProgressEvent(done, total, userData));
    return worker->isAbortPending() ? ProfilingAbortCode : 0;
}
