/*
 * Reads the style file into the shared VMStyleValues and a StylePalette, and supplies a built-in
 * palette, style pictures and a printed outline of an XML file. loadStylePalette starts from the
 * application's palette; readStyleFile passes simple elements to takeValue and palette groups to
 * readColorGroup, which uses readColor. The style values change during reading, whereas the
 * palette takes effect only through applyStylePalette, and only if isSet is true. dumpStructure
 * stands apart and drives StructureParser from a stream reader.
 */
#include "VMStyle.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QXmlStreamReader>
#include <cstdio>

namespace VMStyleLocal {

// The index ties this table to kRoleNames and to the rows of kBuiltIn, so a change of order must
// be made in all three.
const QPalette::ColorRole kRoles[] = {
    QPalette::WindowText, QPalette::Button, QPalette::Light, QPalette::Midlight,
    QPalette::Dark, QPalette::Mid, QPalette::Text, QPalette::BrightText,
    QPalette::ButtonText, QPalette::Base, QPalette::Window, QPalette::Shadow,
    QPalette::Highlight, QPalette::HighlightedText, QPalette::Link, QPalette::LinkVisited,
};
// Element names in the style file. Two differ from the toolkit's role names: "Foreground" sets
// WindowText and "Background" sets Window.
const char* const kRoleNames[] = {
    "Foreground", "Button", "Light", "Midlight", "Dark", "Mid", "Text", "BrightText",
    "ButtonText", "Base", "Background", "Shadow", "Highlight", "HighlightedText", "Link", "LinkVisited",
};

// The maker's look as red, green, blue per role (in the order above) for the active, inactive
// and disabled groups.
const unsigned char kBuiltIn[16][3][3] = {
    {{224, 178, 72}, {122, 100, 58}, {128, 128, 128}},
    {{98, 80, 47}, {98, 80, 47}, {98, 80, 47}},
    {{147, 120, 70}, {147, 120, 70}, {147, 120, 70}},
    {{122, 100, 58}, {112, 92, 54}, {112, 92, 54}},
    {{49, 40, 23}, {49, 40, 23}, {49, 40, 23}},
    {{65, 53, 31}, {65, 53, 31}, {65, 53, 31}},
    {{224, 178, 72}, {122, 100, 58}, {128, 128, 128}},
    {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}},
    {{224, 178, 72}, {147, 120, 70}, {128, 128, 128}},
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {{224, 178, 72}, {0, 0, 128}, {0, 0, 128}},
    {{47, 42, 31}, {255, 255, 255}, {255, 255, 255}},
    {{224, 178, 72}, {122, 100, 58}, {0, 0, 255}},
    {{0, 0, 0}, {255, 0, 255}, {255, 0, 255}},
};
// In the order of the second index of kBuiltIn.
const QPalette::ColorGroup kGroups[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};

// Holds the last picture that loaded; it is a null image until then.
QImage& styleImage()
{
    static QImage image;
    return image;
}

