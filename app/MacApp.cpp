#include "MacApp.h"

MacApp::MacApp(int& argc, char** argv) : QApplication(argc, argv) {}

void MacApp::customEvent(QEvent* event)
{
    if (event->type() == MyOpenEvent::EventType)
        emit openDocument(static_cast<MyOpenEvent*>(event)->fileName);
}
