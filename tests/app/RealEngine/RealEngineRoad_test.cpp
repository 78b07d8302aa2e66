// The profile road on the real engine: the bundled measurement file dropped on the main window,
// saved under the proposed name, becomes a CMYK printer profile; the same file in batch mode
// ends with exit code 0. A program of its own: the engine a process binds stays bound.
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include "DropForm.h"
#include "EngineBinding.h"
#include "MacApp.h"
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

}  // namespace RealEngineRoadTestLocal

using RealEngineRoadTestLocal::expectPrinterProfile;
using RealEngineRoadTestLocal::RealEngineSetup;

TEST(RealEngineRoadTest, DroppedMeasurementsBecomeAPrinterProfile)
{
    RealEngineSetup setup;
    ASSERT_TRUE(setup.bound);
    DropForm form(false);
    setup.apply();
    MyThread worker(&form);
    workerThread = &worker;
    const QString chart = setup.chart();
    ASSERT_FALSE(chart.isEmpty());
    TonalystRoad::ModalScript script;
    // Accepts the proposed name as it stands.
    script.then([](QWidget* modal) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (dialog)
            dialog->accept();
        return true;
    });
    script.then(TonalystRoad::pressBox(QMessageBox::Ok));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(chart)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &drop);
    EXPECT_EQ(tonalystRunUntilExit(600000), 0);
    worker.wait(600000);
    ASSERT_EQ(script.proposals.size(), 1);
    EXPECT_EQ(script.proposals[0], QStringLiteral("PSO_Uncoated_ECI2002.icm"));
    const QString profile = setup.folder() + QStringLiteral("/PSO_Uncoated_ECI2002.icm");
    EXPECT_EQ(form.profilePath, profile);
    ASSERT_EQ(script.boxes.size(), 1);
    EXPECT_EQ(script.boxes[0], QStringLiteral("Profile creation successful|Successfully created profile '%1'|").arg(profile));
    expectPrinterProfile(profile);
    workerThread = nullptr;
}

TEST(RealEngineRoadTest, BatchRunOfTheMeasurementsEndsWithZero)
{
    RealEngineSetup setup;
    ASSERT_TRUE(setup.bound);
    DropForm form(true);
    setup.apply();
    MyThread worker(&form);
    workerThread = &worker;
    const QString chart = setup.chart();
    ASSERT_FALSE(chart.isEmpty());
    TonalystRoad::ModalScript script;
    script.then([](QWidget* modal) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->accept();
        return true;
    });
    script.then(TonalystRoad::pressBox(QMessageBox::Ok));
    QCoreApplication::postEvent(&form, new MyOpenEvent(chart));
    EXPECT_EQ(tonalystRunUntilExit(600000), 0);
    worker.wait(600000);
    expectPrinterProfile(setup.folder() + QStringLiteral("/PSO_Uncoated_ECI2002.icm"));
    workerThread = nullptr;
}
