#include "EngineBinding.h"

#include <QLibrary>

namespace {
QLibrary* gEngine = nullptr;
}

bool bindEngineLibrary(const QString& folder, const QString& separator, const QString& name)
{
    if (gEngine && gEngine->isLoaded())
        return true;
    auto* library = new QLibrary(folder + separator + name);
    if (!library->load()) {
        delete library;
        return false;
    }
    gEngine = library;
    return true;
}

QString boundEngineFile()
{
    return gEngine ? gEngine->fileName() : QString();
}
