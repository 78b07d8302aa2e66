#include "VelmExports.h"

#include <QByteArray>
#include <QDir>

#include "VelmFramework.h"

namespace VelmExportsLocal {

// One result buffer per text-returning function, each valid until that function's next call.
QByteArray gStyleResult;
QByteArray gCustomResult;
QByteArray gPrefsResult;
QByteArray gPrefsPathResult;
QByteArray gContentPathResult;

VelmFramework* framework()
{
    if (!VelmFramework::object())
        VelmFramework::instance();
    return VelmFramework::object();
}

QString text(const char* value)
{
    return value ? QString::fromLatin1(value) : QString();
}

const char* keep(QByteArray& buffer, const QString& result)
{
    buffer = result.toUtf8();
    return buffer.constData();
}

}  // namespace VelmExportsLocal

extern "C" {

const char* Velm_findStyleElement(const char* key)
{
    using namespace VelmExportsLocal;
    VelmFramework* object = framework();
    return keep(gStyleResult, object ? object->findStyleElement(text(key)) : QString());
}

const char* Velm_findCustomElement(const char* file, const char* key)
{
    using namespace VelmExportsLocal;
    VelmFramework* object = framework();
    return keep(gCustomResult, object ? object->findElementInFile(text(key), text(file)) : QString());
}

void Velm_setPrefsValue(const char* key, const char* value, bool frameworkScope)
{
    using namespace VelmExportsLocal;
    if (VelmFramework* object = framework())
        object->setPrefsValue(text(key), text(value), frameworkScope);
}

const char* Velm_getPrefsValue(const char* key, bool frameworkScope)
{
    using namespace VelmExportsLocal;
    VelmFramework* object = framework();
    return keep(gPrefsResult, object ? object->getPrefsValue(text(key), frameworkScope) : QString());
}

const char* Velm_getPrefsPath()
{
    using namespace VelmExportsLocal;
    VelmFramework* object = framework();
    return keep(gPrefsPathResult, object ? QDir::toNativeSeparators(object->prefsPath) : QString());
}

const char* Velm_getAppContentPath()
{
    using namespace VelmExportsLocal;
    VelmFramework* object = framework();
    return keep(gContentPathResult, object ? QDir::toNativeSeparators(object->contentPath) : QString());
}

void Velm_splashPanel()
{
    if (VelmFramework* object = VelmExportsLocal::framework())
        object->splashPanel();
}

void Velm_searchUpdate()
{
    if (VelmFramework* object = VelmExportsLocal::framework())
        object->searchUpdate(nullptr, true);
}

void Velm_aboutPanel(const char* engineVersion)
{
    if (VelmFramework* object = VelmExportsLocal::framework())
        object->aboutPanel(nullptr, VelmExportsLocal::text(engineVersion));
}

void Velm_showSupport(const char* engineVersion)
{
    if (VelmFramework* object = VelmExportsLocal::framework())
        object->showSupport(nullptr, VelmExportsLocal::text(engineVersion));
}

void Velm_showHelp()
{
    if (VelmFramework* object = VelmExportsLocal::framework())
        object->showHelp();
}

}  // extern "C"
