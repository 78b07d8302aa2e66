/*
 * Turns a drop of local files into openDocument signals. The enter handler decides from the
 * dragged data whether a drop may follow, and the drop handler then emits one signal per local
 * file in order, or only the first when singleFile is set.
 */
#include "DropWidget.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace DropWidgetLocal {

// The local files a drag carries, in order; none when it carries no URI list.
QStringList droppedLocalFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    return files;
}

}  // namespace DropWidgetLocal

DropWidget::DropWidget(QWidget* parent, const char* /*name*/, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setAcceptDrops(true);
}

void DropWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    // Counts local files only: one file plus one web address passes, two files are refused.
    if (singleFile && DropWidgetLocal::droppedLocalFiles(event->mimeData()).size() != 1) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void DropWidget::dropEvent(QDropEvent* event)
{
    const QStringList files = DropWidgetLocal::droppedLocalFiles(event->mimeData());
    for (const QString& file : files) {
        emit openDocument(file);
        if (singleFile)
            break;
    }
}
