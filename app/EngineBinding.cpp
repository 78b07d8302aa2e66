/*
 * Loads the engine library and keeps its functions in one table that engine() hands out.
 * bindEngineLibrary either completes the table or clears it, so once it returns callers find all
 * functions or none. The version functions build on that table and give empty text while nothing
 * is bound. No lock guards the shared state, so binding has to finish before other threads use it.
 */
#include "EngineBinding.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QRegularExpression>
#include <array>

namespace EngineBindingLocal {

// Set only after a complete binding, so a non-null value also means that gFunctions is complete.
QLibrary* gLibrary = nullptr;
EngineFunctions gFunctions;

// Looks up one export into its pointer; true when it was found.
template <typename Pointer>
bool resolve(QLibrary& library, Pointer& pointer, const char* name)
{
    // The first resolve call loads the library; if the file cannot be loaded the result is null,
    // just as for a missing export.
    pointer = reinterpret_cast<Pointer>(library.resolve(name));
    return pointer != nullptr;
}

}  // namespace EngineBindingLocal

const EngineFunctions& engine()
{
    return EngineBindingLocal::gFunctions;
}

bool bindEngineLibrary(const QString& folder, const QString& separator, const QString& name)
{
    using namespace EngineBindingLocal;
    if (gLibrary)
        return true;
    EngineFunctions& f = gFunctions;
    f = EngineFunctions();
    auto* library = new QLibrary(folder + separator + name);
    // Every name is looked up, in the engine's order, even after one is missing.
    const std::array<bool, 21> found = {
        resolve(*library, f.HLNewFileSpecRef, "HLNewFileSpecRef"),
        resolve(*library, f.HLFreeFileSpecRef, "HLFreeFileSpecRef"),
        resolve(*library, f.HLName2FileSpec, "HLName2FileSpec"),
        resolve(*library, f.HLFileSpec2FullName, "HLFileSpec2FullName"),
        resolve(*library, f.HLNewHLProfilerRef, "HLNewHLProfilerRef"),
        resolve(*library, f.HLFreeHLProfilerRef, "HLFreeHLProfilerRef"),
        resolve(*library, f.HLSaveProfile, "HLSaveProfile"),
        resolve(*library, f.HLSetProfilerOption, "HLSetProfilerOption"),
        resolve(*library, f.HLGetProfilerOption, "HLGetProfilerOption"),
        resolve(*library, f.HLInitVectorDataSet, "HLInitVectorDataSet"),
        resolve(*library, f.HLSetProfilerData, "HLSetProfilerData"),
        resolve(*library, f.HLDoTrafo, "HLDoTrafo"),
        resolve(*library, f.HLGetProfilerSeparation, "HLGetProfilerSeparation"),
        resolve(*library, f.HLGetICCProfileTrafo, "HLGetICCProfileTrafo"),
        resolve(*library, f.HLNewHLTrafoRef, "HLNewHLTrafoRef"),
        resolve(*library, f.HLFreeHLTrafoRef, "HLFreeHLTrafoRef"),
        resolve(*library, f.HLGetTrafoSrcType, "HLGetTrafoSrcType"),
        resolve(*library, f.HLGetTrafoDstType, "HLGetTrafoDstType"),
        resolve(*library, f.HLNewICCProfileRef, "HLNewICCProfileRef"),
        resolve(*library, f.HLFreeICCProfileRef, "HLFreeICCProfileRef"),
        resolve(*library, f.HLReadProfile, "HLReadProfile"),
    };
    for (const bool ok : found) {
        if (!ok) {
            f = EngineFunctions();
            // Deleting a QLibrary does not unload it, so unload comes first. The table is already
            // cleared, so it keeps no pointer into the released code.
            library->unload();
            delete library;
            return false;
        }
    }
    gLibrary = library;
    return true;
}

QString boundEngineFile()
{
    return EngineBindingLocal::gLibrary ? EngineBindingLocal::gLibrary->fileName() : QString();
}

QString engineVersionText()
{
    if (!engine().HLGetProfilerOption)
        return QString();
    // The engine takes no buffer length; its version text is one short line.
    std::array<char, 1024> buffer{};
    engine().HLGetProfilerOption(nullptr, "Version", buffer.data());
    buffer.back() = '\0';
    return QString::fromLocal8Bit(buffer.data());
}

QString displayedEngineVersion()
{
    const QString text = engineVersionText().simplified();
    // For "2.1, build 305" the captures are "2.1" and "305"; text in another form does not match
    // and is returned with only its white space simplified.
    static const QRegularExpression form(QStringLiteral("^(.+), build (\\S+)$"));
    const QRegularExpressionMatch parts = form.match(text);
    if (!parts.hasMatch())
        return text;
    // Both values go into one arg call, so a percent sign and digit in the version text are not
    // taken for a placeholder.
    return QCoreApplication::translate("EngineBinding", "%1, build %2").arg(parts.captured(1), parts.captured(2));
}
