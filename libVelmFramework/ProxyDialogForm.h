// The proxy dialog's form: host and port, type, and the login with user name and password, over
// the background picture. It holds no behaviour of its own.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>

class Ui_ProxyDialog
{
    // The texts are translated in the context that the program and its translation files name.
    Q_DECLARE_TR_FUNCTIONS(ProxyDialog)

public:
    QLabel* back = nullptr;
    QCheckBox* checkBoxNeedLogin = nullptr;
    QLineEdit* lineEditHost = nullptr;
    QLineEdit* lineEditPort = nullptr;
    QLabel* labelDot = nullptr;
    QLineEdit* lineEditUser = nullptr;
    QLineEdit* lineEditPassword = nullptr;
    QLabel* labelUser = nullptr;
    QLabel* labelPassword = nullptr;
    QLabel* labelType = nullptr;
    QComboBox* comboBoxType = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
    QLabel* labelPassword_2 = nullptr;
    QLabel* labelPassword_3 = nullptr;

    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("ProxyDialog"));
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->resize(400, 240);
        dialog->setMinimumSize(QSize(400, 240));
        dialog->setMaximumSize(QSize(400, 240));
        dialog->setStyleSheet(QStringLiteral("#ProxyDialog{\nbackground-color: rgb(220, 220, 220);\n}"));
        back = label(dialog, "back", QRect(0, 0, 400, 240), {});
        checkBoxNeedLogin = new QCheckBox(dialog);
        checkBoxNeedLogin->setObjectName(QStringLiteral("checkBoxNeedLogin"));
        checkBoxNeedLogin->setGeometry(QRect(15, 105, 371, 21));
        QFont font;
        font.setPointSize(12);
        checkBoxNeedLogin->setFont(font);
        lineEditHost = edit(dialog, "lineEditHost", QRect(15, 35, 305, 22));
        lineEditPort = edit(dialog, "lineEditPort", QRect(340, 35, 46, 22));
        lineEditPort->setInputMethodHints(Qt::ImhDigitsOnly);
        labelDot = label(dialog, "labelDot", QRect(322, 38, 16, 17), Qt::AlignCenter);
        lineEditUser = edit(dialog, "lineEditUser", QRect(129, 135, 256, 22));
        lineEditPassword = edit(dialog, "lineEditPassword", QRect(129, 170, 256, 22));
        lineEditPassword->setEchoMode(QLineEdit::Password);
        labelUser = label(dialog, "labelUser", QRect(15, 138, 108, 17), Qt::AlignRight | Qt::AlignVCenter);
        labelPassword = label(dialog, "labelPassword", QRect(15, 173, 108, 17), Qt::AlignRight | Qt::AlignVCenter);
        labelType = label(dialog, "labelType", QRect(15, 70, 108, 17), Qt::AlignRight | Qt::AlignVCenter);
        comboBoxType = new QComboBox(dialog);
        comboBoxType->setObjectName(QStringLiteral("comboBoxType"));
        comboBoxType->setGeometry(QRect(129, 67, 191, 26));
        comboBoxType->addItem(QString());
        comboBoxType->addItem(QString());
        buttonBox = new QDialogButtonBox(dialog);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        buttonBox->setGeometry(QRect(15, 205, 376, 32));
        buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        labelPassword_2 = label(dialog, "labelPassword_2", QRect(15, 10, 108, 17), Qt::AlignLeft | Qt::AlignVCenter);
        labelPassword_3 = label(dialog, "labelPassword_3", QRect(340, 10, 46, 17), Qt::AlignLeft | Qt::AlignVCenter);

        retranslateUi(dialog);
        QMetaObject::connectSlotsByName(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(tr("Proxy-Server Konfiguration"));
        checkBoxNeedLogin->setText(tr("Kennwort für Proxy-Server erforderlich"));
        labelDot->setText(tr(":"));
        labelUser->setText(tr("Benutzername:"));
        labelPassword->setText(tr("Kennwort:"));
        labelType->setText(tr("Typ:"));
        comboBoxType->setItemText(0, tr("HTTP"));
        comboBoxType->setItemText(1, tr("SOCKS5"));
        comboBoxType->setToolTip(QString());
        comboBoxType->setStatusTip(QString());
        labelPassword_2->setText(tr("Adresse:"));
        labelPassword_3->setText(tr("Port:"));
    }

    static QLabel* label(QWidget* parent, const char* name, const QRect& place, Qt::Alignment alignment)
    {
        auto* made = new QLabel(parent);
        made->setObjectName(QString::fromLatin1(name));
        made->setGeometry(place);
        if (alignment)
            made->setAlignment(alignment);
        return made;
    }
    static QLineEdit* edit(QWidget* parent, const char* name, const QRect& place)
    {
        auto* made = new QLineEdit(parent);
        made->setObjectName(QString::fromLatin1(name));
        made->setGeometry(place);
        return made;
    }
};
