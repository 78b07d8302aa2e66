// Writes the manual: the Markdown text laid out by the toolkit's text document and printed into
// a PDF file. Arguments: the Markdown file, the PDF file to write. Run at build time.
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: ManualWriter manual.md manual.pdf\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QFile input(QString::fromLocal8Bit(argv[1]));
    if (!input.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "ManualWriter: cannot read %s\n", argv[1]);
        return 1;
    }
    QTextDocument document;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(10);
    document.setDefaultFont(font);
    document.setMarkdown(QString::fromUtf8(input.readAll()));

    const QString output = QString::fromLocal8Bit(argv[2]);
    {
        QPdfWriter writer(output);
        writer.setTitle(QStringLiteral("Velmora Tonalyst manual"));
        writer.setCreator(QStringLiteral("Velmora Tonalyst"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                         QPageLayout::Millimeter));
        document.print(&writer);
    }
    if (QFile(output).size() == 0) {
        std::fprintf(stderr, "ManualWriter: nothing written to %s\n", argv[2]);
        return 1;
    }
    return 0;
}
