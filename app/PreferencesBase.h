// The Preferences dialog's form: language, profile storage location, ICC version and preferred
// rendering intent, with OK and Cancel. It holds no behaviour of its own.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>

class Ui_PreferencesBase
{
    // The texts are translated in the context that the program and its translation files name.
    Q_DECLARE_TR_FUNCTIONS(PreferencesBase)

public:
    QGridLayout* gridLayout_3 = nullptr;
    QGroupBox* GroupBoxLanguage = nullptr;
    QHBoxLayout* hboxLayout = nullptr;
    QComboBox* comboBoxLanguage = nullptr;
    QGroupBox* groupBox_2 = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QRadioButton* radioButtonUserFolder = nullptr;
    QRadioButton* radioButtonComputerFolder = nullptr;
    QRadioButton* radioButtonCustomFolder = nullptr;
    QLineEdit* lineEditCustomFolder = nullptr;
    QPushButton* pushButtonCustomFolder = nullptr;
    QGroupBox* groupBox = nullptr;
    QGridLayout* gridLayout = nullptr;
    QCheckBox* checkBoxV4Profile = nullptr;
    QLabel* label = nullptr;
    QComboBox* comboBoxDefaultRI = nullptr;
    QHBoxLayout* hboxLayout1 = nullptr;
    QPushButton* pushButtonCancel = nullptr;
    QPushButton* pushButtonOK = nullptr;

    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("PreferencesBase"));
        dialog->resize(362, 369);
        gridLayout_3 = grid(dialog, "gridLayout_3");

        GroupBoxLanguage = group(dialog, "GroupBoxLanguage");
        hboxLayout = new QHBoxLayout(GroupBoxLanguage);
        hboxLayout->setObjectName(QStringLiteral("hboxLayout"));
        hboxLayout->setSpacing(6);
        hboxLayout->setContentsMargins(11, 11, 11, 11);
        comboBoxLanguage = combo(GroupBoxLanguage, "comboBoxLanguage");
        hboxLayout->addWidget(comboBoxLanguage);
        hboxLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        gridLayout_3->addWidget(GroupBoxLanguage, 0, 0);

        groupBox_2 = group(dialog, "groupBox_2");
        gridLayout_2 = grid(groupBox_2, "gridLayout_2");
        radioButtonUserFolder = radio(groupBox_2, "radioButtonUserFolder");
        radioButtonUserFolder->setChecked(true);
        gridLayout_2->addWidget(radioButtonUserFolder, 0, 0, 1, 2);
        radioButtonComputerFolder = radio(groupBox_2, "radioButtonComputerFolder");
        gridLayout_2->addWidget(radioButtonComputerFolder, 1, 0, 1, 2);
        radioButtonCustomFolder = radio(groupBox_2, "radioButtonCustomFolder");
        gridLayout_2->addWidget(radioButtonCustomFolder, 2, 0, 1, 2);
        gridLayout_2->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Fixed), 3, 0);
        lineEditCustomFolder = new QLineEdit(groupBox_2);
        lineEditCustomFolder->setObjectName(QStringLiteral("lineEditCustomFolder"));
        lineEditCustomFolder->setMinimumSize(QSize(153, 20));
        lineEditCustomFolder->setEnabled(false);
        gridLayout_2->addWidget(lineEditCustomFolder, 3, 1);
        pushButtonCustomFolder = new QPushButton(groupBox_2);
        pushButtonCustomFolder->setObjectName(QStringLiteral("pushButtonCustomFolder"));
        pushButtonCustomFolder->setMaximumWidth(25);
        pushButtonCustomFolder->setEnabled(false);
        gridLayout_2->addWidget(pushButtonCustomFolder, 3, 3);
        gridLayout_3->addWidget(groupBox_2, 1, 0);

        groupBox = group(dialog, "groupBox");
        gridLayout = grid(groupBox, "gridLayout");
        checkBoxV4Profile = new QCheckBox(groupBox);
        checkBoxV4Profile->setObjectName(QStringLiteral("checkBoxV4Profile"));
        checkBoxV4Profile->setChecked(true);
        gridLayout->addWidget(checkBoxV4Profile, 0, 0);
        gridLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed), 1, 0);
        label = new QLabel(groupBox);
        label->setObjectName(QStringLiteral("label"));
        gridLayout->addWidget(label, 2, 0);
        comboBoxDefaultRI = combo(groupBox, "comboBoxDefaultRI");
        gridLayout->addWidget(comboBoxDefaultRI, 3, 0);
        gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 3, 1);
        gridLayout_3->addWidget(groupBox, 2, 0);

        gridLayout_3->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);

        hboxLayout1 = new QHBoxLayout();
        hboxLayout1->setObjectName(QStringLiteral("hboxLayout1"));
        hboxLayout1->setSpacing(6);
        hboxLayout1->addItem(new QSpacerItem(121, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        pushButtonCancel = new QPushButton(dialog);
        pushButtonCancel->setObjectName(QStringLiteral("pushButtonCancel"));
        hboxLayout1->addWidget(pushButtonCancel);
        pushButtonOK = new QPushButton(dialog);
        pushButtonOK->setObjectName(QStringLiteral("pushButtonOK"));
        pushButtonOK->setDefault(true);
        hboxLayout1->addWidget(pushButtonOK);
        gridLayout_3->addLayout(hboxLayout1, 4, 0);

        retranslateUi(dialog);
        QObject::connect(pushButtonOK, &QPushButton::clicked, dialog, &QDialog::accept);
        QObject::connect(pushButtonCancel, &QPushButton::clicked, dialog, &QDialog::reject);
        QMetaObject::connectSlotsByName(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(tr("Preferences"));
        GroupBoxLanguage->setTitle(tr("Language"));
        comboBoxLanguage->setToolTip(tr("choose another language"));
        groupBox_2->setTitle(tr("Profile storage location"));
        radioButtonUserFolder->setText(tr("User profiles folder"));
        radioButtonUserFolder->setToolTip(tr("Profiles available for the current user."));
        radioButtonComputerFolder->setText(tr("System profiles folder"));
        radioButtonComputerFolder->setToolTip(
            tr("Profiles available to anyone who uses the computer. You need to have write access."));
        radioButtonCustomFolder->setText(tr("Custom profiles folder"));
        radioButtonCustomFolder->setToolTip(tr("Save profiles to a custom location"));
        pushButtonCustomFolder->setText(tr("..."));
        groupBox->setTitle(tr("ICC specifications"));
        checkBoxV4Profile->setText(tr("Create version 4 profiles"));
        checkBoxV4Profile->setToolTip(tr("Create ICCv4 profiles."));
        label->setText(tr("Preferred RI:"));
        comboBoxDefaultRI->clear();
        // The entry's index is the stored value and the ICC rendering intent.
        comboBoxDefaultRI->addItem(tr("Perceptual"));
        comboBoxDefaultRI->addItem(tr("Relative colorimetric"));
        comboBoxDefaultRI->addItem(tr("Saturation"));
        comboBoxDefaultRI->addItem(tr("Absolute colorimetric"));
        comboBoxDefaultRI->setToolTip(tr("Choose preferred rendering intent"));
        pushButtonCancel->setText(tr("Cancel"));
        pushButtonOK->setText(tr("OK"));
    }

    static QGridLayout* grid(QWidget* parent, const char* name)
    {
        auto* made = new QGridLayout(parent);
        made->setObjectName(QString::fromLatin1(name));
        made->setSpacing(6);
        made->setContentsMargins(11, 11, 11, 11);
        return made;
    }
    static QGroupBox* group(QWidget* parent, const char* name)
    {
        auto* made = new QGroupBox(parent);
        made->setObjectName(QString::fromLatin1(name));
        return made;
    }
    static QComboBox* combo(QWidget* parent, const char* name)
    {
        auto* made = new QComboBox(parent);
        made->setObjectName(QString::fromLatin1(name));
        made->setMinimumWidth(200);
        return made;
    }
    static QRadioButton* radio(QWidget* parent, const char* name)
    {
        auto* made = new QRadioButton(parent);
        made->setObjectName(QString::fromLatin1(name));
        return made;
    }
};
