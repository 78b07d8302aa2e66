// The main window's form: its commands, menus and the central drop area with a picture and two
// message lines. It holds no behaviour of its own.
#pragma once
#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>

// Holds bare pointers and deletes none of them: each widget, layout and action ends up under the
// window by parent or by layout, so Qt frees it with the window. The pointers are null before
// setupUi and must not be used after the window is gone.
class Ui_DropFormBase
{
    // The texts are translated in the context that the program and its translation files name.
    Q_DECLARE_TR_FUNCTIONS(DropFormBase)

public:
    QAction* fileExitAction = nullptr;
    QAction* editPreferencesAction = nullptr;
    QAction* helpAboutAction = nullptr;
    QAction* actionOpen = nullptr;
    QAction* helpHelpAction = nullptr;
    QAction* helpSupportAction = nullptr;
    QAction* helpUpdateAction = nullptr;
    QWidget* widget = nullptr;
    QVBoxLayout* vboxLayout = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* hboxLayout = nullptr;
    QSpacerItem* spacer1 = nullptr;
    QLabel* pixmapLabelHead = nullptr;
    QSpacerItem* spacer2 = nullptr;
    QLabel* textLabelMessage = nullptr;
    QLabel* textLabelMessage2 = nullptr;
    QMenuBar* MenuBar = nullptr;
    QMenu* File = nullptr;
    QMenu* Edit = nullptr;
    QMenu* Help = nullptr;

