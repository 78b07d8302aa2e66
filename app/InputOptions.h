// The small modal dialog in which the user names the profile about to be computed.
#pragma once
#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

class Ui_InputOptions
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* currentLocation_LBL = nullptr;
    QLabel* label = nullptr;
    QLineEdit* profileName_LED = nullptr;
    QCheckBox* optimize_CBX = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class InputOptions : public QDialog
{
    Q_OBJECT
public:
    explicit InputOptions(QWidget* parent = nullptr);
    ~InputOptions() override;

    Ui_InputOptions* ui;
};
