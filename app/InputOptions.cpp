/*
 * Builds a small dialog that asks for a profile name and whether to optimize, and ends with OK or
 * Cancel. The constructor creates the form object, and setupUi fills the dialog, sets the texts
 * and connects the buttons. This code does not check the name, so whoever reads the field must
 * expect an empty one.
 */
#include "InputOptions.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>
#include <QVBoxLayout>

void Ui_InputOptions::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("InputOptions"));
    dialog->resize(350, 200);
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    policy.setHeightForWidth(dialog->sizePolicy().hasHeightForWidth());
    dialog->setSizePolicy(policy);
    dialog->setMinimumSize(QSize(350, 200));
    dialog->setMaximumSize(QSize(350, 200));

    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    // Once active, the layout fixes the dialog at its own size hint, so a longer translated text
    // can widen it and the user cannot resize it.
    verticalLayout->setSizeConstraint(QLayout::SetFixedSize);
    currentLocation_LBL = new QLabel(dialog);
    currentLocation_LBL->setObjectName(QStringLiteral("currentLocation_LBL"));
    verticalLayout->addWidget(currentLocation_LBL);
    verticalLayout->addItem(new QSpacerItem(0, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    label = new QLabel(dialog);
    label->setObjectName(QStringLiteral("label"));
    verticalLayout->addWidget(label);
    profileName_LED = new QLineEdit(dialog);
    profileName_LED->setObjectName(QStringLiteral("profileName_LED"));
    verticalLayout->addWidget(profileName_LED);
    verticalLayout->addItem(new QSpacerItem(0, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    optimize_CBX = new QCheckBox(dialog);
    optimize_CBX->setObjectName(QStringLiteral("optimize_CBX"));
    verticalLayout->addWidget(optimize_CBX);
    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    verticalLayout->addWidget(buttonBox);

    retranslateUi(dialog);
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QMetaObject::connectSlotsByName(dialog);
}

// currentLocation_LBL gets no text here, so a repeated call leaves whatever was put in it.
void Ui_InputOptions::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("InputOptions", "Save profile as..."));
    label->setText(QCoreApplication::translate("InputOptions", "Please enter a name for this profile:"));
    optimize_CBX->setText(QCoreApplication::translate("InputOptions", "auto optimize profile"));
}

InputOptions::InputOptions(QWidget* parent) : QDialog(parent), ui(new Ui_InputOptions)
{
    ui->setupUi(this);
}

InputOptions::~InputOptions()
{
    // Frees only the object that holds the pointers; the widgets are children of the dialog and
    // are deleted afterwards by the base class destructor.
    delete ui;
}
