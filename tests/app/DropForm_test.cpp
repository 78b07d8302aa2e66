#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMimeData>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QUrl>

#include "ApplicationPaths.h"
#include "DropForm.h"
#include "MacApp.h"
#include "MyThread.h"
#include "PuzzleFrame.h"
#include "TonalystDialogs.h"
#include "TonalystPictures.h"
#include "TonalystTestSupport.h"

namespace DropFormTestLocal {

QStringList menuEntries(QMenu* menu)
{
    QStringList entries;
    for (QAction* action : menu->actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    return entries;
}

// Points the support folder somewhere else for one test.
class SupportFolder
{
public:
    explicit SupportFolder(const QString& folder) : saved_(ApplicationPaths::instance().supportPath_)
    {
        ApplicationPaths::instance().supportPath_ = folder;
    }
    ~SupportFolder() { ApplicationPaths::instance().supportPath_ = saved_; }

private:
    QString saved_;
};

}  // namespace DropFormTestLocal



TEST(DropFormTest, FormAloneKeepsItsOwnTitleAndAnEmptyPicture)
{
    QMainWindow window;
    Ui_DropFormBase form;
    form.setupUi(&window);
    EXPECT_EQ(window.objectName(), QStringLiteral("DropFormBase"));
    EXPECT_EQ(window.size(), QSize(284, 179));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Velmora Profiler"));
    EXPECT_TRUE(form.pixmapLabelHead->pixmap().isNull());
    EXPECT_EQ(form.textLabelMessage->text(), QStringLiteral("Drop measurement files here"));
    EXPECT_TRUE(form.textLabelMessage2->text().isEmpty());
}

TEST(DropFormTest, WindowHasTheFormsCommandsMenusAndLook)
{
    TonalystScratch scratch;
    ASSERT_TRUE(tonalystWritePicture(scratch.path(QStringLiteral("dropFormImage.png")), 64, 24, Qt::cyan));
    DropFormTestLocal::SupportFolder support(scratch.path());
    DropForm form(false);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Velmora Tonalyst"));
    EXPECT_EQ(form.ui.pixmapLabelHead->pixmap().size(), QSize(64, 24));
    EXPECT_TRUE(form.statusBar()->isHidden());
    EXPECT_TRUE(form.acceptDrops());
    EXPECT_FALSE(form.windowIcon().isNull());
    EXPECT_EQ(form.ui.textLabelMessage->font().pointSize(), form.ui.textLabelMessage2->font().pointSize() + 12);

    const struct {
        QAction* action;
        const char* name;
        const char* text;
        const char* shortcut;
        QAction::MenuRole role;
    } commands[] = {
        {form.ui.actionOpen, "actionOpen", "Open", "Ctrl+O", QAction::TextHeuristicRole},
        {form.ui.fileExitAction, "fileExitAction", "Exit", "Ctrl+X", QAction::QuitRole},
        {form.ui.editPreferencesAction, "editPreferencesAction", "Preferences...", "Ctrl+P", QAction::PreferencesRole},
        {form.ui.helpHelpAction, "helpHelpAction", "Help...", "", QAction::TextHeuristicRole},
        {form.ui.helpAboutAction, "helpAboutAction", "&About", "Ctrl+A", QAction::AboutRole},
        {form.ui.helpSupportAction, "helpSupportAction", "Support...", "", QAction::TextHeuristicRole},
        {form.ui.helpUpdateAction, "helpUpdateAction", "Update...", "", QAction::TextHeuristicRole},
    };
    for (const auto& c : commands) {
        EXPECT_EQ(c.action->objectName(), QString::fromLatin1(c.name));
        EXPECT_EQ(c.action->text(), QString::fromLatin1(c.text)) << c.name;
        EXPECT_EQ(c.action->shortcut(), QKeySequence(QString::fromLatin1(c.shortcut))) << c.name;
        EXPECT_EQ(c.action->menuRole(), c.role) << c.name;
        EXPECT_EQ(c.action->parent(), &form);
    }
    EXPECT_EQ(form.ui.fileExitAction->property("name").toByteArray(), QByteArray("fileExitAction"));
    EXPECT_EQ(form.ui.helpAboutAction->iconText(), QStringLiteral("About"));
    EXPECT_FALSE(form.ui.actionOpen->property("name").isValid());

    QStringList menus;
    for (QAction* entry : form.ui.MenuBar->actions())
        menus << entry->menu()->objectName() + QLatin1Char('=') + entry->menu()->title();
    EXPECT_EQ(menus, (QStringList{QStringLiteral("File=File"), QStringLiteral("Edit=Edit"), QStringLiteral("Help=Help")}));
    using DropFormTestLocal::menuEntries;
    EXPECT_EQ(menuEntries(form.ui.File), (QStringList{QStringLiteral("actionOpen"), QStringLiteral("-"), QStringLiteral("fileExitAction")}));
    EXPECT_EQ(menuEntries(form.ui.Edit), QStringList(QStringLiteral("editPreferencesAction")));
    EXPECT_EQ(menuEntries(form.ui.Help), (QStringList{QStringLiteral("helpHelpAction"), QStringLiteral("helpAboutAction"),
                                                      QStringLiteral("-"), QStringLiteral("helpSupportAction"),
                                                      QStringLiteral("helpUpdateAction")}));
    for (const char* name : {"widget", "pixmapLabelHead", "textLabelMessage", "textLabelMessage2", "MenuBar"})
        EXPECT_NE(form.findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;
}

TEST(DropFormTest, UpdateCommandHidesOnlyForExactlyFalse)
{
    DropForm form(false);
    // No style key: the command stays.
    EXPECT_TRUE(form.ui.helpUpdateAction->isVisible());
    form.showUpdateCommand(QStringLiteral("false"));
    EXPECT_FALSE(form.ui.helpUpdateAction->isVisible());
    form.showUpdateCommand(QStringLiteral("FALSE"));
    EXPECT_TRUE(form.ui.helpUpdateAction->isVisible());
}

TEST(DropFormTest, ExitCommandClosesTheWindowFromTheEventLoop)
{
    DropForm form(false);
    form.show();
    form.ui.fileExitAction->trigger();
    EXPECT_TRUE(form.isVisible());
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.isVisible());
}

TEST(DropFormTest, EscapeAsksTheRunningWorkerOnly)
{
    DropForm form(false);
    MyThread worker(&form);
    workerThread = &worker;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &escape);
    EXPECT_FALSE(escape.isAccepted());
    EXPECT_FALSE(worker.isAbortPending());
    workerThread = nullptr;
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &again);
    EXPECT_FALSE(again.isAccepted());
}

