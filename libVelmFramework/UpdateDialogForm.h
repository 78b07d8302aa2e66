// The update dialog's form: progress bar and its label while the request runs, the result text,
// the automatic-check and proxy switches and the Ok button, over the background picture. It holds
// no behaviour of its own.
#pragma once
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

class Ui_UpdateDialog
{
    // The texts are translated in the context that the program and its translation files name.
    Q_DECLARE_TR_FUNCTIONS(UpdateDialog)

public:
    QLabel* back = nullptr;
    QLabel* label = nullptr;
    QPushButton* okButton = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* progressLabel = nullptr;
    QCheckBox* checkBox = nullptr;
    QCheckBox* checkBox_2 = nullptr;

    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("UpdateDialog"));
        dialog->resize(400, 200);
        dialog->setMinimumSize(QSize(400, 200));
        dialog->setMaximumSize(QSize(400, 200));
        dialog->setStyleSheet(QStringLiteral("#UpdateDialog{\nbackground-color: rgb(220, 220, 220);\n}"));
        // Made in stacking order, from the bottom.
        back = new QLabel(dialog);
        back->setObjectName(QStringLiteral("back"));
        back->setGeometry(QRect(0, 0, 400, 200));
        label = new QLabel(dialog);
        label->setObjectName(QStringLiteral("label"));
        label->setGeometry(QRect(17, 12, 366, 96));
        label->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
        label->setIndent(0);
        // An answer longer than a line breaks within the dialog instead of running off its edge.
        label->setWordWrap(true);
        okButton = new QPushButton(dialog);
        okButton->setObjectName(QStringLiteral("okButton"));
        okButton->setGeometry(QRect(290, 165, 101, 28));
        okButton->setAutoDefault(true);
        progressBar = new QProgressBar(dialog);
        progressBar->setObjectName(QStringLiteral("progressBar"));
        progressBar->setGeometry(QRect(110, 40, 181, 23));
        progressBar->setValue(0);
        progressBar->setTextVisible(false);
        progressLabel = new QLabel(dialog);
        progressLabel->setObjectName(QStringLiteral("progressLabel"));
        progressLabel->setGeometry(QRect(120, 70, 161, 21));
        QFont font;
        font.setPointSize(10);
        progressLabel->setFont(font);
        checkBox = new QCheckBox(dialog);
        checkBox->setObjectName(QStringLiteral("checkBox"));
        checkBox->setGeometry(QRect(15, 115, 371, 21));
        checkBox_2 = new QCheckBox(dialog);
        checkBox_2->setObjectName(QStringLiteral("checkBox_2"));
        checkBox_2->setGeometry(QRect(15, 140, 371, 21));

        retranslateUi(dialog);
        QMetaObject::connectSlotsByName(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(tr("Nach Updates suchen..."));
        label->setText(QString());
        okButton->setText(tr("Ok"));
        progressLabel->setText(tr("Suche nach Updates..."));
        back->setText(QString());
        checkBox->setText(tr("Automatisch nach Updates suchen"));
        checkBox_2->setText(tr("Proxy Server Konfiguration"));
    }
};
