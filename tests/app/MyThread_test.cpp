#include <gtest/gtest.h>

#include <QCoreApplication>

#include "MyThread.h"

namespace MyThreadTestLocal {

// Collects the progress events the worker's receiver gets.
class ProgressReceiver : public QObject
{
public:
    QList<std::array<int, 3>> received;

protected:
    void customEvent(QEvent* event) override
    {
        if (event->type() == ProfilingProgressEvent::EventType) {
            const auto* progress = static_cast<ProfilingProgressEvent*>(event);
            received.append({progress->done, progress->total, progress->userData});
        }
    }
};

}  // namespace MyThreadTestLocal

TEST(MyThreadTest, CallbackPostsProgressAndAnswersTheAbortRequest)
{
    MyThreadTestLocal::ProgressReceiver receiver;
    MyThread worker(&receiver);
    workerThread = &worker;
    EXPECT_FALSE(worker.isAbortPending());
    EXPECT_EQ(profilingCallback(250, 1000, 0), 0);
    worker.setAbortPending();
    EXPECT_TRUE(worker.isAbortPending());
    EXPECT_EQ(profilingCallback(500, 1000, 7), ProfilingAbortCode);
    QCoreApplication::processEvents();
    ASSERT_EQ(receiver.received.size(), 2);
    EXPECT_EQ(receiver.received[0], (std::array<int, 3>{250, 1000, 0}));
    EXPECT_EQ(receiver.received[1], (std::array<int, 3>{500, 1000, 7}));

    // A run forgets an earlier abort request.
    worker.start();
    ASSERT_TRUE(worker.wait(5000));
    EXPECT_FALSE(worker.isAbortPending());
    workerThread = nullptr;
    EXPECT_EQ(profilingCallback(1000, 1000, 0), 0);
}
