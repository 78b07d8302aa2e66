// The support dialog's form: one text label over the background picture. It holds no behaviour
// of its own.
#pragma once
#include <QCoreApplication>
#include <QDialog>
#include <QFont>
#include <QLabel>

class Ui_SupportDialog
{
public:
    QLabel* back = nullptr;
    QLabel* label = nullptr;

    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("SupportDialog"));
        dialog->resize(400, 300);
        dialog->setMinimumSize(QSize(400, 300));
        dialog->setMaximumSize(QSize(400, 300));
        dialog->setStyleSheet(QStringLiteral("#SupportDialog{\nbackground-color: rgb(220, 220, 220);\n}"));
        // Made first, so that it lies below the text.
        back = new QLabel(dialog);
        back->setObjectName(QStringLiteral("back"));
        back->setGeometry(QRect(0, 0, 400, 300));
        label = new QLabel(dialog);
        label->setObjectName(QStringLiteral("label"));
        label->setGeometry(QRect(10, 10, 380, 280));
        QFont font;
        font.setPointSize(10);
        label->setFont(font);
        label->setScaledContents(true);
        label->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
        label->setIndent(5);

        retranslateUi(dialog);
        QMetaObject::connectSlotsByName(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(QCoreApplication::translate("SupportDialog", "Support"));
        back->setText(QString());
        label->setText(QString());
    }
};
