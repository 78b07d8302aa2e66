// A small thread framework for code built on the engine: HLThread runs its Run on a system thread
// of its own and keeps every failure as its last error; HLThreadMgr keeps a table of threads
// with a state each. The engine itself starts no thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "HLCore/HLError.h"
#include "HLCore/HLObject.h"
#include "HLCore/HLTemplates.h"
#include "HLCore/HLArray.h"
#include "HLTools/HLThreads.h"

class HLStream;
class HLThread;

// The platform thread under an HLThread.
class HLThreadObj
{
public:
    virtual ~HLThreadObj() = default;
    virtual void Start(HLThread* thread) = 0;
    // Waits for the thread's end; -1 ms without limit. Nothing to wait for without a thread.
    virtual void Wait(int32_t milliseconds) = 0;
    // Waits at most two seconds for a thread that was asked to stop; a thread still running
    // then finishes on its own.
    virtual void Terminate() = 0;
};

class HLWinThreadObj : public HLThreadObj
{
public:
    HLWinThreadObj() = default;
    HLWinThreadObj(const HLWinThreadObj&) = delete;
    HLWinThreadObj& operator=(const HLWinThreadObj&) = delete;
    // Lets a running thread go on; it never stops it.
    ~HLWinThreadObj() override;

    void Start(HLThread* thread) override;
    void Wait(int32_t milliseconds) override;
    void Terminate() override;

    // The kernel's id of the last thread started, 0 before the first.
    uint64_t GetThreadId() const;

    struct Run;

private:
    void Close();

    std::shared_ptr<Run> run_;
};

// Asked when a thread's work ends; its answer becomes RunThread's result.
class HLThreadCallback
{
public:
    virtual ~HLThreadCallback() = default;
    virtual int32_t OnThreadEnd(HLThread* thread) = 0;
};

class HLThread : public HLObject
{
public:
    static constexpr const char* kSource = "Source/HLSystem/HLThreads";

    HLThread();
    ~HLThread() override;

    HL_DECLARE_CLASS(HLThread, HLObject)

    // Never throws: a failure to start is the last error, and the thread is not running.
    virtual void Start();
    // Only while running; -1 ms without limit.
    virtual void Wait(int32_t milliseconds);
    // Asks a running thread to stop and waits for it at most two seconds; its last error is
    // then Cancel. The system thread is never killed.
    virtual void Terminate();
    virtual void RequestStop() { stopRequested_ = true; }
    virtual void SetCallback(HLThreadCallback* callback) { callback_ = callback; }
    // Executes on the new thread: Run with every failure caught.
    virtual int32_t RunThread();
    virtual void Run() = 0;

    bool IsRunning() const { return running_; }
    bool IsStopRequested() const { return stopRequested_; }
    HLError GetError() const;

private:
    void SetError(const HLError& error);

    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{false};
    mutable std::mutex errorMutex_;
    HLError error_;
    HLThreadCallback* callback_ = nullptr;
    HLThreadObj* platform_;
};

class HLThreadMgr : public HLObject
{
public:
    static constexpr const char* kSource = "Source/HLSystem/HLThreads";

    explicit HLThreadMgr(bool makeSingleton = false);
    ~HLThreadMgr() override;
    HLThreadMgr(const HLThreadMgr&) = delete;
    HLThreadMgr& operator=(const HLThreadMgr&) = delete;

    static HLThreadMgr* Get();
    static void DeleteSingleton();
    bool IsSingleton() const;

    // A null thread is ignored; the table holds one reference, the caller's with adopt.
    void Add(HLThread* thread, bool adopt, int32_t state);
    // IndexError for a thread that is not in the table.
    void Remove(HLThread* thread);
    int32_t Find(HLThread* thread) const;
    int32_t GetCount() const;
    // Entries in state 1, read without the lock.
    int32_t GetRunningCount() const;
    HLThread* GetThread(int32_t index) const;
    int32_t GetState(HLThread* thread) const;
    void SetState(HLThread* thread, int32_t state);
    void SetValue(int32_t value);
    int32_t GetValue() const { return value_; }
    // "Threads: n", "Threads running: m", then "j. <name>, IDLE|RUNNING" per entry.
    void Dump(HLStream* stream) const;

private:
    struct Entry
    {
        HLObjectPtr<HLThread> thread;
        int32_t state = 0;
    };

    int32_t IndexOrRaise(HLThread* thread, int32_t line) const;

    HLArray<Entry> table_;
    std::atomic<int32_t> value_{0};
    HLHandle mutex_;
};
