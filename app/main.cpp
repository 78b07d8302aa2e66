#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include "EngineBinding.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QString folder = QCoreApplication::applicationDirPath();
    const QString separator = QDir::separator();
    if (!bindEngineLibrary(folder, separator, QStringLiteral("vmProfiler")) &&
        !bindEngineLibrary(folder, separator, QStringLiteral("profiler"))) {
        err << "File not found: Required files are missing, please re-install.\n";
        return 1;
    }
    out << "tonalyst: engine opened from " << boundEngineFile() << "\n";
    return 0;
}
