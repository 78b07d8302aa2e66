#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <memory>

#include "ProxyDialog.h"
#include "VelmProxy.h"
#include "VelmService.h"

namespace ProxyDialogTestLocal {

class ProxyDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        store = VelmProxy::openFrameworkStore(QStringLiteral("ProxyTest"), QStringLiteral("pd"));
        store->clear();
        store->setValue(QStringLiteral("puseproxy"), true);
        store->sync();
    }
    void TearDown() override
    {
        store->clear();
        store->sync();
    }
    template <typename T>
    static T* child(const ProxyDialog& dialog, const char* name)
    {
        return dialog.findChild<T*>(QString::fromLatin1(name));
    }
    QStringList keys() const { return store->allKeys(); }

    std::unique_ptr<QSettings> store;
};

}  // namespace ProxyDialogTestLocal

using ProxyDialogTestLocal::ProxyDialogTest;

TEST_F(ProxyDialogTest, ShowsTheStoredProxyWithTheLoginWidgetsFollowingTheSwitch)
{
    store->setValue(QStringLiteral("phost"), QStringLiteral("proxy.example"));
    store->setValue(QStringLiteral("pport"), QStringLiteral("3128"));
    store->setValue(QStringLiteral("ptype"), QStringLiteral("SOCKS5"));
    store->setValue(QStringLiteral("puser"), QStringLiteral("me"));
    store->setValue(QStringLiteral("ppassword"), VelmProxy::scramble(QStringLiteral("pässwort9"), VelmService::proxyKey()));
    ProxyDialog dialog(nullptr, store.get());
    EXPECT_EQ(dialog.objectName(), QStringLiteral("ProxyDialog"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Proxy-Server Konfiguration"));
    EXPECT_EQ(dialog.minimumSize(), QSize(400, 240));
    EXPECT_EQ(dialog.maximumSize(), QSize(400, 240));
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(child<QLineEdit>(dialog, "lineEditHost")->text(), QStringLiteral("proxy.example"));
    EXPECT_EQ(child<QLineEdit>(dialog, "lineEditPort")->text(), QStringLiteral("3128"));
    EXPECT_EQ(child<QComboBox>(dialog, "comboBoxType")->currentText(), QStringLiteral("SOCKS5"));
    EXPECT_EQ(child<QLineEdit>(dialog, "lineEditPassword")->text(), QStringLiteral("pässwort9"));
    EXPECT_EQ(child<QLineEdit>(dialog, "lineEditPassword")->echoMode(), QLineEdit::Password);
    auto* login = child<QCheckBox>(dialog, "checkBoxNeedLogin");
    EXPECT_FALSE(login->isChecked());
    EXPECT_FALSE(child<QLineEdit>(dialog, "lineEditUser")->isEnabled());
    login->click();
    for (const char* name : {"lineEditUser", "lineEditPassword", "labelUser", "labelPassword"})
        EXPECT_TRUE(child<QWidget>(dialog, name)->isEnabled()) << name;
    EXPECT_EQ(child<QLineEdit>(dialog, "lineEditUser")->text(), QStringLiteral("me"));

    // The port takes digits only and accepts 1..65535.
    auto* port = child<QLineEdit>(dialog, "lineEditPort");
    const struct {
        const char* typed;
        const char* kept;
        bool acceptable;
    } ports[] = {{"65535", "65535", true}, {"70000", "70000", false}, {"0", "0", false}, {"8a0", "80", true}, {"1234567", "12345", true}};
    for (const auto& p : ports) {
        port->clear();
        QTest::keyClicks(port, QString::fromLatin1(p.typed));
        EXPECT_EQ(port->text(), QString::fromLatin1(p.kept)) << p.typed;
        EXPECT_EQ(port->hasAcceptableInput(), p.acceptable) << p.typed;
    }

    store->setValue(QStringLiteral("ptype"), QStringLiteral("socks5"));
    ProxyDialog other(nullptr, store.get());
    EXPECT_EQ(child<QComboBox>(other, "comboBoxType")->currentText(), QStringLiteral("HTTP"));
}

TEST_F(ProxyDialogTest, OKWritesTheProxyAndTheScrambledPasswordInAnOwnerOnlyFile)
{
    ProxyDialog dialog(nullptr, store.get());
    child<QLineEdit>(dialog, "lineEditHost")->setText(QStringLiteral("proxy.example"));
    child<QLineEdit>(dialog, "lineEditPort")->setText(QStringLiteral("65535"));
    child<QComboBox>(dialog, "comboBoxType")->setCurrentIndex(1);
    child<QCheckBox>(dialog, "checkBoxNeedLogin")->click();
    child<QLineEdit>(dialog, "lineEditUser")->setText(QStringLiteral("Aladdin"));
    child<QLineEdit>(dialog, "lineEditPassword")->setText(QStringLiteral("open sesame"));
    child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    store->sync();
    EXPECT_TRUE(store->value(QStringLiteral("puseproxy")).toBool());
    EXPECT_EQ(store->value(QStringLiteral("phost")).toString(), QStringLiteral("proxy.example"));
    EXPECT_EQ(store->value(QStringLiteral("pport")).toString(), QStringLiteral("65535"));
    EXPECT_EQ(store->value(QStringLiteral("ptype")).toString(), QStringLiteral("SOCKS5"));
    EXPECT_TRUE(store->value(QStringLiteral("plogin")).toBool());
    EXPECT_EQ(store->value(QStringLiteral("puser")).toString(), QStringLiteral("Aladdin"));
    const QByteArray stored = store->value(QStringLiteral("ppassword")).toByteArray();
    EXPECT_EQ(stored, VelmProxy::scramble(QStringLiteral("open sesame"), VelmService::proxyKey()));
    EXPECT_EQ(QFileInfo(store->fileName()).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile file(store->fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("open sesame"));
    EXPECT_EQ(VelmProxy::fromStore(*store).proxy.port(), 65535);

    // Login cleared: only the switch is written, the old user and password stay.
    ProxyDialog again(nullptr, store.get());
    child<QCheckBox>(again, "checkBoxNeedLogin")->click();
    child<QDialogButtonBox>(again, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    store->sync();
    EXPECT_FALSE(store->value(QStringLiteral("plogin")).toBool());
    EXPECT_EQ(store->value(QStringLiteral("puser")).toString(), QStringLiteral("Aladdin"));
    EXPECT_EQ(store->value(QStringLiteral("ppassword")).toByteArray(), stored);
}

TEST_F(ProxyDialogTest, IncompleteOKCancelAndCloseWriteOnlyWhatTheyShould)
{
    store->setValue(QStringLiteral("phost"), QStringLiteral("old.example"));
    {
        ProxyDialog dialog(nullptr, store.get());
        child<QLineEdit>(dialog, "lineEditPort")->clear();
        child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        store->sync();
        EXPECT_FALSE(store->value(QStringLiteral("puseproxy")).toBool());
        EXPECT_EQ(keys(), (QStringList{QStringLiteral("phost"), QStringLiteral("puseproxy")}));
    }
    store->setValue(QStringLiteral("puseproxy"), true);
    {
        ProxyDialog dialog(nullptr, store.get());
        child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
        store->sync();
        EXPECT_FALSE(store->value(QStringLiteral("puseproxy")).toBool());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    // Escape and the title bar's close button cancel as the Cancel button does.
    const std::function<void(ProxyDialog&)> cancels[] = {
        [](ProxyDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); },
        [](ProxyDialog& dialog) { dialog.close(); },
    };
    for (const auto& cancel : cancels) {
        store->setValue(QStringLiteral("puseproxy"), true);
        store->sync();
        ProxyDialog dialog(nullptr, store.get());
        dialog.show();
        cancel(dialog);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        store->sync();
        EXPECT_FALSE(store->value(QStringLiteral("puseproxy")).toBool());
        EXPECT_EQ(keys(), (QStringList{QStringLiteral("phost"), QStringLiteral("puseproxy")}));
    }
}
