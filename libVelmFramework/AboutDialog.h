// The About box: the product's logo, vendor and product name, version and build, the engine's
// version and the copyright line, over the framework's background picture.
#pragma once
#include <QDialog>

#include "AboutDialogForm.h"

class AboutDialog : public QDialog, private Ui_AboutDialog
{
    Q_OBJECT
public:
    AboutDialog(QWidget* parent, const QString& logoPath);
    ~AboutDialog() override;

    void setTexts(const QString& vendor, const QString& product, const QString& version, const QString& build,
                  const QString& engineVersion, const QString& copyright);
};
