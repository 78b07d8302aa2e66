#include "HLColor/Spot/HLSpotColorsMgr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "HLColor/HLSpectra.h"
#include "HLCore/HLError.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLFileServices.h"
#include "HLTestSupport.h"
#include "HLColor/Spot/HLSpotTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Points the preferences folder at a fresh scratch folder and removes any process-wide manager.
class SpotColorsMgrTest : public testing::Test
{
protected:
    void SetUp() override
    {
        root_ = fs::path(testing::TempDir()) / ("hlspotmgr_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        const char* old = std::getenv("XDG_CONFIG_HOME");
        hadOld_ = old != nullptr;
        if (old)
            old_ = old;
        ::setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
        HLSpotColorsMgr::DeleteInstance();
    }
    void TearDown() override
    {
        HLSpotColorsMgr::DeleteInstance();
        if (hadOld_)
            ::setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(root_);
    }
    fs::path SpotFolder() const { return fs::path(HLSpotColorsMgr::GetDefaultSettingsFile().GetFolder().GetCString()); }
    static std::string ReadAll(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void WriteAll(const fs::path& path, const std::string& text)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    fs::path root_;
    bool hadOld_ = false;
    std::string old_;
};

HLSpotColor Named(const char* name, double l = 50.0)
{
    HLVector lab(3, HLColorTypes::kLab, l, 10.0, -20.0);
    return HLSpotColor(name, lab);
}

TEST_F(SpotColorsMgrTest, ListsDefaultLibraryErrorsAndDump)
{
    HLSpotColorsMgr mgr;
    HLSpotColorsLib* def = mgr.GetLibrary(-1);
    EXPECT_EQ(def->GetName(), HLString("DefaultLib"));
    EXPECT_EQ(mgr.GetLibrary(-1), def);
    EXPECT_EQ(mgr.GetLibraryCount(), 1);

    HLError e = Raised([&] { mgr.FindLibrary("none", true); });
    EXPECT_EQ(e.GetCode(), NotFound);
    EXPECT_EQ(e.GetLine(), 3769);
    e = Raised([&] { mgr.FindLibraryIndex("none", true); });
    EXPECT_EQ(e.GetLine(), 3753);
    e = Raised([&] { mgr.AddLibrary(nullptr, false, false, false, false); });
    EXPECT_EQ(e.GetCode(), ArgErr);
    EXPECT_EQ(e.GetLine(), 3807);
    EXPECT_EQ(Raised([&] { mgr.GetLibrary(5); }).GetCode(), IndexError);

    HLSpotColorsLib* first = mgr.NewLibrary("Twin", false, false);
    mgr.NewLibrary("Twin", false, false);
    EXPECT_EQ(mgr.FindLibrary("Twin", true), first);
    HLObjectPtr<HLSpotColorsLib> replacement(new HLSpotColorsLib(), true);
    replacement->SetName("Twin");
    mgr.AddLibrary(replacement.Get(), false, false, false, true);
    EXPECT_EQ(mgr.GetLibraryCount(), 3);
    EXPECT_EQ(mgr.GetLibrary(1), replacement.Get());

    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    mgr.Dump(*buffer);
    EXPECT_EQ(std::string(buffer->GetString().GetCString()).rfind("Number of spot color libs: 3\n0. ", 0), 0u);
}

TEST_F(SpotColorsMgrTest, FindSpotColorTakesFirstExactHitInListOrder)
{
    HLSpotColorsMgr mgr;
    mgr.NewLibrary("A", false, false)->AddColor(Named("Other"));
    mgr.NewLibrary("B", false, false)->AddColor(Named("Red", 40));
    mgr.NewLibrary("C", false, false)->AddColor(Named("Red", 60));
    HLSpotColorsLib* where = nullptr;
    EXPECT_EQ(mgr.FindSpotColor("Red", "", -1, 0, &where), 0);
    EXPECT_EQ(where, mgr.FindLibrary("B", true));
    EXPECT_EQ(mgr.FindSpotColor("Red", "C", -1, 0, &where), 0);
    EXPECT_EQ(where, mgr.FindLibrary("C", true));
    EXPECT_EQ(mgr.FindSpotColor("Re*", "", -1, 0, nullptr), -1);
    EXPECT_GE(mgr.FindSpotColor("Re*", "", -1, 1, nullptr), 0);
    EXPECT_EQ(Raised([&] { mgr.GetSpotColor("Blue", "", -1, 0); }).GetCode(), SpotColorNotFound);
    mgr.SetModified(false);
    mgr.GetSpotColor("Red", "", -1, 0);
    EXPECT_TRUE(mgr.FindLibrary("B", true)->IsModified());
    EXPECT_FALSE(mgr.FindLibrary("C", true)->IsModified());
}

TEST_F(SpotColorsMgrTest, LibraryFilesAreSafeAndDistinct)
{
    HLSpotColorsMgr mgr;
    EXPECT_EQ(mgr.NewLibrary("Lib", false, false)->GetFileSpec().GetPath(),
              HLString((SpotFolder() / "Lib.txt").c_str()));
    EXPECT_EQ(mgr.NewLibrary("Lib", false, false)->GetFileSpec().GetFileName(), HLString("Lib_001.txt"));
    EXPECT_EQ(mgr.NewLibrary("../HLGlobalData", false, false)->GetFileSpec().GetFileName(),
              HLString("___HLGlobalData.txt"));
    const std::string unique = mgr.NewLibrary("U", false, true)->GetFileSpec().GetFileName().GetCString();
    EXPECT_TRUE(std::regex_match(unique, std::regex("^[0-9a-f]{8}_U\\.txt$"))) << unique;
    const std::string second = mgr.NewLibrary("U", false, true)->GetFileSpec().GetFileName().GetCString();
    EXPECT_NE(second, unique);
    EXPECT_EQ(mgr.FindLibrary("../HLGlobalData", true)->GetName(), HLString("../HLGlobalData"));
    EXPECT_EQ(HLSpotLibraryFileName(""), HLString("_"));
    EXPECT_EQ(HLSpotLibraryFileName("a:b\\c\x01"), HLString("a_b_c_"));
    EXPECT_EQ(HLSpotLibraryFileName(std::string(300, 'x').c_str()).GetLength(), 200);
}

TEST_F(SpotColorsMgrTest, InstanceLoadCreatesDefaultLibraryAndTemplates)
{
    HLSpotColorsMgr* mgr = HLSpotColorsMgr::GetInstance();
    EXPECT_TRUE(HLSpotColorsMgr::IsInstance(mgr));
    mgr->Load(HLFileSpec(), "Spot", nullptr);
    ASSERT_EQ(mgr->GetLibraryCount(), 1);
    const HLFileSpec file = mgr->GetLibrary(0)->GetFileSpec();
    EXPECT_TRUE(std::regex_match(std::string(file.GetFileName().GetCString()), std::regex("^[0-9a-f]{8}_Spot\\.txt$")));
    EXPECT_TRUE(fs::exists(file.GetPath().GetCString()));
    EXPECT_TRUE(fs::exists(SpotFolder() / "SpotColorsMgr.txt"));
    EXPECT_FALSE(mgr->IsModified());
    EXPECT_EQ(mgr->GetTemplate("3 Patches"), HLString("100 50 0"));
    EXPECT_EQ(mgr->GetTemplateCount(), 4);

    // A new instance reads the settings back.
    mgr->GetLibrary(0)->AddColor(Named("Gold"));
    mgr->Save(HLFileSpec(), false);
    HLSpotColorsMgr::DeleteInstance();
    mgr = HLSpotColorsMgr::GetInstance();
    EXPECT_EQ(mgr->GetLibraryCount(), 0);
    mgr->Load(HLFileSpec(), "Spot", nullptr);
    ASSERT_EQ(mgr->GetLibraryCount(), 1);
    EXPECT_EQ(mgr->FindSpotColor("Gold", "Spot", -1, 0, nullptr), 0);
}

TEST_F(SpotColorsMgrTest, ToDataBaseFormsAndCountOnly)
{
    HLSpotColorsMgr mgr;
    mgr.NewLibrary("A", false, false)->AddColor(Named("Red"));
    HLDataBase plain;
    mgr.ToDataBase(plain, true);
    EXPECT_FALSE(plain.Contains("_Templates"));
    EXPECT_EQ(plain.GetString("0/Name"), HLString("A"));
    EXPECT_NE(plain.FindSubDataBase("0/Lib"), nullptr);
    EXPECT_FALSE(mgr.IsModified());

    HLSpotColorsMgr other;
    HLDataBase withTemplates(plain);
    withTemplates.GetSubDataBase("_Templates", true)->SetString("T", "100");
    withTemplates.GetSubDataBase("1", true)->SetString("Name", "New");
    other.FromDataBase(withTemplates, HLFileSpec(), false, HLSpotMergeFlags::kCountOnly, true, nullptr, nullptr);
    EXPECT_EQ(other.GetLibraryCount(), 0);
    EXPECT_EQ(other.GetTemplateCount(), 0);
    other.FromDataBase(withTemplates, HLFileSpec(), false, 0, false, nullptr, nullptr);
    EXPECT_EQ(other.GetLibraryCount(), 2);
    EXPECT_EQ(other.GetTemplate("T"), HLString("100"));
    EXPECT_EQ(other.FindSpotColor("Red", "A", -1, 0, nullptr), 0);
    EXPECT_TRUE(other.IsModified());
}

TEST_F(SpotColorsMgrTest, HostileSettingsTouchNothingOutsideAndFailedLoadsStayOnDisk)
{
    const fs::path outside = root_ / "x.txt";
    WriteAll(outside, "precious");
    const fs::path broken = SpotFolder() / "Broken.txt";
    const std::string brokenText = "0 {\n Name \"A\"\n";
    WriteAll(broken, brokenText);
    HLDataBase settings;
    settings.SetString("0/Name", "Out");
    settings.SetString("0/File", "../x.txt");
    settings.SetString("1/Name", "Abs");
    settings.SetString("1/File", outside.c_str());
    settings.SetString("2/Name", "Broken");
    settings.SetString("2/File", "Broken.txt");
    fs::create_directories(SpotFolder());
    settings.WriteFile(HLSpotColorsMgr::GetDefaultSettingsFile());
    HLSpotColorsMgr* mgr = HLSpotColorsMgr::GetInstance();
    mgr->Load(HLFileSpec(), "", nullptr);
    ASSERT_EQ(mgr->GetLibraryCount(), 3);
    const int32_t brokenIndex = mgr->FindLibraryIndex("Broken", true);
    mgr->GetLibrary(brokenIndex)->SetModified(true);
    mgr->Save(HLFileSpec(), false);
    mgr->RemoveLibrary(mgr->FindLibraryIndex("Out", true), true, true);
    EXPECT_EQ(ReadAll(outside), "precious");
    EXPECT_EQ(ReadAll(broken), brokenText);
    HLDataBase saved;
    saved.ReadFile(HLSpotColorsMgr::GetDefaultSettingsFile());
    bool keepsFile = false;
    for (int32_t i = 0; i < saved.GetCount(); ++i)
        keepsFile |= saved.GetString(saved.GetKeyAt(i) + "/File") == HLString("Broken.txt");
    EXPECT_TRUE(keepsFile);
}

TEST_F(SpotColorsMgrTest, PrivateManagerSavedElsewhereMovesItsLibraries)
{
    HLSpotColorsMgr mgr;
    mgr.NewLibrary("A", false, false)->AddColor(Named("Red"));
    const fs::path target = root_ / "elsewhere" / "Mgr.txt";
    mgr.Save(HLFileSpec(HLString(target.c_str())), false);
    EXPECT_TRUE(fs::exists(root_ / "elsewhere" / "A.txt"));
    EXPECT_FALSE(mgr.IsModified());
    HLSpotColorsMgr back;
    back.Load(HLFileSpec(HLString(target.c_str())), "", nullptr);
    EXPECT_EQ(back.FindSpotColor("Red", "A", -1, 0, nullptr), 0);
}

TEST_F(SpotColorsMgrTest, MigrationMovesOnlyWhenEveryCopySucceeded)
{
    const fs::path from = root_ / "old";
    WriteAll(from / "A.txt", "Type = SpotColorsLib\n");
    const HLFileSpec fromSpec(HLString((from / "Mgr.txt").c_str()));
    HLDataBase settings;
    settings.SetString("_Templates/T", "100");
    settings.SetString("0/Name", "A");
    settings.SetString("0/File", "A.txt");
    settings.SetString("1/Name", "Gone");
    settings.SetString("1/File", "Gone.txt");
    settings.SetString("2/Name", "NoFile");
    settings.WriteFile(fromSpec);
    const fs::path to = root_ / "new";
    const HLFileSpec toSpec(HLString((to / "Mgr.txt").c_str()));
    std::string text;
    {
        SpotDebugCapture capture;
        MigrateSpotColors(fromSpec, toSpec, true);
        text = capture.Text();
    }
    // Channel 0 names each copy; templates and entries without a file are skipped.
    const std::string expected = "MIGRATE SPOTCOLORS: MOVE " + (from / "Mgr.txt").string() + " --> " +
                                 (to / "Mgr.txt").string() + "\nCREATE DIR: " + to.string() + "/\n" +
                                 (from / "A.txt").string() + " --> " + (to / "A.txt").string() + "\n" +
                                 (from / "Gone.txt").string() + " --> " + (to / "Gone.txt").string() + "\n";
    EXPECT_EQ(text, expected);
    EXPECT_TRUE(fs::exists(root_ / "new" / "A.txt"));
    EXPECT_TRUE(fs::exists(root_ / "new" / "Mgr.txt"));
    EXPECT_TRUE(fs::exists(from / "A.txt"));
    EXPECT_TRUE(fs::exists(from / "Mgr.txt"));

    settings.Remove("1");
    settings.WriteFile(fromSpec);
    MigrateSpotColors(fromSpec, toSpec, true);
    EXPECT_FALSE(fs::exists(from / "A.txt"));
    EXPECT_FALSE(fs::exists(from / "Mgr.txt"));
}

TEST_F(SpotColorsMgrTest, ImportMergesWithoutReloadAndSaves)
{
    HLSpotColorsMgr* mgr = HLSpotColorsMgr::GetInstance();
    mgr->Load(HLFileSpec(), "Spot", nullptr);
    mgr->AddColor(Named("Kept"), "Spot");
    mgr->Save(HLFileSpec(), false);

    // Another manager's settings: a second library and a template.
    HLSpotColorsMgr other;
    other.NewLibrary("Imported", false, false);
    other.AddColor(Named("New"), "Imported");
    other.SetTemplate("Two", "100 0", false);
    HLDataBase db;
    other.ToDataBaseEmbedded(db);

    mgr->Import(db, 0, nullptr);
    EXPECT_TRUE(mgr->HasSpotColor("Kept", "Spot", -1, 0, false));
    EXPECT_TRUE(mgr->HasSpotColor("New", "Imported", -1, 0, false));
    EXPECT_EQ(mgr->GetTemplate("Two"), HLString("100 0"));
    EXPECT_FALSE(mgr->IsModified());

    // What was saved loads back in a fresh instance.
    HLSpotColorsMgr::DeleteInstance();
    mgr = HLSpotColorsMgr::GetInstance();
    mgr->Load(HLFileSpec(), "", nullptr);
    EXPECT_TRUE(mgr->HasSpotColor("Kept", "Spot", -1, 0, false));
    EXPECT_TRUE(mgr->HasSpotColor("New", "Imported", -1, 0, false));
    EXPECT_EQ(mgr->GetTemplate("Two"), HLString("100 0"));
}

TEST_F(SpotColorsMgrTest, InstanceIsSharedSafelyBetweenThreads)
{
    constexpr int kThreads = 4;
    std::vector<HLSpotColorsMgr*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            HLSpotColorsMgr* mgr = HLSpotColorsMgr::GetInstance();
            seen[t] = mgr;
            for (int i = 0; i < 50; ++i) {
                HLString name;
                name.Format("L%d", t);
                HLSpotColorsLib* lib = mgr->FindLibrary(name, false);
                if (!lib)
                    lib = mgr->NewLibrary(name, false, false);
                HLString color;
                color.Format("C%d_%d", t, i);
                mgr->AddColor(Named(color.GetCString()), name);
                mgr->FindSpotColor(color, "", -1, 0, nullptr);
                mgr->SetTemplate(color, "100", false);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (HLSpotColorsMgr* mgr : seen)
        EXPECT_EQ(mgr, seen[0]);
    HLSpotColorsMgr* mgr = HLSpotColorsMgr::GetInstance();
    EXPECT_EQ(mgr->GetLibraryCount(), kThreads);
    EXPECT_EQ(mgr->GetTemplateCount(), kThreads * 50);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(mgr->GetLibrary(t)->GetCount(), 50);
}

} // namespace

TEST_F(SpotColorsMgrTest, ToneListsAreNormalisedAndMatchedToTemplates)
{
    HLSpotColorsMgr mgr;
    EXPECT_EQ(mgr.NormalizeToneValues("100 90 80 70 60 50 40 30 20 10 0"), HLString("0 10 20 30 40 50 60 70 80 90 100"));
    EXPECT_EQ(mgr.NormalizeToneValues("50%, 50 120 0.4"), HLString("0 50"));
    EXPECT_EQ(mgr.NormalizeToneValues(""), HLString());
    EXPECT_EQ(mgr.NormalizeToneValues("x;"), HLString("0"));

    mgr.SetTemplate("Fulltone", "100", false);
    mgr.SetTemplate("Halves", "100 50 0", false);
    mgr.SetTemplate("Three", "0 50 100", false);
    HLSpotColor color = Named("Orange");
    color.SetToneValuesText("0 50 100", -1);
    ASSERT_EQ(color.GetToneValuesText(-1), HLString("0 50 100"));
    // Stored in another order, "Halves" is found by the search, before "Three".
    mgr.UpdateTemplateName(color);
    EXPECT_EQ(color.GetTemplateName(-1), HLString("Halves"));
    // A current name whose stored list is already canonical and equal stays.
    color.SetTemplateName("Three", -1);
    mgr.UpdateTemplateName(color);
    EXPECT_EQ(color.GetTemplateName(-1), HLString("Three"));
    // Only the current set is named.
    color.AddMeasurement();
    color.SetCurrentMeasurement(1);
    color.SetToneValuesText("100", -1);
    mgr.UpdateTemplateName(color);
    EXPECT_EQ(color.GetTemplateName(1), HLString("Fulltone"));
    EXPECT_EQ(color.GetTemplateName(0), HLString("Three"));
    color.SetToneValuesText("100 75", -1);
    mgr.UpdateTemplateName(color);
    EXPECT_EQ(color.GetTemplateName(1), HLString());
    EXPECT_EQ(Raised([&] { color.GetToneValuesText(2); }).GetCode(), IndexError);
}

namespace {

// Any reflectance spectrum to one fixed XYZ colour, counting its calls.
class FixedSpectrumTrafo : public HLTrafo
{
public:
    int32_t GetSrcDim() const override { return kHLSpectralBands; }
    int32_t GetDstDim(int32_t) const override { return 3; }
    HLColorType GetSrcType() const override { return HLColorTypes::kRefl; }
    HLColorType GetDstType(HLColorType) const override { return HLColorTypes::kXYZ; }
    HLVector DoTrafo(const HLVector&) override
    {
        ++calls;
        return HLVector(3, HLColorTypes::kXYZ, 96.42, 100.0, 82.49);
    }
    int32_t calls = 0;
};

}  // namespace

TEST_F(SpotColorsMgrTest, ToLabTakesSpectraThroughTheSpectralTrafo)
{
    HLSpotColorsMgr mgr;
    EXPECT_EQ(mgr.GetSpectralTrafo(), nullptr);
    const HLVector xyz(3, HLColorTypes::kXYZ, 96.42, 100.0, 82.49);
    HLVector lab = mgr.ToLab(xyz);
    EXPECT_EQ(lab.GetColorType(), HLColorTypes::kLab);
    EXPECT_NEAR(lab.At(0), 100, 0.01);
    EXPECT_NEAR(lab.At(1), 0, 0.01);

    HLObjectPtr<FixedSpectrumTrafo> trafo(new FixedSpectrumTrafo(), true);
    mgr.SetSpectralTrafo(trafo.Get(), false);
    EXPECT_EQ(mgr.GetSpectralTrafo(), trafo.Get());
    HLVector spectrum(kHLSpectralBands, HLColorTypes::kRefl);
    spectrum.Fill(0.5);
    lab = mgr.ToLab(spectrum);
    EXPECT_EQ(trafo->calls, 1);
    EXPECT_NEAR(lab.At(0), 100, 0.01);
    // Other colours do not go through it.
    mgr.ToLab(HLVector(3, HLColorTypes::kLab, 50.0, 0.0, 0.0));
    EXPECT_EQ(trafo->calls, 1);
    mgr.SetSpectralTrafo(nullptr, false);
    EXPECT_EQ(mgr.GetSpectralTrafo(), nullptr);
}
