#include "SupportDialog.h"

#include <QUrlQuery>

#include "SystemInfo.h"
#include "VFDesktop.h"
#include "VelmDialogLook.h"
#include "VelmFramework.h"

namespace SupportDialogLocal {

// A mail program reads a line break in a mailto body only as CR LF (RFC 6068); the texts mark
// theirs with "<br>" or a bare line feed.
QString mailLines(QString text)
{
    text.replace(QLatin1String("<br>"), QLatin1String("\n"));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return text;
}

// The system description is rich text of our own: its "<br>" stays a break, the rest is escaped.
QString richSystemText(const QString& description)
{
    return description.toHtmlEscaped().replace(QLatin1String("&lt;br&gt;"), QLatin1String("<br>"));
}

}  // namespace SupportDialogLocal

SupportDialog::SupportDialog(QWidget* parent) : QDialog(parent, Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint)
{
    setupUi(this);
    VelmDialogLook::apply(this, back);
    connect(label, &QLabel::linkActivated, this, &SupportDialog::linkClicked);
}

SupportDialog::~SupportDialog() = default;

QUrl SupportDialog::mailLink(const QString& address, const QString& subject, const QString& body)
{
    QUrl link;
    link.setScheme(QStringLiteral("mailto"));
    link.setPath(address);
    // The values go in already encoded, so that "&", "=", "#" and "+" in a style text stay text.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QString::fromLatin1(QUrl::toPercentEncoding(subject)));
    query.addQueryItem(QStringLiteral("body"), QString::fromLatin1(QUrl::toPercentEncoding(SupportDialogLocal::mailLines(body))));
    link.setQuery(query);
    return link;
}

void SupportDialog::fillText(VelmFramework* framework)
{
    using SupportDialogLocal::richSystemText;
    framework_ = framework;
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    QFont font = label->font();
    font.setPixelSize(12);
    label->setFont(font);

    auto key = [framework](const char* name) { return framework->findStyleElement(QString::fromLatin1(name)); };
    const QString vendor = key("vendor");
    const QString product = key("product");
    const QString version = key("version");
    const QString build = key("build");
    const QString address = key("suppemail");
    const QString phone = key("suppphone");
    const QString engine = framework->engineVersion;
    const QString system = osVersionText();

    // The body in the user's language, as the dialog's own lines; the subject stays as it is, a
    // fixed key of the support's mail.
    const QString productLine = tr("Product: ") + vendor + QLatin1Char(' ') + product;
    const QString versionLine = tr("Version: ") + version + tr(", build ") + build + QLatin1Char(' ');
    const QString engineLine = tr("Profiler version: ") + engine;
    const QString body = QStringList{QString(), QString(), productLine, versionLine, engineLine, tr("OS Version: ") + system}
                             .join(QLatin1String("<br>"));
    const QUrl link = mailLink(address, QStringLiteral("Support-Request ") + vendor + QLatin1Char(' ') + product +
                                            QLatin1Char(' ') + version,
                               body);

    // One substitution pass, so that a "%" in a style text is never taken for a placeholder.
    auto e = [](const QString& text) { return text.toHtmlEscaped(); };
    const QString text =
        tr("For Support-Requests please contact %1<br><br>by E-Mail: <a href=\"%2\">%3</a><br>or by Phone: %4<br><br>"
           "providing the following information:<br>Product: %5 %6<br>Version: %7, build %8 <br>Profiler version: "
           "%9<br>OS Version: %10")
            .arg(e(vendor), e(link.toString(QUrl::FullyEncoded)), e(address), e(phone), e(vendor), e(product), e(version),
                 e(build), e(engine), richSystemText(system));
    label->setText(text);
}

void SupportDialog::linkClicked(const QString& link)
{
    VFDesktop::openUrl(QUrl(link, QUrl::StrictMode));
}
