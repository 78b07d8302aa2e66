#include "AboutDialog.h"

#include <QIcon>

#include "VelmStyleFile.h"

AboutDialog::AboutDialog(QWidget* parent, const QString& logoPath)
    : QDialog(parent, Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint)
{
    setupUi(this);
    back->setPixmap(QPixmap(VelmStyleFile::executableFolder() + QStringLiteral("/Resources/libVelmFramework/background.png")));
    const QPixmap logo(logoPath);
    label->setPixmap(logo);
    // Made from the loaded picture, so that a missing file leaves the icon empty.
    setWindowIcon(QIcon(logo));
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::setTexts(const QString& vendor, const QString& product, const QString& version, const QString& build,
                           const QString& engineVersion, const QString& copyright)
{
    // The name line takes the logo label's font at 16 pixels, not the form's bold point size.
    QFont nameFont = label->font();
    nameFont.setPixelSize(16);
    label_2->setFont(nameFont);
    label_2->setText(vendor + QLatin1Char(' ') + product);

    QFont lineFont = label->font();
    lineFont.setPixelSize(12);
    label_3->setFont(lineFont);
    label_4->setFont(lineFont);

    QString lines = tr("Version") + QStringLiteral(": ") + version + tr(", build ") + build + QLatin1Char('\n');
    if (!engineVersion.isEmpty())
        lines += tr("Profiler version: ") + engineVersion;
    label_3->setText(lines);

    label_4->setTextFormat(Qt::RichText);
    label_4->setText(copyright);
}
