// Answers the program's modal message boxes from a timer and records what they said.
#pragma once
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

class TonalystBoxAnswerer
{
public:
    // Each box is recorded as "title|text|button texts" and closed with its OK button.
    explicit TonalystBoxAnswerer(QStringList& records)
    {
        QObject::connect(&timer_, &QTimer::timeout, [&records] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            QStringList buttons;
            for (QAbstractButton* button : box->buttons())
                buttons << button->text();
            records << box->windowTitle() + QLatin1Char('|') + box->text() + QLatin1Char('|') + buttons.join(QLatin1Char(','));
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
        });
        timer_.start(20);
    }

private:
    QTimer timer_;
};

// Runs the application's event loop until something asks it to exit, or the limit passes (-1).
// The application's own loop is used because an exit request also stops every later nested
// loop until the application's loop runs again.
inline int tonalystRunUntilExit(int limitMs)
{
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    limit.start(limitMs);
    const int code = QCoreApplication::exec();
    // A window that closes as the last one during the run posts an automatic quit, which an exit
    // request of the run can outrun. Left queued, it would end the next test's loop, or, delivered
    // outside a loop, make every later modal dialog return at once.
    QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);
    return code;
}
