// The application's style values, read once from its own "style.xml" at start-up, and the
// palette that file may carry. Read-only once start-up is over.
#pragma once
#include <QColor>
#include <QDomNode>
#include <QImage>
#include <QPalette>
#include <QString>
#include <QtGlobal>
#include <array>

// Every style value with its built-in default.
struct VMStyleValues {
    QString vendor = QStringLiteral("Velmora");
    QString product = QStringLiteral("Tonalyst");
    QString version = QStringLiteral("2.0");
    QString build;
    QString copyright = QStringLiteral("Copyright (c) Velmora");
    QString progress = QStringLiteral("spiral");
    double transparency = 0.6;
    bool v4 = false;
    int defaultRI = 0;
    QString profilename = QStringLiteral("default.icc");
    quint32 creator = 0x56656C6Du;  // "Velm"
    QString reportpath;
    QString datapath;
    QString profileStoragePath;
    std::array<QString, 10> listr;
};

namespace VMStyle {

// The process-wide values; the names below refer to them.
VMStyleValues& values();
// Puts every value back to its built-in default.
void resetDefaults();

inline QString& vendor = values().vendor;
inline QString& product = values().product;
inline QString& version = values().version;
inline QString& build = values().build;
inline QString& copyright = values().copyright;
inline QString& progress = values().progress;
inline double& transparency = values().transparency;
inline bool& v4 = values().v4;
inline int& defaultRI = values().defaultRI;
inline QString& profilename = values().profilename;
inline quint32& creator = values().creator;
inline QString& profileStoragePath = values().profileStoragePath;
inline std::array<QString, 10>& listr = values().listr;

QString reportsPath();
QString dataPath();

}  // namespace VMStyle

// The palette a style file gives, kept until start-up applies it.
struct StylePalette {
    bool isSet = false;
    QPalette palette;
};

StylePalette loadStylePalette(const QString& path);
void readStyleFile(StylePalette& result, const QString& path);
void readColorGroup(StylePalette& result, const QString& groupName, const QDomNode& group);
bool readColor(const QDomNode& node, QColor& color);
void applyStylePalette(const StylePalette& palette);

// Sets and applies the fixed palette of the maker's look.
void builtInPalette(StylePalette& result);
// Loads "images/<name>" from the current folder into the process-wide picture.
QImage loadStyleImage(const QString& name);
// Prints the element structure of "<current folder>/<name>" to standard output.
void dumpStructure(int level, const QString& name);

class QXmlStreamAttributes;

// Prints one line per element, with the value of its first attribute, and one per attribute.
class StructureParser
{
public:
    explicit StructureParser(int level = 0) : level_(level) {}
    bool startElement(const QString& qualifiedName, const QXmlStreamAttributes& attributes);
    bool endElement();

private:
    QString indent;
    int level_;
};
