/*
 * Keeps the outcome of tests in a database: below "Tests" each test is a sub-database with fields
 * such as "Name" and "Success". A test goes either by its entry key or by its "Name", and FindTest
 * reconciles the two. The setters reach it through RequireTest and create a missing test, while
 * the getters raise NotFound instead. Pointers handed out point into results_ and are not the
 * caller's to delete.
 */
#include "HLTools/HLTestResult.h"

#include "HLCore/HLError.h"

namespace {

const char* const kTests = "Tests";

// The first number from start that is no key of the list yet: tests attached under a numeric
// name must not be taken over by a new test.
HLString FreeNumberKey(const HLDataBase& tests, int32_t start)
{
    HLString key;
    for (int32_t n = start;; ++n) {
        key.Format("%d", n);
        if (tests.IndexOf(key) < 0)
            return key;
    }
}

}  // namespace

int32_t HLTestResult::GetTestCount() const
{
    const HLDataBase* tests = results_.FindSubDataBase(kTests);
    return tests ? tests->GetCount() : 0;
}

// Gives the stored "Name", which for a test made by FindTest differs from its numeric key;
// GetTestKey returns that key. An entry that is no sub-database raises NotFound.
HLString HLTestResult::GetTestName(int32_t index) const
{
    const HLDataBase* tests = results_.FindSubDataBase(kTests);
    if (!tests)
        HLRaise(NotFound, nullptr, kSource, 103);
    const HLDataBase* test = tests->GetSubDataBaseAt(index);
    if (!test)
        HLRaise(NotFound, nullptr, kSource, 103);
    return test->GetString("Name");
}

HLString HLTestResult::GetTestKey(int32_t index) const
{
    const HLDataBase* tests = results_.FindSubDataBase(kTests);
    if (!tests)
        HLRaise(NotFound, nullptr, kSource, 161);
    return tests->GetKeyAt(index);
}

// The key is tried before the names, so "2" finds the entry with key "2" even if another test is
// named "2". The "Tests" level is created even for a mere lookup, which is why the methods using
// this are not const.
HLDataBase* HLTestResult::FindTest(const HLString& name, bool create)
{
    HLDataBase* tests = results_.GetSubDataBase(kTests, true);
    if (HLDataBase* byKey = tests->FindSubDataBase(name))
        return byKey;
    for (int32_t i = 0, n = tests->GetCount(); i < n; ++i) {
        HLDataBase* test = tests->GetSubDataBaseAt(i);
        if (!test)
            continue;
        int32_t at = test->IndexOf("Name");
        // Asking for the position first keeps a test without a "Name" from matching an empty name.
        if (at >= 0 && test->GetValueAt(at) == name)
            return test;
    }
    if (!create)
        return nullptr;
    // With keys "0", "1" and "2" the new test gets "3", or "4" if "3" is already taken. Its "Name"
    // must be stored, since later lookups by name find it through that field.
    HLDataBase* test = tests->GetSubDataBase(FreeNumberKey(*tests, tests->GetCount()), true);
    test->SetString("Name", name);
    return test;
}

bool HLTestResult::HasTest(const HLString& name)
{
    return FindTest(name, false) != nullptr;
}

HLDataBase* HLTestResult::GetTest(const HLString& name)
{
    // A direct look by key that creates nothing; only when it fails are the names searched.
    if (HLDataBase* test = results_.FindSubDataBase(HLString(kTests) + "/" + name))
        return test;
    return FindTest(name, false);
}

// The name becomes the entry key, so FindTest finds the test even if db has no "Name". Null leaves
// the present test untouched, and adopt is passed on to decide the ownership of db.
void HLTestResult::SetTest(const HLString& name, HLDataBase* db, bool adopt)
{
    if (db)
        results_.SetSubDataBase(HLString(kTests) + "/" + name, db, adopt);
}

// With create set, FindTest makes the missing test, so NotFound concerns the getters. The line is
// the number reported with the error.
HLDataBase* HLTestResult::RequireTest(const HLString& name, bool create, int32_t line)
{
    HLDataBase* test = FindTest(name, create);
    if (!test)
        HLRaise(NotFound, nullptr, kSource, line);
    return test;
}

void HLTestResult::SetSuccess(const HLString& name, bool success)
{
    RequireTest(name, true, 237)->SetBool("Success", success);
}

void HLTestResult::SetResultText(const HLString& name, const HLString& text)
{
    RequireTest(name, true, 245)->SetString("ResultText", text);
}

void HLTestResult::SetErrorText(const HLString& name, const HLString& text)
{
    RequireTest(name, true, 253)->SetString("ErrorText", text);
}

void HLTestResult::SetShortName(const HLString& name, const HLString& text)
{
    RequireTest(name, true, 261)->SetString("ShortName", text);
}

// A test without a recorded outcome counts as successful; HasSuccess tells that case from a
// recorded success.
bool HLTestResult::GetSuccess(const HLString& name)
{
    return RequireTest(name, false, 204)->GetBool("Success", true);
}

bool HLTestResult::HasSuccess(const HLString& name)
{
    HLDataBase* test = FindTest(name, false);
    return test && test->IndexOf("Success") >= 0;
}

HLString HLTestResult::GetResultText(const HLString& name)
{
    return RequireTest(name, false, 220)->GetString("ResultText");
}

HLString HLTestResult::GetErrorText(const HLString& name)
{
    return RequireTest(name, false, 228)->GetString("ErrorText");
}

HLString HLTestResult::GetShortName(const HLString& name)
{
    return RequireTest(name, false, 269)->GetString("ShortName");
}

// True without any tests, and a test with no "Success" does not spoil it. The first failure ends
// the search.
bool HLTestResult::AllSucceeded()
{
    for (int32_t i = 0, n = GetTestCount(); i < n; ++i) {
        if (!RequireTest(GetTestName(i), false, 204)->GetBool("Success", true))
            return false;
    }
    return true;
}

void HLTestResult::AppendTests(const HLTestResult& other)
{
    const HLDataBase* source = other.results_.FindSubDataBase(kTests);
    if (!source)
        return;
    HLDataBase* tests = results_.GetSubDataBase(kTests, true);
    // Counted once, so appending a record to itself copies its tests once.
    int32_t before = tests->GetCount();
    // Fixed before the loop, because in a self-append the source grows with each copy.
    int32_t n = source->GetCount();
    int32_t copied = 0;
    for (int32_t i = 0; i < n; ++i) {
        const HLDataBase* test = source->GetSubDataBaseAt(i);
        if (!test)
            continue;
        // With 2 tests here and 3 to come, the keys tried are "2", "3" and "4", each moving on if
        // taken. Names are not compared, so a test of the same name becomes a second entry, and a
        // lookup by that name finds the earlier one.
        HLDataBase* copy = tests->GetSubDataBase(FreeNumberKey(*tests, before + copied), true);
        copy->Merge(test, false, false);
        // Counts only real copies, so a skipped entry leaves no gap in the numbers.
        ++copied;
    }
}
