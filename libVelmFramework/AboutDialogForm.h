// The About box's form: background picture, logo, and three text lines over it. It holds no
// behaviour of its own.
#pragma once
#include <QCoreApplication>
#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <QWidget>

class Ui_AboutDialog
{
    // The texts are translated in the context that the program and its translation files name.
    Q_DECLARE_TR_FUNCTIONS(AboutDialog)

public:
    QLabel* back = nullptr;
    QWidget* layoutWidget = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* label = nullptr;
    QLabel* label_2 = nullptr;
    QLabel* label_3 = nullptr;
    QLabel* label_4 = nullptr;

    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("AboutDialog"));
        dialog->resize(280, 200);
        dialog->setMinimumSize(QSize(280, 200));
        dialog->setMaximumSize(QSize(280, 200));
        dialog->setStyleSheet(QStringLiteral("#AboutDialog{\nbackground-color: rgb(220, 220, 220);\n}"));
        back = new QLabel(dialog);
        back->setObjectName(QStringLiteral("back"));
        back->setGeometry(QRect(0, 0, 280, 200));
        layoutWidget = new QWidget(dialog);
        layoutWidget->setObjectName(QStringLiteral("layoutWidget"));
        layoutWidget->setGeometry(QRect(12, 12, 256, 176));
        verticalLayout = new QVBoxLayout(layoutWidget);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setContentsMargins(0, 0, 0, 0);
        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        label = new QLabel(layoutWidget);
        label->setObjectName(QStringLiteral("label"));
        label->setMinimumSize(QSize(64, 64));
        label->setMaximumSize(QSize(64, 64));
        label->setPixmap(QPixmap(QStringLiteral("app_logo.png")));
        label->setScaledContents(true);
        label->setAlignment(Qt::AlignCenter);
        horizontalLayout->addWidget(label);
        verticalLayout->addLayout(horizontalLayout);
        label_2 = textLabel(layoutWidget, "label_2", 13, true);
        verticalLayout->addWidget(label_2);
        label_3 = textLabel(layoutWidget, "label_3", 10, false);
        verticalLayout->addWidget(label_3);
        label_4 = textLabel(layoutWidget, "label_4", 10, false);
        label_4->setWordWrap(true);
        verticalLayout->addWidget(label_4);

        retranslateUi(dialog);
        QMetaObject::connectSlotsByName(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(tr("About"));
        back->setText(QString());
        label_2->setText(tr("Vendor Product"));
        label_3->setText(tr("Version"));
        label_4->setText(tr("Copyright"));
    }

    static QLabel* textLabel(QWidget* parent, const char* name, int points, bool bold)
    {
        auto* made = new QLabel(parent);
        made->setObjectName(QString::fromLatin1(name));
        QFont font;
        font.setPointSize(points);
        if (bold)
            font.setWeight(QFont::Bold);
        made->setFont(font);
        made->setAlignment(Qt::AlignCenter);
        return made;
    }
};
