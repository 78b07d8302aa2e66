// The road from a dropped file to a computed profile: classification, naming, the job record,
// the worker's engine calls and its result events, against the stand-in engine.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDropEvent>
#include <QTimer>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrl>
#include <deque>
#include <functional>

#include "ApplicationPaths.h"
#include "DropForm.h"
#include "DropWidget.h"
#include "EngineBinding.h"
#include "InputOptions.h"
#include "MacApp.h"
#include "MyThread.h"
#include "ProfSettings.h"
#include "PuzzleFrame.h"
#include "Settings.h"
#include "TonalystDialogs.h"
#include "TonalystRoadSupport.h"
#include "TonalystTestSupport.h"
#include "VMStyle.h"

namespace ProfileRoadTestLocal {

// The stand-in engine's own set-up functions, from whichever stand-in is bound.
struct TestEngineControls {
    void (*setSaveResult)(int) = nullptr;
    void (*setProgressCalls)(int) = nullptr;
    void (*setProgressDelay)(int) = nullptr;
    void (*setSourceType)(uint32_t) = nullptr;
    void (*setVersion)(const char*) = nullptr;
    int (*takeOptionLog)(char*, int) = nullptr;
    int (*liveHandles)() = nullptr;
    int (*lastCallbackAnswer)() = nullptr;

