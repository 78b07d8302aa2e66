// The framework's tests run under one application object in a scratch home, with the offscreen
// platform; the start-up tests run their host program in installations of their own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QTemporaryDir scratch;
    const QByteArray root = scratch.path().toUtf8();
    ::setenv("HOME", (root + "/home").constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root + "/run").constData(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // No proxy of the machine may come between the tests and their local servers.
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy"})
        ::unsetenv(name);
    QDir().mkpath(scratch.path() + QStringLiteral("/run"));
    QFile::setPermissions(scratch.path() + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
