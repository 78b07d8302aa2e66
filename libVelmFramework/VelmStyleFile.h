// Reading of the maker's style files (one child element of the root per key) and the folders
// every reader of them starts from. Shared by the framework object and the update controller.
#pragma once
#include <QDomDocument>
#include <QSettings>
#include <QString>

namespace VelmStyleFile {

// The first two characters of the system locale's name ("de" for de_DE).
QString systemLanguage();

// The folder of the per-user INI settings file of the organisation "Velmora", "/" separators.
QString settingsFolder();

// The absolute folder of the running executable, "/" separators.
QString executableFolder();

// Reads "Resources/style.xml" below the content folder, else "style.xml" in it, into a new
// document; problems go to the debug output and leave the document without keys.
QDomDocument readStyleDocument(const QString& contentPath);

// The text of the first direct child element of the root named key whose text is not empty.
QString firstKeyText(const QDomDocument& document, const QString& key);

// The value of key in a style file; a file name without "/" lies in the content folder's
// Resources. A missing file gives the empty text without a message.
QString findElementInFile(const QString& contentPath, const QString& key, const QString& file);

// The value of key in the loaded style document, else in the per-language style file, else in
// the English one.
QString findStyleElement(const QDomDocument& document, const QString& contentPath,
                         const QString& productName, const QString& language, const QString& key);

// The language kept in a settings store: "language" when present, else "languageCode"; found
// tells whether either was present (a stored empty text counts as found).
QString storedLanguage(const QSettings& store, bool* found);

}  // namespace VelmStyleFile