    QStringList options() const
    {
        // Taking the log empties it, so one call with room for every option.
        std::vector<char> buffer(1 << 20);
        takeOptionLog(buffer.data(), static_cast<int>(buffer.size()));
        return QString::fromUtf8(buffer.data()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

TestEngineControls& boundTestEngine()
{
    static TestEngineControls controls;
    static bool done = false;
    if (!done) {
        done = true;
        bindEngineLibrary(QStringLiteral(TONALYST_TEST_ENGINE_DIR "/full"), QStringLiteral("/"), QStringLiteral("vmProfiler"));
        static QLibrary library(boundEngineFile());
        const auto find = [](auto& pointer, const char* name) {
            pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(library.resolve(name));
        };
        find(controls.setSaveResult, "TestEngine_setSaveResult");
        find(controls.setProgressCalls, "TestEngine_setProgressCalls");
        find(controls.setProgressDelay, "TestEngine_setProgressDelay");
        find(controls.setSourceType, "TestEngine_setSourceType");
        find(controls.setVersion, "TestEngine_setVersion");
        find(controls.takeOptionLog, "TestEngine_takeOptionLog");
        find(controls.liveHandles, "TestEngine_liveHandles");
        find(controls.lastCallbackAnswer, "TestEngine_lastCallbackAnswer");
    }
    return controls;
}

QByteArray cgats(const QByteArray& fields)
{
    return "CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID " + fields +
           "\nEND_DATA_FORMAT\nNUMBER_OF_SETS 1\nBEGIN_DATA\n1 0 0 0\nEND_DATA\n";
}

const QByteArray cmykFields = "CMYK_C CMYK_M CMYK_Y CMYK_K";
const QByteArray labFields = "LAB_L LAB_A LAB_B";

// The road's preferences with the stand-in engine bound.
class RoadSetup : public TonalystRoad::RoadPreferences
{
public:
    RoadSetup() { boundTestEngine(); }
};

}  // namespace ProfileRoadTestLocal

using ProfileRoadTestLocal::boundTestEngine;
using TonalystRoad::cancelDialog;
using ProfileRoadTestLocal::cgats;
using ProfileRoadTestLocal::cmykFields;
using ProfileRoadTestLocal::labFields;
using TonalystRoad::ModalScript;
using TonalystRoad::nameProfile;
using TonalystRoad::pressBox;
using ProfileRoadTestLocal::RoadSetup;
using TonalystRoad::spinUntil;

// The classification without the save dialog that follows a complete input.
class ClassificationTest : public ::testing::Test
{
protected:
    ClassificationTest() : form(false)
    {
        setup.apply();
        QObject::disconnect(&form, &DropForm::datafileLoaded, &form, &DropForm::chooseProfileSaveName);
    }
    bool drop(const QString& name, const QByteArray& contents)
    {
        return form.setDatafile(setup.scratch.write(name, contents));
    }

    RoadSetup setup;
    DropForm form;
    ModalScript script;
    QSignalSpy loaded{&form, &DropForm::datafileLoaded};
};

TEST_F(ClassificationTest, CompleteTextsLoadAtOnceOrWaitForTheirPartner)
{
    EXPECT_TRUE(drop(QStringLiteral("both.txt"), cgats(cmykFields + " " + labFields)));
    EXPECT_EQ(loaded.count(), 1);

    DropForm second(false);
    QSignalSpy secondLoaded(&second, &DropForm::datafileLoaded);
    QObject::disconnect(&second, &DropForm::datafileLoaded, &second, &DropForm::chooseProfileSaveName);
    EXPECT_TRUE(second.setDatafile(setup.scratch.write(QStringLiteral("cmyk.txt"), cgats(cmykFields))));
    EXPECT_EQ(secondLoaded.count(), 0);
    EXPECT_EQ(second.ui.textLabelMessage2->text(), QStringLiteral("Please drop measurement file"));
    const QByteArray xyz = cgats("XYZ_X XYZ_Y XYZ_Z");
    EXPECT_TRUE(second.setDatafile(setup.scratch.write(QStringLiteral("xyz.txt"), xyz)));
    EXPECT_EQ(secondLoaded.count(), 1);
    EXPECT_EQ(second.measurementData, xyz);
    EXPECT_EQ(second.referenceData, cgats(cmykFields));
    EXPECT_TRUE(script.boxes.isEmpty());
}

TEST_F(ClassificationTest, SpectralFieldsCountFrom380AndMeasurementAloneAsksForReference)
{
    EXPECT_TRUE(drop(QStringLiteral("late.txt"), cgats("SPECTRAL_NM400 SPECTRAL_NM410 SPECTRAL_NM730")));
    EXPECT_TRUE(form.measurementData.isEmpty());
    EXPECT_TRUE(form.ui.textLabelMessage2->text().isEmpty());
    EXPECT_TRUE(drop(QStringLiteral("spectral.txt"), cgats("SPECTRAL_NM380 SPECTRAL_NM390 SPECTRAL_NM730")));
    EXPECT_FALSE(form.measurementData.isEmpty());
    EXPECT_EQ(form.ui.textLabelMessage2->text(), QStringLiteral("Please drop reference file"));
    EXPECT_EQ(loaded.count(), 0);
}

TEST_F(ClassificationTest, DeviceSpacesOtherThanCmykAreRefusedButKeepTheirMeasurement)
{
    script.then(pressBox(QMessageBox::Ok));
    script.then(pressBox(QMessageBox::Ok));
    ASSERT_TRUE(drop(QStringLiteral("cmyk.txt"), cgats(cmykFields)));
    const QString rgb = setup.scratch.write(QStringLiteral("rgb.txt"), cgats("RGB_R RGB_G RGB_B " + labFields));
    EXPECT_FALSE(form.setDatafile(rgb));
    EXPECT_TRUE(form.referenceData.isEmpty());
    EXPECT_EQ(form.measurementData, cgats("RGB_R RGB_G RGB_B " + labFields));
    EXPECT_FALSE(drop(QStringLiteral("cmy.txt"), cgats("CMY_C CMY_M CMY_Y")));
    ASSERT_EQ(script.boxes.size(), 2);
    EXPECT_EQ(script.boxes[0], QStringLiteral("Unsupported device space|File '%1' contains RGB data, which is not supported|").arg(rgb));
    EXPECT_TRUE(script.boxes[1].contains(QStringLiteral("contains CMY data")));
    // Complete CMYK data wins over RGB fields in the same file.
    EXPECT_TRUE(drop(QStringLiteral("mixed.txt"), cgats(cmykFields + " RGB_R RGB_G RGB_B")));
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(script.boxes.size(), 2);
}

TEST_F(ClassificationTest, UnreadableFilesAndMissingSectionsAreRefused)
{
    script.then(pressBox(QMessageBox::Ok));
    script.then(pressBox(QMessageBox::Ok));
    const QString empty = setup.scratch.write(QStringLiteral("empty.txt"), QByteArray());
    EXPECT_FALSE(form.setDatafile(empty));
    EXPECT_FALSE(form.setDatafile(QString()));  // a web link names no local file
    // Upper-case ".ICC" is read as text, and has no data-format section: refused silently.
    EXPECT_FALSE(drop(QStringLiteral("PROFILE.ICC"), QByteArray("\0\0\0\x80" "acsp", 8)));
    EXPECT_FALSE(drop(QStringLiteral("short.txt"), "BEGIN_DATA_FORMAT CMYK_C END_DATA_FORMAT"));
    ASSERT_EQ(script.boxes.size(), 2);
    EXPECT_EQ(script.boxes[0], QStringLiteral("Read failed|Failed to read file '%1'|").arg(empty));
    EXPECT_EQ(script.boxes[1], QStringLiteral("Open failed|Failed to open file ''|"));
    EXPECT_EQ(loaded.count(), 0);
}

TEST_F(ClassificationTest, ProfilesAreClassifiedByTheEngine)
{
    script.then(pressBox(QMessageBox::Ok));
    boundTestEngine().setSourceType(0x52474220u);  // 'RGB '
    EXPECT_FALSE(drop(QStringLiteral("screen.icc"), "not read by the program"));
    ASSERT_EQ(script.boxes.size(), 1);
    EXPECT_TRUE(script.boxes[0].contains(QStringLiteral("contains RGB data")));
    boundTestEngine().setSourceType(0x434D594Bu);  // 'CMYK'
    EXPECT_TRUE(drop(QStringLiteral("press.icc"), "not read by the program"));
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_TRUE(form.referenceData.isEmpty());
    EXPECT_EQ(boundTestEngine().liveHandles(), 0);
}

TEST(ProfileRoadTest, RunningWorkerRefusesNewFiles)
{
    RoadSetup setup;
    DropForm form(false);
    setup.apply();
    MyThread worker(&form);
    workerThread = &worker;
    ModalScript script;
    script.then(pressBox(QMessageBox::Ok));
    form.datafile = QStringLiteral("/before.txt");
    boundTestEngine().setProgressCalls(200);
    boundTestEngine().setProgressDelay(5);
    ProfSettings job;
    job.profileName = setup.scratch.path(QStringLiteral("busy.icm"));
    job.dcsData = "";
    job.pcsData = "";
    ASSERT_TRUE(worker.setJob(job));
    worker.start();
    spinUntil([&] { return worker.isRunning(); }, 2000);
    EXPECT_FALSE(worker.setJob(job));
    EXPECT_FALSE(form.setDatafile(setup.scratch.write(QStringLiteral("later.txt"), cgats(cmykFields))));
    EXPECT_EQ(form.datafile, QStringLiteral("/before.txt"));
    ASSERT_EQ(script.boxes.size(), 1);
    EXPECT_EQ(script.boxes[0], QStringLiteral("Already running|Profile creation is already in progress.|"));
    worker.setAbortPending();
    ASSERT_TRUE(worker.wait(10000));
    boundTestEngine().setProgressCalls(0);
    boundTestEngine().setProgressDelay(0);
    QCoreApplication::removePostedEvents(&form);
    workerThread = nullptr;
    boundTestEngine().options();
}

TEST(ProfileRoadTest, ProposalCutsTheFileNameAndNamesGetTheirSuffix)
{
    RoadSetup setup;
    DropForm form(false);
    setup.apply();
    ModalScript script;
    const QString folder = setup.folder();
    struct Case {
        const char* input;
        const char* typed;
        const char* proposal;
        const char* path;
    };
    const Case cases[] = {
        {"/data/press.txt", "press", "press.icm", "press.icm"},
        {"/data/press.pro.CIE.txt", "press.icc", "press.icm", "press.icc"},
        {"/data/PRESS.PRO.CIE", "press.ICC", "PRESS.icm", "press.ICC.icm"},
        {"/data/data.v2/press", "x", "press.icm", "x.icm"},
    };
    for (const Case& c : cases) {
        form.profilePath.clear();
        form.datafile = QString::fromUtf8(c.input);
        script.proposals.clear();
        script.then(nameProfile(QString::fromUtf8(c.typed)));
        // No worker: the name is taken but nothing is started.
        EXPECT_FALSE(form.chooseProfileSaveName());
        ASSERT_EQ(script.proposals.size(), 1) << c.input;
        EXPECT_EQ(script.proposals[0], QString::fromUtf8(c.proposal)) << c.input;
        EXPECT_EQ(form.profilePath, folder + QLatin1Char('/') + QString::fromUtf8(c.path)) << c.input;
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // A later pass proposes the name given last.
    script.proposals.clear();
    script.then(cancelDialog());
    EXPECT_FALSE(form.chooseProfileSaveName());
    EXPECT_EQ(script.proposals, QStringList{QStringLiteral("x.icm")});
}

TEST(ProfileRoadTest, EmptyNamesAndRefusedOverwritesAskAgainWithTheFirstProposal)
{
    RoadSetup setup;
    DropForm form(false);
    setup.apply();
    ModalScript script;
    ASSERT_FALSE(setup.scratch.write(QStringLiteral("profiles/press.icm"), "old").isEmpty());
    form.datafile = QStringLiteral("/data/press.txt");
    script.then(nameProfile(QString()));
    script.then(nameProfile(QStringLiteral("press"), true));
    script.then(pressBox(QMessageBox::No));
    script.then(nameProfile(QStringLiteral("press")));
    script.then(pressBox(QMessageBox::Yes));
    EXPECT_FALSE(form.chooseProfileSaveName());
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(script.proposals, QStringList(3, QStringLiteral("press.icm")));
    ASSERT_EQ(script.boxes.size(), 2);
    EXPECT_EQ(script.boxes[0],
              QStringLiteral("Overwrite file?|A file with this name already exist! Do you want to overwrite it?|"));
    EXPECT_EQ(form.profilePath, setup.folder() + QStringLiteral("/press.icm"));
    EXPECT_FALSE(form.autoOptimize);
}

TEST(ProfileRoadTest, EmptyCustomFolderFallsBackToTheComputerFolder)
{
    RoadSetup setup;
    DropForm form(false);
    setup.apply();
    MiscSettings::instance().profileStoragePath.clear();
    ModalScript script;
    QString location;
    script.then([&location](QWidget* modal) {
        location = static_cast<InputOptions*>(modal)->ui->currentLocation_LBL->text();
        static_cast<QDialog*>(modal)->reject();
        return true;
    });
    form.datafile = QStringLiteral("/data/press.txt");
    EXPECT_FALSE(form.chooseProfileSaveName());
    EXPECT_EQ(location, QStringLiteral("Saving the profile in the computer folder."));
    EXPECT_EQ(form.resultCode(), 0);
}

TEST(ProfileRoadTest, DialogIsFixedAndAnswersAfterCancel)
{
    InputOptions dialog;
    EXPECT_EQ(dialog.objectName(), QStringLiteral("InputOptions"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Save profile as..."));
    EXPECT_EQ(dialog.size(), QSize(350, 200));
    EXPECT_EQ(dialog.minimumSize(), QSize(350, 200));
    EXPECT_EQ(dialog.maximumSize(), QSize(350, 200));
    EXPECT_EQ(dialog.ui->optimize_CBX->text(), QStringLiteral("auto optimize profile"));
    EXPECT_FALSE(dialog.ui->optimize_CBX->isChecked());
    ModalScript script;
    script.then([](QWidget* modal) {
        auto* shown = static_cast<InputOptions*>(modal);
        shown->ui->profileName_LED->setText(QStringLiteral("typed"));
        shown->ui->optimize_CBX->setChecked(true);
        shown->ui->buttonBox->button(QDialogButtonBox::Cancel)->click();
        return true;
    });
    EXPECT_EQ(dialog.exec(), 0);
    EXPECT_EQ(dialog.ui->profileName_LED->text(), QStringLiteral("typed"));
    EXPECT_TRUE(dialog.ui->optimize_CBX->isChecked());
}

TEST(ProfileRoadTest, DropWidgetAnnouncesLocalFilesOrOnlyASingleOne)
{
    DropWidget widget;
    EXPECT_TRUE(widget.acceptDrops());
    QSignalSpy opened(&widget, &DropWidget::openDocument);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/a.txt")), QUrl(QStringLiteral("https://example.org/b")),
                  QUrl::fromLocalFile(QStringLiteral("/c.txt"))});
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &drop);
    ASSERT_EQ(opened.count(), 2);
    EXPECT_EQ(opened.at(1).at(0).toString(), QStringLiteral("/c.txt"));

    widget.singleFile = true;
    QDragEnterEvent two(QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &two);
    EXPECT_FALSE(two.isAccepted());
    QMimeData one;
    one.setUrls({QUrl::fromLocalFile(QStringLiteral("/only.txt"))});
    QDragEnterEvent single(QPoint(1, 1), Qt::CopyAction, &one, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &single);
    EXPECT_TRUE(single.isAccepted());
    QCoreApplication::sendEvent(&widget, &drop);
    EXPECT_EQ(opened.count(), 3);
}

// Receives the worker's end events and checks that the engine's handles were freed first.
class EndReceiver : public QObject
{
public:
    QList<int> types;
    QString fileName;
    int result = 0;
    int liveAtEnd = -1;

protected:
    void customEvent(QEvent* event) override
    {
        const int type = static_cast<int>(event->type());
        if (type == ProfilingProgressEvent::EventType) {
            if (abortOnProgress && workerThread)
                workerThread->setAbortPending();
            return;
        }
        types << type;
        liveAtEnd = boundTestEngine().liveHandles();
        if (type == ProfilingFailedEvent::EventType) {
            fileName = static_cast<ProfilingFailedEvent*>(event)->fileName;
            result = static_cast<ProfilingFailedEvent*>(event)->result;
        } else if (type == ProfilingAbortedEvent::EventType) {
            fileName = static_cast<ProfilingAbortedEvent*>(event)->fileName;
        } else {
            fileName = static_cast<ProfilingSuccessfulEvent*>(event)->fileName;
        }
    }

public:
    bool abortOnProgress = false;
};

class WorkerTest : public ::testing::Test
{
protected:
    WorkerTest() : worker(&receiver)
    {
        workerThread = &worker;
        boundTestEngine().options();
        boundTestEngine().setVersion("  Engine  2.1\n build 9 ");
        VMStyle::copyright = QStringLiteral("(c) Somebody");
        VMStyle::vendor = QStringLiteral("Velmora");
        VMStyle::product = QStringLiteral("Tonalyst");
        VMStyle::version = QStringLiteral("2.0");
        VMStyle::build = QString();
        job.profileName = setup.scratch.path(QStringLiteral("out.icm"));
        job.inputName = QStringLiteral("/data/chart.txt");
        job.dcsData = "CMYK TEXT";
        job.pcsData = "LAB TEXT";
        job.v4 = true;
        job.defaultRI = 2;
        job.measurementCorrection = QStringLiteral("7");
    }
    ~WorkerTest() override
    {
        worker.wait(10000);
        boundTestEngine().setSaveResult(0);
        boundTestEngine().setProgressCalls(0);
        boundTestEngine().setProgressDelay(0);
        workerThread = nullptr;
    }
    void runJob()
    {
        ASSERT_TRUE(worker.setJob(job));
        worker.start();
        // The receiver sees progress while the worker runs.
        spinUntil([this] { return worker.isFinished(); }, 10000);
        ASSERT_TRUE(worker.wait(10000));
        spinUntil([this] { return !receiver.types.isEmpty(); }, 2000);
        QCoreApplication::processEvents();
    }

    RoadSetup setup;
    EndReceiver receiver;
    MyThread worker;
    ProfSettings job;
};

TEST_F(WorkerTest, SetsTheFixedOptionsInOrderAndReportsSuccess)
{
    runJob();
    const QStringList expected = {
        QStringLiteral("DCSData=CMYK TEXT"), QStringLiteral("PCSData=LAB TEXT"), QStringLiteral("ProfileSize=2"),
        QStringLiteral("GridA2B0=17"), QStringLiteral("GridA2B1=17"), QStringLiteral("GridA2B2=17"),
        QStringLiteral("GridB2A0=33"), QStringLiteral("GridB2A1=33"), QStringLiteral("GridB2A2=17"),
        QStringLiteral("ProfileFormat=4"), QStringLiteral("Rendering=2"), QStringLiteral("SaveProfilerData=1"),
        QStringLiteral("SaveProfilerInfo=1"), QStringLiteral("InkMax=Auto"), QStringLiteral("BlackGeneration=Auto"),
        QStringLiteral("InkTotal=Auto"), QStringLiteral("MeasurementCorrection=7"),
        QStringLiteral("Copyright=(c) Somebody"),
        QStringLiteral("Application: Velmora Tonalyst, version number: 2.0 - build , Library version: Engine 2.1 build 9."),
        QStringLiteral("CopyrightLanguage=en_US"), QStringLiteral("Creator=Velm")};
    EXPECT_EQ(boundTestEngine().options(), expected);
    EXPECT_EQ(receiver.types, QList<int>{1001});
    EXPECT_EQ(receiver.fileName, job.profileName);
    EXPECT_EQ(receiver.liveAtEnd, 0);
}

TEST_F(WorkerTest, ProfileInputsComeFirstAndBlackGenLinesOverrideFromUtf8)
{
    job.inputName = QStringLiteral("/data/ref.icc");
    job.v4 = false;
    job.profileName = setup.scratch.path(QStringLiteral("pr\u00e9ss\u03a9.icm"));
    ASSERT_FALSE(setup.scratch.write(QStringLiteral("BlackGen"),
                                     "BlackGeneration=GCR\nInkTotal = 300\nno equals\n=leading\nCreator=\xce\xa9\n")
                     .isEmpty());
    static QStringList messages;
    messages.clear();
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { messages << text; });
    runJob();
    qInstallMessageHandler(nullptr);
    // The engine hands back the bytes it was given; read as UTF-8 they are the path again.
    EXPECT_TRUE(messages.contains(QStringLiteral("check: filespec to name: '%1'").arg(job.profileName)))
        << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(messages.contains(QStringLiteral("option 'InkTotal ' value ' 300'")));
    const QStringList options = boundTestEngine().options();
    ASSERT_EQ(options.size(), 25);  // the copyright's line feed splits its log line
    EXPECT_EQ(options[0], QStringLiteral("RefProfile=/data/ref.icc"));
    EXPECT_EQ(options[10], QStringLiteral("ProfileFormat=0"));
    EXPECT_EQ(options.mid(22), (QStringList{QStringLiteral("BlackGeneration=GCR"), QStringLiteral("InkTotal = 300"),
                                            QStringLiteral("Creator=\u03a9")}));
    EXPECT_EQ(receiver.fileName, job.profileName);
}

TEST_F(WorkerTest, EngineFailuresAndAbortsPostTheirOwnEvent)
{
    boundTestEngine().setSaveResult(19);
    runJob();
    EXPECT_EQ(receiver.types, QList<int>{1002});
    EXPECT_EQ(receiver.result, 19);
    EXPECT_EQ(receiver.liveAtEnd, 0);

    // An abort asked for before the run is forgotten; one during the calculation stops it.
    boundTestEngine().setSaveResult(0);
    boundTestEngine().setProgressCalls(100);
    boundTestEngine().setProgressDelay(5);
    receiver.types.clear();
    receiver.abortOnProgress = true;
    worker.setAbortPending();
    runJob();
    spinUntil([this] { return !receiver.types.isEmpty(); }, 3000);
    EXPECT_EQ(receiver.types, QList<int>{1003});
    EXPECT_EQ(boundTestEngine().lastCallbackAnswer(), ProfilingAbortCode);
    EXPECT_EQ(receiver.liveAtEnd, 0);
}

TEST_F(WorkerTest, IncompleteJobsPostNothing)
{
    job.pcsData = nullptr;
    runJob();
    job.pcsData = "LAB";
    job.profileName.clear();
    runJob();
    EXPECT_TRUE(receiver.types.isEmpty());
    EXPECT_TRUE(boundTestEngine().options().isEmpty());
}

// The whole interactive road on the stand-in engine: drop, name, compute, message.
TEST(ProfileRoadTest, DroppedChartBecomesAProfile)
{
    RoadSetup setup;
    DropForm form(false);
    setup.apply();
    MyThread worker(&form);
    workerThread = &worker;
    boundTestEngine().options();
    ModalScript script;
    script.then(nameProfile(QStringLiteral("result"), true));
    script.then(pressBox(QMessageBox::Ok));
    const QString chart = setup.scratch.write(QStringLiteral("chart.txt"), cgats(cmykFields + " " + labFields));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(chart)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &drop);
    EXPECT_TRUE(form.datafile.isEmpty());  // taken up from the event loop only
    EXPECT_EQ(tonalystRunUntilExit(10000), 0);
    worker.wait(10000);
    EXPECT_EQ(form.datafile, chart);
    const QString profile = setup.folder() + QStringLiteral("/result.icm");
    EXPECT_EQ(form.profilePath, profile);
    ASSERT_EQ(script.boxes.size(), 1);
    EXPECT_EQ(script.boxes[0], QStringLiteral("Profile creation successful|Successfully created profile '%1'|").arg(profile));
    const QStringList options = boundTestEngine().options();
    EXPECT_TRUE(options.contains(QStringLiteral("MeasurementCorrection=7")));
    EXPECT_TRUE(options.contains(QStringLiteral("ProfileFormat=0")));
    EXPECT_TRUE(options.contains(QStringLiteral("Rendering=1")));
    ASSERT_NE(form.progressWindow, nullptr);
    EXPECT_EQ(form.progressWindow->height(), 50);
    EXPECT_FALSE(form.isVisible());
    workerThread = nullptr;
}

TEST(ProfileRoadTest, BatchRunsEndWithTheirCodes)
{
    RoadSetup setup;
    {
        DropForm form(true);
        setup.apply();
        ModalScript script;
        script.then(pressBox(QMessageBox::Ok));
        // The box is titled with the style's product name, not with the executable's.
        const QString product = VMStyle::product;
        VMStyle::product = QStringLiteral("Product of the style");
        QCoreApplication::postEvent(&form, new MyOpenEvent(setup.scratch.write(QStringLiteral("lab.txt"), cgats(labFields))));
        EXPECT_EQ(tonalystRunUntilExit(10000), 4);
        VMStyle::product = product;
        ASSERT_EQ(script.boxes.size(), 1);
        EXPECT_EQ(script.boxes[0], QStringLiteral("Product of the style|Error creating profile|No reference data found in export "
                                                  "data file (need CMYK/RGB data)"));
    }
    {
        DropForm form(true);
        setup.apply();
        QCoreApplication::postEvent(&form, new MyOpenEvent(setup.scratch.write(QStringLiteral("none.txt"), "no section")));
        EXPECT_EQ(tonalystRunUntilExit(10000), 4);
    }
    {
        DropForm form(true);
        setup.apply();
        ModalScript script;
        script.then(cancelDialog());
        QCoreApplication::postEvent(&form, new MyOpenEvent(setup.scratch.write(QStringLiteral("both.txt"),
                                                                               cgats(cmykFields + " " + labFields))));
        EXPECT_EQ(tonalystRunUntilExit(10000), 3);
    }
}

TEST(ProfSettingsTest, DefaultsComeFromTheStyle)
{
    ProfSettings record;
    EXPECT_EQ(record.v4, VMStyle::v4);
    EXPECT_EQ(record.defaultRI, VMStyle::defaultRI);
    EXPECT_EQ(record.measurementCorrection, QStringLiteral("0"));
    EXPECT_EQ(record.profileName, VMStyle::profilename);
    EXPECT_TRUE(record.inputName.isEmpty());
    EXPECT_EQ(record.dcsData, nullptr);
    const char* text = "shared";
    record.dcsData = text;
    ProfSettings copy;
    copy = record;
    EXPECT_EQ(copy.dcsData, text);
    EXPECT_EQ(record.summary(), QStringLiteral("\u2022 Type: ") + record.versionText() + QLatin1Char('\n'));
}

TEST(ProfSettingsTest, XmlFormIsExactAndReadsBack)
{
    TonalystScratch scratch;
    ProfSettings record;
    record.v4 = true;
    record.profileName = QStringLiteral("/out/a&b <c>.icm");
    record.inputName.clear();
    const QString file = scratch.path(QStringLiteral("job.xml"));
    ASSERT_TRUE(record.writeXml(file));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("<profsettings>\n  <v4>1</v4>\n  <profileName>/out/a&amp;b &lt;c&gt;.icm"
                                            "</profileName>\n</profsettings>\n"));
    ProfSettings back;
    back.v4 = false;
    back.inputName = QStringLiteral("kept");
    EXPECT_TRUE(back.readXml(file));
    EXPECT_TRUE(back.v4);
    EXPECT_EQ(back.profileName, record.profileName);
    EXPECT_EQ(back.inputName, QStringLiteral("kept"));

