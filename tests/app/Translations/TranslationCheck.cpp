// Checks that every text Qt's lupdate finds in a source folder has a finished translation in each
// of the compiled translation files given for it, read back through lconvert.
// Usage: translation_check LUPDATE LCONVERT FOLDER FILE.qm... [-- FOLDER FILE.qm...]...
// Prints each text without a translation and exits with 1 when there is one (or when a folder
// holds no texts at all or a tool fails), else with 0.
#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace TranslationCheckLocal {

struct Text {
    QString context;
    QString source;
    QString comment;
    bool operator<(const Text& other) const
    {
        return std::tie(context, source, comment) < std::tie(other.context, other.source, other.comment);
    }
};

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "translation check: %s %s failed\n", qPrintable(program), qPrintable(arguments.join(u' ')));
        return false;
    }
    return true;
}

// The messages of a translation source file with their translations; an unfinished or empty
// translation counts as none.
bool readMessages(const QString& file, QMap<Text, QString>* messages)
{
    QFile input(file);
    QDomDocument document;
    if (!input.open(QIODevice::ReadOnly) || !document.setContent(&input)) {
        std::fprintf(stderr, "translation check: %s does not read\n", qPrintable(file));
        return false;
    }
    for (QDomElement context = document.documentElement().firstChildElement(QStringLiteral("context")); !context.isNull();
         context = context.nextSiblingElement(QStringLiteral("context"))) {
        const QString name = context.firstChildElement(QStringLiteral("name")).text();
        for (QDomElement message = context.firstChildElement(QStringLiteral("message")); !message.isNull();
             message = message.nextSiblingElement(QStringLiteral("message"))) {
            const QDomElement translation = message.firstChildElement(QStringLiteral("translation"));
            const bool finished = translation.attribute(QStringLiteral("type")).isEmpty();
            messages->insert({name, message.firstChildElement(QStringLiteral("source")).text(),
                              message.firstChildElement(QStringLiteral("comment")).text()},
                             finished ? translation.text() : QString());
        }
    }
    return true;
}

// Checks one folder against its files; returns the number of texts without translation, or -1
// when the check could not run.
int checkFolder(const QString& lupdate, const QString& lconvert, const QString& folder, const QStringList& files)
{
    QTemporaryDir scratch;
    const QString found = scratch.filePath(QStringLiteral("found.ts"));
    QMap<Text, QString> texts;
    if (!run(lupdate, {QStringLiteral("-silent"), QStringLiteral("-recursive"), QStringLiteral("-locations"),
                       QStringLiteral("none"), folder, QStringLiteral("-ts"), found}) ||
        !readMessages(found, &texts))
        return -1;
    if (texts.isEmpty()) {
        std::fprintf(stderr, "translation check: lupdate finds no texts in %s\n", qPrintable(folder));
        return -1;
    }
    int missing = 0;
    for (const QString& file : files) {
        const QString shipped = scratch.filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".ts"));
        QMap<Text, QString> translations;
        if (!QFileInfo::exists(file) || !run(lconvert, {QStringLiteral("-i"), file, QStringLiteral("-o"), shipped}) ||
            !readMessages(shipped, &translations))
            return -1;
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            if (!translations.value(it.key()).isEmpty())
                continue;
            std::printf("%s: %s \"%s\" has no translation\n", qPrintable(QFileInfo(file).fileName()),
                        qPrintable(it.key().context), qPrintable(it.key().source));
            ++missing;
        }
    }
    std::printf("%lld texts of %s checked in %lld files\n", static_cast<long long>(texts.size()), qPrintable(folder),
                static_cast<long long>(files.size()));
    return missing;
}

}  // namespace TranslationCheckLocal

int main(int argc, char** argv)
{
    using namespace TranslationCheckLocal;
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: translation_check LUPDATE LCONVERT FOLDER FILE.qm... [-- FOLDER FILE.qm...]...\n");
        return 2;
    }
    const QString lupdate = arguments.takeFirst();
    const QString lconvert = arguments.takeFirst();
    int missing = 0;
    while (!arguments.isEmpty()) {
        qsizetype end = arguments.indexOf(QStringLiteral("--"));
        if (end < 0)
            end = arguments.size();
        const QStringList group = arguments.mid(0, end);
        arguments = arguments.mid(end + 1);
        if (group.size() < 2) {
            std::fprintf(stderr, "translation check: a folder needs at least one translation file\n");
            return 2;
        }
        const int result = checkFolder(lupdate, lconvert, group.first(), group.mid(1));
        if (result < 0)
            return 1;
        missing += result;
    }
    if (missing > 0) {
        std::printf("%d texts without translation\n", missing);
        return 1;
    }
    return 0;
}
