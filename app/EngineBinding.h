// Loading of the colour engine library from the program's own folder.
#pragma once
#include <QString>

// Opens the engine library "<folder>/<name>" (the platform's prefix and suffix are added).
// Returns true when it is open; the library stays loaded until the process ends.
bool bindEngineLibrary(const QString& folder, const QString& separator, const QString& name);

// The file of the engine library that was opened, empty before.
QString boundEngineFile();