// Takes the text of one key element as the data model says; false for an unknown key.
bool takeValue(const QString& key, const QString& text)
{
    VMStyleValues& v = VMStyle::values();
    // Targets and keys are paired by position, and the loop below counts six of them.
    QString* const texts[] = {&v.vendor, &v.product, &v.version, &v.build, &v.progress, &v.copyright};
    const char* const textKeys[] = {"vendor", "product", "version", "build", "progress", "copyright"};
    for (int i = 0; i < 6; ++i) {
        if (key == QLatin1String(textKeys[i])) {
            *texts[i] = text;
            return true;
        }
    }
    if (key == QLatin1String("creator")) {
        const QByteArray bytes = text.toLatin1();
        quint32 code = 0;
        // Packs the first four characters, highest byte first, and fills up with zeros: "ABCD"
        // gives 0x41424344, "AB" gives 0x41420000. Further characters are ignored.
        for (int i = 0; i < 4; ++i)
            code = (code << 8) | (i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u);
        v.creator = code;
    } else if (key == QLatin1String("qtstyle")) {
        // Takes effect at once on the application instead of being stored in the values.
        QApplication::setStyle(text);
    } else if (key == QLatin1String("v4")) {
        // Only "yes", in upper or lower case, switches this on; other text switches it off.
        v.v4 = text.toLower() == QLatin1String("yes");
    } else if (key == QLatin1String("profilename")) {
        v.profilename = text;
    } else if (key == QLatin1String("transparency")) {
        // Text that is no number gives 0 here, while defaultRI below keeps its earlier value in
        // that case.
        v.transparency = text.toDouble();
    } else if (key == QLatin1String("defaultRI")) {
        bool ok = false;
        const int value = text.toInt(&ok);
        if (ok)
            v.defaultRI = value;
    } else if (key == QLatin1String("profileStoragePath")) {
        v.profileStoragePath = text;
    } else if (key.startsWith(QLatin1String("listr")) && key.size() == 6 && key[5] >= QLatin1Char('0') &&
               key[5] <= QLatin1Char('9')) {
        // The last character is the slot: "listr3" goes to slot 3. The condition admits 0 to 9, so
        // listr needs ten slots.
        v.listr[static_cast<size_t>(key[5].unicode() - '0')] = text;
    } else if (key == QLatin1String("reportpath")) {
        v.reportpath = text;
    } else if (key == QLatin1String("datapath")) {
        v.datapath = text;
    } else {
        return false;
    }
    return true;
}

}  // namespace VMStyleLocal

namespace VMStyle {

VMStyleValues& values()
{
    static VMStyleValues current;
    return current;
}

void resetDefaults()
{
    // The object is overwritten in place, so references obtained from values() stay valid.
    values() = VMStyleValues();
}

QString reportsPath()
{
    return values().reportpath;
}

QString dataPath()
{
    return values().datapath;
}

}  // namespace VMStyle

StylePalette loadStylePalette(const QString& path)
{
    StylePalette result;
    result.isSet = false;
    // If the file cannot be read or sets no colours, the caller gets this palette back with isSet
    // false.
    result.palette = QApplication::palette();
    readStyleFile(result, path);
    return result;
}

void readStyleFile(StylePalette& result, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug("failed to open %s", path.toUtf8().constData());
        return;
    }
    QDomDocument document;
    // Namespace processing is off, so tag names are compared as written, prefix included.
    if (!document.setContent(&file, false)) {
        qDebug("failed to parse %s", path.toUtf8().constData());
        file.close();
        return;
    }
    file.close();
    const QDomElement root = document.documentElement();
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        // Comments and loose text between the elements are nodes too, and become null elements
        // here.
        if (element.isNull())
            continue;
        const QString key = element.tagName();
        const QString text = element.text();
        // An empty element keeps the earlier value, so the file cannot blank a text this way.
        // Unknown keys are ignored, as the result is not used.
        if (!text.isEmpty())
            VMStyleLocal::takeValue(key, text);
        if (key == QLatin1String("palette")) {
            for (const char* group : {"active", "inactive", "disabled"})
                readColorGroup(result, QString::fromLatin1(group), element.namedItem(QString::fromLatin1(group)));
        }
    }
}

void readColorGroup(StylePalette& result, const QString& groupName, const QDomNode& group)
{
    if (group.isNull())
        return;
    // A scratch palette: setBrush without a group sets a role for all groups, and the Active
    // column is then copied into the target group.
    QPalette working = QApplication::palette();
    QColor color(Qt::black);
    bool anyRole = false;
    for (int i = 0; i < 16; ++i) {
        if (readColor(group.namedItem(QString::fromLatin1(VMStyleLocal::kRoleNames[i])), color)) {
            working.setBrush(VMStyleLocal::kRoles[i], QBrush(color));
            anyRole = true;
        }
    }
    // A group without a readable colour leaves the result untouched, isSet included.
    if (!anyRole)
        return;
    result.isSet = true;
    QPalette::ColorGroup target;
    if (groupName == QLatin1String("active"))
        target = QPalette::Active;
    else if (groupName == QLatin1String("inactive"))
        target = QPalette::Inactive;
    else if (groupName == QLatin1String("disabled"))
        target = QPalette::Disabled;
    else
        return;
    // The whole group is replaced: roles the file does not give take the active colours.
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        // NoRole lies inside the range counted through but stands for no colour. The loop also
        // reaches roles that have no element name, such as those for tooltips.
        if (role == QPalette::NoRole)
            continue;
        const auto colorRole = static_cast<QPalette::ColorRole>(role);
        result.palette.setBrush(target, colorRole, working.brush(QPalette::Active, colorRole));
    }
}

