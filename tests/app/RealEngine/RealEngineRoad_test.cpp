// The profile road on the real engine: the bundled measurement file dropped on the main window,
// saved under the proposed name, becomes a CMYK printer profile; the same file in batch mode
// ends with exit code 0. A program of its own: the engine a process binds stays bound.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTranslator>
#include <QUrl>

#include "DropForm.h"
#include "EngineBinding.h"
#include "MacApp.h"
#include "Settings.h"
#include "TonalystDialogs.h"
#include "TonalystRoadSupport.h"

namespace RealEngineRoadTestLocal {

class RealEngineSetup : public TonalystRoad::RoadPreferences
{
public:
    RealEngineSetup()
    {
        bound = bindEngineLibrary(QStringLiteral(TONALYST_REAL_ENGINE_DIR), QStringLiteral("/"), QStringLiteral("vmProfiler"));
    }
    // The fixture under a name of its own in the scratch folder, so the proposal is known.
    QString chart() const
    {
        QFile source(QStringLiteral(TONALYST_TEST_DATA_DIR "/PSO_Uncoated_ECI2002.txt"));
        if (!source.open(QIODevice::ReadOnly))
            return QString();
        return scratch.write(QStringLiteral("PSO_Uncoated_ECI2002.txt"), source.readAll());
    }
    bool bound = false;
};

// Small tables through the file of overrides beside the program, for the runs whose tables are
// not looked at.
constexpr char kSmallTables[] = "GridA2B0=9\nGridA2B1=9\nGridA2B2=9\nGridB2A0=9\nGridB2A1=9\nGridB2A2=9\nGridGamut=9\n";

// The header fields a CMYK output profile must carry.
void expectPrinterProfile(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray header = file.read(128);
    ASSERT_EQ(header.size(), 128);
    EXPECT_EQ(header.mid(12, 4), QByteArray("prtr"));
    EXPECT_EQ(header.mid(16, 4), QByteArray("CMYK"));
    EXPECT_EQ(header.mid(20, 4), QByteArray("Lab "));
    EXPECT_EQ(header.mid(36, 4), QByteArray("acsp"));
    const quint32 size = (quint8(header[0]) << 24) | (quint8(header[1]) << 16) | (quint8(header[2]) << 8) | quint8(header[3]);
    EXPECT_EQ(size, static_cast<quint32>(file.size()));
}

// One run of the main window on the fixture: the save dialog's proposal is taken as it stands
// and the message box that follows is closed.
struct RealEngineRun {
    explicit RealEngineRun(bool batch) : form(batch), worker(&form)
    {
        setup.apply();
        workerThread = &worker;
        chart = setup.chart();
        script.then([](QWidget* modal) {
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->accept();
            return true;
        });
        script.then(TonalystRoad::pressBox(QMessageBox::Ok));
    }
    ~RealEngineRun() { workerThread = nullptr; }
    // The program's exit code once the worker has ended.
    int finish()
    {
        const int code = tonalystRunUntilExit(600000);
        worker.wait(600000);
        return code;
    }
    QString profile() const { return setup.folder() + QStringLiteral("/PSO_Uncoated_ECI2002.icm"); }

    RealEngineSetup setup;
    DropForm form;
    MyThread worker;
    QString chart;
    TonalystRoad::ModalScript script;
};

// Drops the fixture on the main window and waits for the profile; the run's exit code.
int dropChart(RealEngineRun& run)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(run.chart)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&run.form, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&run.form, &drop);
    return run.finish();
}

// The program's translation of the build, installed for the life of the object.
class InstalledTranslation
{
public:
    explicit InstalledTranslation(const QString& file)
    {
        loaded = translator_.load(file) && QCoreApplication::installTranslator(&translator_);
    }
    ~InstalledTranslation() { QCoreApplication::removeTranslator(&translator_); }
    bool loaded = false;

private:
    QTranslator translator_;
};

}  // namespace RealEngineRoadTestLocal

using RealEngineRoadTestLocal::expectPrinterProfile;
using RealEngineRoadTestLocal::RealEngineRun;

TEST(RealEngineRoadTest, DroppedMeasurementsBecomeAPrinterProfile)
{
    RealEngineRun run(false);
    ASSERT_TRUE(run.setup.bound);
    ASSERT_FALSE(run.chart.isEmpty());
    EXPECT_EQ(RealEngineRoadTestLocal::dropChart(run), 0);
    ASSERT_EQ(run.script.proposals.size(), 1);
    EXPECT_EQ(run.script.proposals[0], QStringLiteral("PSO_Uncoated_ECI2002.icm"));
    EXPECT_EQ(run.form.profilePath, run.profile());
    ASSERT_EQ(run.script.boxes.size(), 1);
    EXPECT_EQ(run.script.boxes[0],
              QStringLiteral("Profile creation successful|Successfully created profile '%1'|").arg(run.profile()));
    expectPrinterProfile(run.profile());
}

TEST(RealEngineRoadTest, BatchRunOfTheMeasurementsEndsWithZero)
{
    RealEngineRun run(true);
    ASSERT_TRUE(run.setup.bound);
    ASSERT_FALSE(run.chart.isEmpty());
    // The dropped measurements' run makes the same profile at the program's own sizes.
    run.setup.scratch.write(QStringLiteral("BlackGen"), RealEngineRoadTestLocal::kSmallTables);
    QCoreApplication::postEvent(&run.form, new MyOpenEvent(run.chart));
    EXPECT_EQ(run.finish(), 0);
    expectPrinterProfile(run.profile());
}

// The German program's version-4 profile keeps its German copyright text in a record tagged
// German, as LittleCMS reads the record's codes.
TEST(RealEngineRoadTest, GermanProgramFilesTheVersionFourCopyrightUnderGerman)
{
    const RealEngineRoadTestLocal::InstalledTranslation german(QStringLiteral(TONALYST_REAL_ENGINE_DIR "/Resources/tonalyst_de.qm"));
    ASSERT_TRUE(german.loaded);
    RealEngineRun run(false);
    ASSERT_TRUE(run.setup.bound);
    ASSERT_FALSE(run.chart.isEmpty());
    MiscSettings::instance().v4 = true;
    run.setup.scratch.write(QStringLiteral("BlackGen"), RealEngineRoadTestLocal::kSmallTables);
    EXPECT_EQ(RealEngineRoadTestLocal::dropChart(run), 0);
    cmsHPROFILE profile = cmsOpenProfileFromFile(run.profile().toLocal8Bit().constData(), "r");
    ASSERT_NE(profile, nullptr) << run.profile().toStdString();
    EXPECT_GE(cmsGetEncodedICCversion(profile), 0x04000000u);
    const cmsMLU* copyright = static_cast<const cmsMLU*>(cmsReadTag(profile, cmsSigCopyrightTag));
    ASSERT_NE(copyright, nullptr);
    ASSERT_EQ(cmsMLUtranslationsCount(copyright), 1u);
    char language[3] = "", country[3] = "";
    ASSERT_TRUE(cmsMLUtranslationsCodes(copyright, 0, language, country));
    EXPECT_STREQ(language, "de");
    EXPECT_STREQ(country, "DE");
    wchar_t text[512] = L"";
    cmsMLUgetWide(copyright, "de", "DE", text, sizeof text);
    EXPECT_NE(std::wstring(text).find(L"Anwendung: "), std::wstring::npos);
    cmsCloseProfile(profile);
}
