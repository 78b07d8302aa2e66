// The program's application object and the open event that carries a path to it or to the main
// window.
#pragma once
#include <QApplication>
#include <QEvent>
#include <QString>

// A path to open, posted to the application object or to the main window.
class MyOpenEvent : public QEvent
{
public:
    static constexpr QEvent::Type EventType = static_cast<QEvent::Type>(1100);

    explicit MyOpenEvent(const QString& path) : QEvent(EventType), fileName(path) {}

    QString fileName;
};

class MacApp : public QApplication
{
    Q_OBJECT
public:
    MacApp(int& argc, char** argv);

signals:
    void openDocument(const QString& fileName);

protected:
    // An open event announces its path; every other event type is ignored.
    void customEvent(QEvent* event) override;
};
