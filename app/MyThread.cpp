#include "MyThread.h"

#include <QCoreApplication>
#include <QMutexLocker>

MyThread* workerThread = nullptr;

MyThread::MyThread(QObject* receiver_) : QThread(nullptr), receiver(receiver_) {}

MyThread::~MyThread() = default;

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
    // Without a job there is nothing to compute; the job record and the calculation come with
    // the save-name step.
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