    const QString bad = scratch.write(QStringLiteral("bad.xml"), "<x><v4>yes</v4><profileName>p</profileName></x>");
    EXPECT_FALSE(back.readXml(bad));
    EXPECT_EQ(back.profileName, QStringLiteral("p"));
    EXPECT_FALSE(back.readXml(scratch.write(QStringLiteral("broken.xml"), "<x><v4>")));
    EXPECT_FALSE(back.readXml(scratch.path(QStringLiteral("missing.xml"))));
    EXPECT_FALSE(record.writeXml(scratch.path(QStringLiteral("no/such/folder.xml"))));
}

TEST(ProfSettingsTest, SettingsStoreFormKeepsFourKeys)
{
    ProfSettings record;
    record.v4 = !VMStyle::v4;
    record.defaultRI = 0;
    record.profileName = QStringLiteral("/p.icm");
    record.inputName = QStringLiteral("/in.txt");
    EXPECT_TRUE(record.save(QString()));
    ProfSettings back;
    EXPECT_TRUE(back.restore(QStringLiteral("default")));
    EXPECT_EQ(back.v4, record.v4);
    EXPECT_EQ(back.defaultRI, 0);
    EXPECT_EQ(back.inputName, record.inputName);
    ProfSettings never;
    EXPECT_FALSE(never.restore(QStringLiteral("never-saved")));
    EXPECT_EQ(never.profileName, ProfSettings::instance().profileName);
}
