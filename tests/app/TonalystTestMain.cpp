// The program's module tests run under one application object in a scratch home, with the
// offscreen platform and a German system locale.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "TonalystTestSupport.h"
#include "VMStyle.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QTemporaryDir scratch;
    tonalystScratchEnvironment(scratch.path());
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vend"));
    QCoreApplication::setApplicationName(QStringLiteral("Prod"));
    // Style values as a style file would leave them, before the settings take their fallbacks.
    VMStyle::v4 = true;
    VMStyle::defaultRI = 3;
    return RUN_ALL_TESTS();
}
