#include "VelmDialogLook.h"

#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPixmap>

#include "VelmStyleFile.h"

void VelmDialogLook::apply(QWidget* dialog, QLabel* back)
{
    const QString resources = VelmStyleFile::executableFolder() + QStringLiteral("/Resources/");
    QString icon = resources + QStringLiteral("about.png");
    if (!QFileInfo::exists(icon))
        icon = resources + QStringLiteral("pics_oem/about.png");
    // Made from the loaded picture, so that a missing file leaves the icon empty.
    dialog->setWindowIcon(QIcon(QPixmap(icon)));
    back->setPixmap(QPixmap(resources + QStringLiteral("libVelmFramework/background.png")));
}
