// The record of a test run: texts about the run and a list of named tests with their success
// and result texts, kept in one key/value store so it prints, saves and reads like any other.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"
#include "HLData/HLDataBase.h"

class HLTestResult
{
public:
    static constexpr const char* kSource = "Source/HLTools/HLTestResult";

    HLTestResult() = default;

    // The whole record, for printing, saving and reading.
    HLDataBase& GetDataBase() { return results_; }
    const HLDataBase& GetDataBase() const { return results_; }

    void SetType(const HLString& text) { results_.SetString("Type", text); }
    HLString GetType() const { return results_.GetString("Type"); }
    void SetName(const HLString& text) { results_.SetString("Name", text); }
    HLString GetName() const { return results_.GetString("Name"); }
    void SetDescription(const HLString& text) { results_.SetString("Description", text); }
    HLString GetDescription() const { return results_.GetString("Description"); }
    void SetOutput(const HLString& text) { results_.SetString("Output", text); }
    HLString GetOutput() const { return results_.GetString("Output"); }

    // Tests by position, in the order of creation.
    int32_t GetTestCount() const;
    HLString GetTestName(int32_t index) const;
    HLString GetTestKey(int32_t index) const;

    // Tests by name. Every lookup leaves a "Tests" entry behind; the database is borrowed.
    HLDataBase* FindTest(const HLString& name, bool create);
    bool HasTest(const HLString& name);
    HLDataBase* GetTest(const HLString& name);
    // Attaches a database as the test kept under its name; null does nothing.
    void SetTest(const HLString& name, HLDataBase* db, bool adopt);

    // Setters create the test when it is missing; getters raise NotFound for a missing test.
    void SetSuccess(const HLString& name, bool success);
    void SetResultText(const HLString& name, const HLString& text);
    void SetErrorText(const HLString& name, const HLString& text);
    void SetShortName(const HLString& name, const HLString& text);
    // A test without a success entry counts as passed.
    bool GetSuccess(const HLString& name);
    bool HasSuccess(const HLString& name);
    HLString GetResultText(const HLString& name);
    HLString GetErrorText(const HLString& name);
    HLString GetShortName(const HLString& name);

    bool AllSucceeded();
    // Copies every test of the other record behind this record's tests.
    void AppendTests(const HLTestResult& other);

private:
    HLDataBase* RequireTest(const HLString& name, bool create, int32_t line);

    HLDataBase results_;
};
