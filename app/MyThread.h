// The worker that computes one profile at a time outside the GUI thread, the events by which it
// reports to the main window, and the engine's progress callback.
#pragma once
#include <QEvent>
#include <QMutex>
#include <QString>
#include <QThread>

class ProfilingProgressEvent : public QEvent
{
public:
    static constexpr QEvent::Type EventType = static_cast<QEvent::Type>(1000);
    ProfilingProgressEvent(int done_, int total_, int userData_)
        : QEvent(EventType), done(done_), total(total_), userData(userData_)
    {
    }
    int done;
    int total;
    int userData;
};

// The end of a run that names the profile: success (1001) or abort (1003).
template <int EventNumber>
class ProfilingEndEvent : public QEvent
{
public:
    static constexpr QEvent::Type EventType = static_cast<QEvent::Type>(EventNumber);
    explicit ProfilingEndEvent(const QString& path) : QEvent(EventType), fileName(path) {}
    QString fileName;
};

class ProfilingSuccessfulEvent : public ProfilingEndEvent<1001>
{
public:
    using ProfilingEndEvent::ProfilingEndEvent;
};

class ProfilingFailedEvent : public QEvent
{
public:
    static constexpr QEvent::Type EventType = static_cast<QEvent::Type>(1002);
    ProfilingFailedEvent(const QString& path, int result_) : QEvent(EventType), fileName(path), result(result_) {}
    QString fileName;
    int result;
};

class ProfilingAbortedEvent : public ProfilingEndEvent<1003>
{
public:
    using ProfilingEndEvent::ProfilingEndEvent;
};

// The answer of the progress callback that stops the engine, and then the engine's result.
constexpr int ProfilingAbortCode = 18273645;

class ProfSettings;

// True when a path names an ICC profile: ".icc" or ".icm", case-sensitive, from its second
// character on.
bool isProfilePath(const QString& path);

class MyThread : public QThread
{
public:
    explicit MyThread(QObject* receiver);
    ~MyThread() override;

    // Keeps a copy of the job; refused while the thread runs.
    bool setJob(const ProfSettings& record);
    const ProfSettings* currentJob() const { return job; }
    bool isAbortPending();
    void setAbortPending();

    QObject* receiver;

protected:
    void run() override;

private:
    QMutex mutex;
    bool abortPending = false;
    ProfSettings* job = nullptr;
};

// The one worker of the process, set by the start-up before the event loop runs.
extern MyThread* workerThread;

// The engine's progress callback: posts the progress to the worker's receiver and answers the
// abort code once an abort was asked for.
extern "C" int profilingCallback(int done, int total, int userData);