TEST(DropFormTest, ProgressWindowWithoutPicturesIsABarUnderTheMainWindow)
{
    TonalystScratch scratch;
    DropFormTestLocal::SupportFolder support(scratch.path());
    DropForm form(false);
    form.setGeometry(100, 200, 300, 160);
    form.show();
    MyThread worker(&form);
    workerThread = &worker;
    form.openProgressWindow();
    PuzzleFrame* window = form.progressWindow;
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowFlags() & (Qt::Window | Qt::FramelessWindowHint), Qt::Window | Qt::FramelessWindowHint);
    const QRect client = form.geometry();
    EXPECT_EQ(window->geometry(), QRect(client.left(), client.top() + client.height() / 2, client.width(), 50));
    ASSERT_NE(window->bar(), nullptr);
    EXPECT_EQ(window->bar()->format(), QStringLiteral("Calculating ... %p% (press ESC to abort)"));

    ProfilingProgressEvent half(500, 1000, 0);
    QCoreApplication::sendEvent(&form, &half);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Progress: 50%"));
    EXPECT_EQ(window->bar()->value(), 50);
    ProfilingProgressEvent full(1000, 1000, 0);
    QCoreApplication::sendEvent(&form, &full);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Progress: 100%"));

    // Escape in the progress window reaches the worker.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(worker.isAbortPending());
    workerThread = nullptr;
}

