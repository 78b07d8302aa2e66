#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include "TonalystTestSupport.h"

namespace ManualWriterTestLocal {

struct ToolRun {
    int exitCode = -1;
    QString output;
};

ToolRun runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForFinished(30000))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromUtf8(process.readAll());
    return run;
}

}  // namespace ManualWriterTestLocal

TEST(ManualWriter, ShippedManualIsAPdfThatIndependentReadersAccept)
{
    using ManualWriterTestLocal::runTool;
    const QString manual = velmBuiltFile("Resources/manual Velmora Tonalyst.pdf");
    ASSERT_TRUE(QFileInfo::exists(manual)) << manual.toStdString();

    const auto info = runTool(QStringLiteral("pdfinfo"), {manual});
    ASSERT_EQ(info.exitCode, 0) << info.output.toStdString();
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info.output);
    ASSERT_TRUE(pages.hasMatch()) << info.output.toStdString();
    EXPECT_GE(pages.captured(1).toInt(), 1);
    EXPECT_TRUE(info.output.contains(QStringLiteral("Velmora Tonalyst manual"))) << info.output.toStdString();

    const auto check = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), manual});
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();

    // The text is in the file as text, not only as drawn shapes (a heading without ligatures).
    const auto text = runTool(QStringLiteral("pdftotext"), {manual, QStringLiteral("-")});
    ASSERT_EQ(text.exitCode, 0) << text.output.toStdString();
    EXPECT_TRUE(text.output.contains(QStringLiteral("Help and support"))) << text.output.toStdString();
}
