// The program's module tests run under one application object in a scratch home, with the
// offscreen platform and a German system locale.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "VMStyle.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QTemporaryDir scratch;
    const QByteArray root = scratch.path().toUtf8();
    // Qt's settings read these once, so they are set before anything asks for a folder.
    ::setenv("HOME", (root + "/home").constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root + "/run").constData(), 1);
    ::unsetenv("XDG_DOCUMENTS_DIR");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    QDir().mkpath(scratch.path() + QStringLiteral("/run"));
    QFile::setPermissions(scratch.path() + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vend"));
    QCoreApplication::setApplicationName(QStringLiteral("Prod"));
    // Style values as a style file would leave them, before the settings take their fallbacks.
    VMStyle::v4 = true;
    VMStyle::defaultRI = 3;
    return RUN_ALL_TESTS();
}
