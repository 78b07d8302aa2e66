/*
 * Checks where the XML controller gets its language, by running a probe on an install made of
 * small style and settings files. Each candidate source holds a different language, so the value
 * that comes back tells which one was read. The second run reuses the first one's files, with only
 * the stored language code emptied out.
 */
#include <gtest/gtest.h>

#include "VelmProbeRun.h"

namespace {

TEST(XMLController, ReadsTheStyleFileAndTheFrameworkScopesLanguageOnly)
{
    VelmProbeInstall install;
    install.write(QStringLiteral("app/Resources/style.xml"),
                  VelmProbeInstall::style("<product>Prod</product><vendor>Vend</vendor><prefdomain>pd</prefdomain>"
                                          "<language>es</language><productid>42</productid>"));
    // No other file here holds a vendorid, so "italian" can only come from this one, chosen by
    // product and language: Prod and it.
    install.write(QStringLiteral("app/Resources/Prod_it.xml"), VelmProbeInstall::style("<vendorid>italian</vendorid>"));
    // The application's own store says French; the controller reads only vendor.prefdomain.
    install.write(QStringLiteral("config/Vend/Prod.conf"), "[General]\nlanguage=fr\n");
    // The folder joins the style file's vendor and prefdomain: Vend and pd give Vend.pd.
    install.write(QStringLiteral("config/Vend.pd/Prod.conf"), "[General]\nlanguageCode=it\n");
    const VelmProbeResult run = install.run({QStringLiteral("--host"), QStringLiteral("xml"), QStringLiteral("vendorid"),
                                             QStringLiteral("xml"), QStringLiteral("productid"), QStringLiteral("appname")});
    ASSERT_EQ(run.exitCode, 0) << run.debug.toStdString();
    EXPECT_EQ(run.value(QStringLiteral("xmlproduct")), QStringLiteral("Prod"));
    EXPECT_EQ(run.value(QStringLiteral("xmllanguage")), QStringLiteral("it"));
    EXPECT_EQ(run.value(QStringLiteral("xml vendorid")), QStringLiteral("italian"));
    // Prod_it.xml has no productid, so 42 shows that style.xml still answers for keys the
    // language's file lacks.
    EXPECT_EQ(run.value(QStringLiteral("xml productid")), QStringLiteral("42"));
    // It leaves the host's names alone.
    EXPECT_EQ(run.value(QStringLiteral("appname")), QStringLiteral("HostApp"));

    // Without a stored language it takes the system's, never the style key.
    install.write(QStringLiteral("config/Vend.pd/Prod.conf"), "[General]\n");
    const VelmProbeResult plain = install.run({QStringLiteral("--host"), QStringLiteral("xml"), QStringLiteral("productid")});
    // The style file's es and the application store's fr are both still in place, so de rules out
    // either as a fallback.
    EXPECT_EQ(plain.value(QStringLiteral("xmllanguage")), QStringLiteral("de"));
}

}  // namespace
