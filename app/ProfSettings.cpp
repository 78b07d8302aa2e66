#include "ProfSettings.h"

#include <QDomDocument>
#include <QFile>
#include <QSettings>

#include "VMStyle.h"

namespace ProfSettingsLocal {

// Only the three characters XML needs replaced, so the text reads back exactly.
QByteArray escapeXmlText(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    escaped.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    escaped.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return escaped.toUtf8();
}

QString groupName(const QString& id)
{
    return id.isEmpty() ? QStringLiteral("default") : id;
}

}  // namespace ProfSettingsLocal

ProfSettings::ProfSettings() : QObject(nullptr)
{
    reset();
}

ProfSettings::ProfSettings(const ProfSettings& other) : QObject(nullptr)
{
    *this = other;
}

ProfSettings::~ProfSettings() = default;

ProfSettings& ProfSettings::instance()
{
    static ProfSettings record;
    return record;
}

void ProfSettings::reset()
{
    v4 = VMStyle::v4;
    defaultRI = VMStyle::defaultRI;
    measurementCorrection = QStringLiteral("0");
    profileName = VMStyle::profilename;
    inputName.clear();
    dcsData = nullptr;
    pcsData = nullptr;
}

ProfSettings& ProfSettings::operator=(const ProfSettings& other)
{
    if (this == &other)
        return *this;
    v4 = other.v4;
    defaultRI = other.defaultRI;
    measurementCorrection = other.measurementCorrection;
    profileName = other.profileName;
    inputName = other.inputName;
    dcsData = other.dcsData;
    pcsData = other.pcsData;
    return *this;
}

bool ProfSettings::operator==(const ProfSettings& other) const
{
    return v4 == other.v4 && defaultRI == other.defaultRI;
}

bool ProfSettings::writeXml(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug("failed to open %s", qPrintable(path));
        return false;
    }
    QByteArray text = "<profsettings>\n";
    text += "  <v4>" + QByteArray(v4 ? "1" : "0") + "</v4>\n";
    if (!profileName.isEmpty())
        text += "  <profileName>" + ProfSettingsLocal::escapeXmlText(profileName) + "</profileName>\n";
    if (!inputName.isEmpty())
        text += "  <inputName>" + ProfSettingsLocal::escapeXmlText(inputName) + "</inputName>\n";
    text += "</profsettings>\n";
    file.write(text);
    file.flush();
    const bool ok = file.error() == QFileDevice::NoError;
    file.close();
    return ok;
}

bool ProfSettings::readXml(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug("failed to open %s", qPrintable(path));
        return false;
    }
    QDomDocument document;
    if (!document.setContent(&file)) {
        qDebug("failed to parse %s", qPrintable(path));
        file.close();
        return false;
    }
    file.close();
    bool v4Seen = false;
    for (QDomNode node = document.documentElement().firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (!node.isElement())
            continue;
        const QDomElement element = node.toElement();
        const QString key = element.tagName();
        const QString value = element.text();
        if (value.isEmpty()) {
            qDebug("empty value for key '%s'", qPrintable(key));
            continue;
        }
        if (key == QLatin1String("v4")) {
            bool ok = false;
            const int number = value.toInt(&ok, 10);
            if (ok) {
                v4 = number != 0;
                v4Seen = true;
            } else {
                qDebug("bad value '%s' for key '%s', expected int", qPrintable(value), qPrintable(key));
            }
        } else if (key == QLatin1String("profileName")) {
            profileName = value;
        } else if (key == QLatin1String("inputName")) {
            inputName = value;
        } else {
            qDebug("unknown key '%s'", qPrintable(key));
        }
    }
    if (!v4Seen) {
        qDebug("missing v4!");
        return false;
    }
    return true;
}

bool ProfSettings::save(const QString& id) const
{
    QSettings store;
    store.beginGroup(ProfSettingsLocal::groupName(id));
    bool writable = true;
    store.setValue(QStringLiteral("v4"), v4);
    writable = store.isWritable() && writable;
    store.setValue(QStringLiteral("profileName"), profileName);
    writable = store.isWritable() && writable;
    store.setValue(QStringLiteral("inputName"), inputName);
    writable = store.isWritable() && writable;
    store.setValue(QStringLiteral("defaultRI"), defaultRI);
    writable = store.isWritable() && writable;
    store.endGroup();
    if (!writable) {
        qDebug("failed to save settings for id '%s'", qPrintable(id));
        return false;
    }
    return true;
}

bool ProfSettings::restore(const QString& id)
{
    const ProfSettings& fallback = instance();
    QSettings store;
    store.beginGroup(ProfSettingsLocal::groupName(id));
    bool complete = true;
    const auto take = [&store, &complete](const char* key, const QVariant& otherwise) {
        const QString name = QString::fromLatin1(key);
        const bool present = store.contains(name);
        complete = complete && present;
        return present ? store.value(name) : otherwise;
    };
    v4 = take("v4", fallback.v4).toBool();
    defaultRI = take("defaultRI", fallback.defaultRI).toInt();
    profileName = take("profileName", fallback.profileName).toString();
    inputName = take("inputName", fallback.inputName).toString();
    store.endGroup();
    if (!complete) {
        qDebug("failed to restore settings for id '%s'", qPrintable(id));
        return false;
    }
    return true;
}

QString ProfSettings::versionText() const
{
    return v4 ? QStringLiteral("v4") : QStringLiteral("v2");
}

QString ProfSettings::summary() const
{
    return QStringLiteral("\u2022 ") + tr("Type") + QStringLiteral(": ") + versionText() + QLatin1Char('\n');
}
