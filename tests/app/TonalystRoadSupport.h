// The modal-window script, the event-loop wait and the preferences of the profile road's tests,
// shared by the stand-in engine's and the real engine's tests.
#pragma once
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <deque>
#include <functional>

#include "InputOptions.h"
#include "ApplicationPaths.h"
#include "MyThread.h"
#include "Settings.h"
#include "TonalystTestSupport.h"

namespace TonalystRoad {

// Answers modal windows in turn from a timer: each step gets the modal widget and says whether
// it handled it. Message boxes are recorded as "title|text|informative text".
class ModalScript
{
public:
    using Step = std::function<bool(QWidget*)>;

    ModalScript()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || steps_.empty())
                return;
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                boxes << box->windowTitle() + QLatin1Char('|') + box->text() + QLatin1Char('|') + box->informativeText();
            if (auto* dialog = qobject_cast<InputOptions*>(modal))
                proposals << dialog->ui->profileName_LED->text();
            Step step = steps_.front();
            steps_.pop_front();
            step(modal);
        });
        timer_.start(10);
    }
    void then(Step step) { steps_.push_back(std::move(step)); }
    bool finished() const { return steps_.empty(); }

    QStringList boxes;
    QStringList proposals;

private:
    std::deque<Step> steps_;
    QTimer timer_;
};

inline ModalScript::Step pressBox(QMessageBox::StandardButton button)
{
    return [button](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box && box->button(button))
            box->button(button)->click();
        return true;
    };
}

inline ModalScript::Step nameProfile(const QString& name, bool optimize = false)
{
    return [name, optimize](QWidget* modal) {
        auto* dialog = qobject_cast<InputOptions*>(modal);
        if (!dialog)
            return false;
        dialog->ui->profileName_LED->setText(name);
        dialog->ui->optimize_CBX->setChecked(optimize);
        dialog->accept();
        return true;
    };
}

inline ModalScript::Step cancelDialog()
{
    return [](QWidget* modal) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        return true;
    };
}

inline void spinUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}


// The custom storage folder, the preferences and the worker for one test; all put back after.
class RoadPreferences
{
public:
    RoadPreferences()
    {
        MiscSettings& preferences = MiscSettings::instance();
        saved_ = {preferences.profileStorage, preferences.v4, preferences.defaultRI};
        savedFolder_ = preferences.profileStoragePath;
        savedAppPath_ = ApplicationPaths::instance().appPath_;
        savedSupportPath_ = ApplicationPaths::instance().supportPath_;
        apply();
        // No BlackGen file and no progress pictures unless a test writes them.
        ApplicationPaths::instance().appPath_ = scratch.path();
        ApplicationPaths::instance().supportPath_ = scratch.path();
    }
    // The main window restores the stored preferences when it is made: set them again after.
    void apply()
    {
        MiscSettings& preferences = MiscSettings::instance();
        preferences.profileStorage = 2;
        preferences.profileStoragePath = scratch.path(QStringLiteral("profiles"));
        preferences.v4 = false;
        preferences.defaultRI = 1;
    }
    ~RoadPreferences()
    {
        MiscSettings& preferences = MiscSettings::instance();
        preferences.profileStorage = saved_[0];
        preferences.v4 = saved_[1] != 0;
        preferences.defaultRI = saved_[2];
        preferences.profileStoragePath = savedFolder_;
        ApplicationPaths::instance().appPath_ = savedAppPath_;
        ApplicationPaths::instance().supportPath_ = savedSupportPath_;
        workerThread = nullptr;
    }
    QString folder() const { return scratch.path(QStringLiteral("profiles")); }

    TonalystScratch scratch;

private:
    std::array<int, 3> saved_{};
    QString savedFolder_;
    QString savedAppPath_;
    QString savedSupportPath_;
};

}  // namespace TonalystRoad