TEST(DropFormTest, ProgressWithPiecesMapsPercentToAPiece)
{
    TonalystScratch scratch;
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(tonalystWritePicture(scratch.path(QStringLiteral("spiral%1.png").arg(i, 2, 10, QLatin1Char('0'))), 30, 30,
                                         QColor(i * 10, 0, 0)));
    DropFormTestLocal::SupportFolder support(scratch.path());
    DropForm form(false);
    form.openProgressWindow();
    ASSERT_TRUE(form.progressWindow->usePieces);
    EXPECT_DOUBLE_EQ(form.progressWindow->windowOpacity(), 0.6);
    const struct {
        double percent;
        int piece;
    } cases[] = {{50, 10}, {0, 0}, {120, 19}, {26.3, 5}};
    for (const auto& c : cases) {
        form.setProgress(c.percent);
        EXPECT_EQ(form.progressWindow->shownPiece, c.piece) << c.percent;
    }
    EXPECT_EQ(form.progressWindow->windowTitle(), QStringLiteral("Progress: 26%"));
}

TEST(DropFormTest, SecondCloseTimerReplacesTheFirst)
{
    DropForm form(false);
    QElapsedTimer clock;
    clock.start();
    form.closeAfterMSec(50);
    form.closeAfterMSec(600);
    EXPECT_EQ(tonalystRunUntilExit(3000), 0);
    // Timers may fire a little early; the first one would have ended the loop after 50 ms.
    EXPECT_GE(clock.elapsed(), 500);
}

TEST(DropFormTest, ResultEventsShowTheirMessageAndEndWithTheirCode)
{
    const struct {
        QEvent::Type type;
        bool batch;
        int code;
        const char* message;
    } cases[] = {
        {ProfilingSuccessfulEvent::EventType, true, 0,
         "Profile creation successful|Successfully created profile '/tmp/out/p.icm'|OK,Open directory..."},
        {ProfilingFailedEvent::EventType, true, 2, "Profile creation failed|Failed to create profile '/tmp/out/p.icm'|OK"},
        {ProfilingAbortedEvent::EventType, true, 3, "Profile creation aborted|Creation of profile '/tmp/out/p.icm' aborted|OK"},
        {ProfilingFailedEvent::EventType, false, 0, "Profile creation failed|Failed to create profile '/tmp/out/p.icm'|OK"},
    };
    for (const auto& c : cases) {
        DropForm form(c.batch);
        form.profilePath = QStringLiteral("/tmp/out/p.icm");
        QStringList boxes;
        TonalystBoxAnswerer answerer(boxes);
        QCoreApplication::postEvent(&form, c.type == ProfilingFailedEvent::EventType
                                               ? static_cast<QEvent*>(new ProfilingFailedEvent(form.profilePath, 19))
                                               : new QEvent(c.type));
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(tonalystRunUntilExit(5000), c.code) << c.message;
        EXPECT_GE(clock.elapsed(), 950);
        EXPECT_EQ(boxes, QStringList(QString::fromLatin1(c.message)));
    }
}

TEST(DropFormTest, OpenRoadsReachTheDataFile)
{
    DropForm form(false);
    // None of the paths exists: each one that reaches the classification is refused with a box.
    QStringList boxes;
    TonalystBoxAnswerer answerer(boxes);
    MyOpenEvent event(QStringLiteral("/data/direct.txt"));
    QCoreApplication::sendEvent(&form, &event);
    EXPECT_EQ(form.datafile, QStringLiteral("/data/direct.txt"));

    // A drop of three files opens only the first, through the queued signal and a posted event.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/data/first.txt")), QUrl::fromLocalFile(QStringLiteral("/data/second.txt")),
                  QUrl::fromLocalFile(QStringLiteral("/data/third.txt"))});
    QSignalSpy opened(&form, &DropForm::openDocument);
    QDragEnterEvent fileDrag(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &fileDrag);
    EXPECT_TRUE(fileDrag.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(form.datafile, QStringLiteral("/data/direct.txt"));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.datafile, QStringLiteral("/data/first.txt"));

    // A web link names no local file: the path is empty.
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/chart.txt"))});
    QDragEnterEvent webDrag(QPoint(10, 10), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &webDrag);
    QDropEvent webDrop(QPointF(10, 10), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &webDrop);
    ASSERT_EQ(opened.count(), 2);
    EXPECT_TRUE(opened.at(1).at(0).toString().isEmpty());

    // A drag of plain text is refused.
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QDragEnterEvent drag(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &drag);
    EXPECT_FALSE(drag.isAccepted());
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("Open failed|Failed to open file '/data/direct.txt'|OK"),
                                  QStringLiteral("Open failed|Failed to open file '/data/first.txt'|OK")}));
}