// On false the colour is left unchanged, so the caller must use it only after true.
bool readColor(const QDomNode& node, QColor& color)
{
    if (node.isNull() || !node.isElement())
        return false;
    const QDomElement element = node.toElement();
    if (!element.hasAttribute(QStringLiteral("red")) || !element.hasAttribute(QStringLiteral("green")) ||
        !element.hasAttribute(QStringLiteral("blue"))) {
        qDebug("readColor: empty rgb");
        return false;
    }
    // An attribute that is no whole number counts as 0, so red="224" green="x" blue="72" gives
    // 224, 0, 72.
    color.setRgb(element.attribute(QStringLiteral("red")).toInt(), element.attribute(QStringLiteral("green")).toInt(),
                 element.attribute(QStringLiteral("blue")).toInt());
    return true;
}

void applyStylePalette(const StylePalette& palette)
{
    // Without colours from a file the application keeps the palette it has.
    if (palette.isSet)
        QApplication::setPalette(palette.palette);
}

void builtInPalette(StylePalette& result)
{
    for (int role = 0; role < 16; ++role) {
        for (int group = 0; group < 3; ++group) {
            const unsigned char* rgb = VMStyleLocal::kBuiltIn[role][group];
            // Only the sixteen listed roles are set; the others keep what the passed palette held.
            // Unlike loadStylePalette, this function also applies the result.
            result.palette.setBrush(VMStyleLocal::kGroups[group], VMStyleLocal::kRoles[role],
                                    QBrush(QColor(rgb[0], rgb[1], rgb[2])));
        }
    }
    result.isSet = true;
    applyStylePalette(result);
}

QImage loadStyleImage(const QString& name)
{
    // The path is relative, so the current directory must be the one that holds "images".
    const QString path = QStringLiteral("images") + QDir::separator() + name;
    QImage picture;
    // Loaded into a local image because a failed load makes the image null. The shared picture
    // thus survives, and the caller gets the previous one.
    if (picture.load(path))
        VMStyleLocal::styleImage() = picture;
    else
        qDebug("failed to load %s", path.toUtf8().constData());
    return VMStyleLocal::styleImage();
}

bool StructureParser::startElement(const QString& qualifiedName, const QXmlStreamAttributes& attributes)
{
    const QByteArray name = qualifiedName.toUtf8();
    // The first attribute's value is printed before the element name, so <key id="a"> appears as
    // "a key". The attributes, this one included, then follow one level deeper.
    if (attributes.isEmpty())
        std::printf("%s%s\n", indent.toUtf8().constData(), name.constData());
    else
        std::printf("%s%s %s\n", indent.toUtf8().constData(), attributes.first().value().toUtf8().constData(),
                    name.constData());
    // One level is four characters, a tab and three spaces; endElement removes the same number, so
    // the two must change together.
    indent += QStringLiteral("\t   ");
    for (const QXmlStreamAttribute& attribute : attributes)
        std::printf("%s%s = %s\n", indent.toUtf8().constData(), attribute.qualifiedName().toUtf8().constData(),
                    attribute.value().toUtf8().constData());
    return true;
}

bool StructureParser::endElement()
{
    indent.remove(0, 4);
    return true;
}

void dumpStructure(int level, const QString& name)
{
    QFile file(QDir::currentPath() + QDir::separator() + name);
    if (!file.open(QIODevice::ReadOnly))
        return;
    StructureParser parser(level);
    QXmlStreamReader reader(&file);
    // Keeps prefixed names as written and lets xmlns declarations appear among the attributes.
    reader.setNamespaceProcessing(false);
    // atEnd() also becomes true after a parse error, so a malformed file is printed up to the
    // error and the loop still ends.
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            parser.startElement(reader.qualifiedName().toString(), reader.attributes());
            break;
        case QXmlStreamReader::EndElement:
            parser.endElement();
            break;
        default:
            break;
        }
    }
    std::fflush(stdout);
}