    // Builds in order of need: the actions, the central area, then the menus that list those
    // actions, and last the texts. Call it once per window, because a second call would create a
    // second set of objects and leave the pointers on the new ones only.
    void setupUi(QMainWindow* window)
    {
        if (window->objectName().isEmpty())
            window->setObjectName(QStringLiteral("DropFormBase"));
        window->resize(284, 179);
        fileExitAction = action(window, "fileExitAction", true);
        editPreferencesAction = action(window, "editPreferencesAction", true);
        helpAboutAction = action(window, "helpAboutAction", true);
        actionOpen = action(window, "actionOpen", false);
        helpHelpAction = action(window, "helpHelpAction", false);
        helpSupportAction = action(window, "helpSupportAction", false);
        helpUpdateAction = action(window, "helpUpdateAction", false);

        widget = new QWidget(window);
        widget->setObjectName(QStringLiteral("widget"));
        vboxLayout = new QVBoxLayout(widget);
        vboxLayout->setSpacing(6);
        vboxLayout->setContentsMargins(11, 11, 11, 11);
        vboxLayout->setObjectName(QStringLiteral("vboxLayout"));
        // Made without a parent, since widget already has vboxLayout as its layout; addLayout
        // below hands it over. The margins of both add up, so the content starts 11 + 12 = 23
        // pixels from the edge of widget.
        verticalLayout = new QVBoxLayout();
        verticalLayout->setSpacing(6);
        verticalLayout->setContentsMargins(12, 12, 12, 12);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        hboxLayout = new QHBoxLayout();
        hboxLayout->setSpacing(6);
        hboxLayout->setObjectName(QStringLiteral("hboxLayout"));
        // This spacer and spacer2 share the spare width, which keeps the picture centred; neither
        // shrinks below 16 pixels.
        spacer1 = new QSpacerItem(16, 20, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
        hboxLayout->addItem(spacer1);
        pixmapLabelHead = new QLabel(widget);
        pixmapLabelHead->setObjectName(QStringLiteral("pixmapLabelHead"));
        pixmapLabelHead->setMaximumSize(QSize(1024, 32767));
        // The form's own picture file is normally absent, so the label starts empty.
        pixmapLabelHead->setPixmap(QPixmap(QStringLiteral("image0")));
        pixmapLabelHead->setScaledContents(false);
        pixmapLabelHead->setWordWrap(false);
        hboxLayout->addWidget(pixmapLabelHead);
        spacer2 = new QSpacerItem(16, 20, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
        hboxLayout->addItem(spacer2);
        verticalLayout->addLayout(hboxLayout);
        textLabelMessage = label(widget, "textLabelMessage");
        verticalLayout->addWidget(textLabelMessage);
        textLabelMessage2 = label(widget, "textLabelMessage2");
        verticalLayout->addWidget(textLabelMessage2);
        vboxLayout->addLayout(verticalLayout);
        window->setCentralWidget(widget);

        MenuBar = new QMenuBar(window);
        MenuBar->setObjectName(QStringLiteral("MenuBar"));
        MenuBar->setGeometry(QRect(0, 0, 284, 22));
        File = menu(MenuBar, "File");
        Edit = menu(MenuBar, "Edit");
        Help = menu(MenuBar, "Help");
        window->setMenuBar(MenuBar);
        // A menu with the bar as parent is not listed in it until its menuAction is added; the
        // order of these calls is the order on screen.
        MenuBar->addAction(File->menuAction());
        MenuBar->addAction(Edit->menuAction());
        MenuBar->addAction(Help->menuAction());
        File->addAction(actionOpen);
        File->addSeparator();
        File->addAction(fileExitAction);
        Edit->addAction(editPreferencesAction);
        Help->addAction(helpHelpAction);
        Help->addAction(helpAboutAction);
        Help->addSeparator();
        Help->addAction(helpSupportAction);
        Help->addAction(helpUpdateAction);

        retranslateUi(window);
        // Matches slots named in the pattern on_objectName_signal against the window's children,
        // so it has to follow the naming of them all.
        QMetaObject::connectSlotsByName(window);
    }

    // Can run again after a change of language, but only after setupUi, as it uses the pointers
    // unchecked. It also puts both message lines back to their starting texts, so a message set in
    // the meantime is lost.
    void retranslateUi(QMainWindow* window)
    {
        window->setWindowTitle(tr("Velmora Profiler"));
        actionOpen->setText(tr("Open"));
        // Shortcuts go through tr as well, so a translation may choose other keys; its text must
        // still be one that QKeySequence can parse.
        actionOpen->setShortcut(QKeySequence(tr("Ctrl+O")));
        fileExitAction->setText(tr("Exit"));
        fileExitAction->setIconText(tr("Exit"));
        fileExitAction->setShortcut(QKeySequence(tr("Ctrl+X")));
        editPreferencesAction->setText(tr("Preferences..."));
        editPreferencesAction->setIconText(tr("Preferences..."));
        editPreferencesAction->setShortcut(QKeySequence(tr("Ctrl+P")));
        helpHelpAction->setText(tr("Help..."));
        // The ampersand marks A as the access key in the menu; the icon text is given without it.
        helpAboutAction->setText(tr("&About"));
        helpAboutAction->setIconText(tr("About"));
        helpAboutAction->setShortcut(QKeySequence(tr("Ctrl+A")));
        helpSupportAction->setText(tr("Support..."));
        helpUpdateAction->setText(tr("Update..."));
        textLabelMessage->setText(tr("Drop measurement files here"));
        textLabelMessage2->setText(QString());
        File->setTitle(tr("File"));
        Edit->setTitle(tr("Edit"));
        Help->setTitle(tr("Help"));
    }

    // The window owns the action. With nameProperty set it also gets a dynamic property "name"
    // holding the same text as a QByteArray, apart from the object name; the exit, preferences and
    // about actions have it.
    static QAction* action(QMainWindow* window, const char* name, bool nameProperty)
    {
        auto* made = new QAction(window);
        made->setObjectName(QString::fromLatin1(name));
        if (nameProperty)
            made->setProperty("name", QVariant(QByteArray(name)));
        return made;
    }
    static QLabel* label(QWidget* parent, const char* name)
    {
        auto* made = new QLabel(parent);
        made->setObjectName(QString::fromLatin1(name));
        made->setAlignment(Qt::AlignCenter);
        made->setWordWrap(false);
        return made;
    }
    static QMenu* menu(QMenuBar* bar, const char* name)
    {
        auto* made = new QMenu(bar);
        made->setObjectName(QString::fromLatin1(name));
        return made;
    }
};
