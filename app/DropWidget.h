// A separate drop target that announces every dropped local file, or only a single one.
#pragma once
#include <QWidget>

class DropWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DropWidget(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags flags = {});

    bool singleFile = false;

signals:
    void openDocument(const QString& fileName);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
