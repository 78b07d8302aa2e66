#include "VFDesktop.h"

#include <QDebug>
#include <QDesktopServices>

namespace VFDesktopLocal {

VFDesktop::Opener& opener()
{
    static VFDesktop::Opener current;
    return current;
}

}  // namespace VFDesktopLocal

bool VFDesktop::isAllowed(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto") ||
           scheme == QLatin1String("file");
}

bool VFDesktop::openUrl(const QUrl& url)
{
    if (!isAllowed(url)) {
        qDebug("refused to open '%s'", qPrintable(url.toDisplayString()));
        return false;
    }
    const Opener& current = VFDesktopLocal::opener();
    return current ? current(url) : QDesktopServices::openUrl(url);
}

VFDesktop::Opener VFDesktop::setOpener(Opener opener)
{
    Opener previous = std::move(VFDesktopLocal::opener());
    VFDesktopLocal::opener() = std::move(opener);
    return previous;
}
