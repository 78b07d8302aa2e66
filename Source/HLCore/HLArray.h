// Growable array with shared, copy-on-write element blocks.
#pragma once
#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "HLCore/HLByteOrder.h"
#include "HLCore/HLError.h"

class HLString;

template <typename T>
class HLArray
{
public:
    static constexpr const char* kSource = "Source/HLData/HLArray";

    HLArray() = default;
    explicit HLArray(int32_t n)
    {
        if (n >= 1) {
            data_ = NewBlock(n);
            shared_ = new int32_t(1);
            count_ = capacity_ = n;
        }
    }
    // The numbers or lines of a text (for int32_t, double and HLString; see HLSystem.h).
    explicit HLArray(const HLString& text);
    HLArray(const HLArray& other) { Share(other); }
    HLArray(HLArray&& other) noexcept { Take(other); }
    HLArray& operator=(const HLArray& other)
    {
        if (this != &other) {
            if (other.shared_)
                HLAtomicIncrement(other.shared_);
            Free();
            CopyFields(other);
        }
        return *this;
    }
    HLArray& operator=(HLArray&& other) noexcept
    {
        if (this != &other) {
            Free();
            Take(other);
        }
        return *this;
    }
    ~HLArray() { Free(); }

    int32_t GetCount() const { return count_; }
    int32_t GetCapacity() const { return capacity_; }
    bool IsEmpty() const { return count_ < 1; }
    int32_t GetGrowthIncrement() const { return increment_; }
    int32_t GetGrowthStep() const { return step_; }
    void SetGrowthIncrement(int32_t increment) { increment_ = increment; }
    void SetGrowthStep(int32_t step) { step_ = step; }
    // Number of arrays sharing the block (0 without block).
    int32_t GetShareCount() const { return shared_ ? *shared_ : 0; }

    // Gives up this array's share of its block; the last holder frees it.
    void Free()
    {
        if (shared_ && HLAtomicDecrement(shared_) == 0) {
            delete[] data_;
            delete shared_;
        }
        data_ = nullptr;
        shared_ = nullptr;
    }

    void RemoveAll()
    {
        Free();
        count_ = 0;
        capacity_ = 0;
    }

    void MakeUnique()
    {
        if (!shared_ || *shared_ <= 1)
            return;
        T* block = NewBlock(count_);
        for (int32_t i = 0; i < count_; ++i)
            block[i] = data_[i];
        int32_t count = count_;
        Free();
        data_ = block;
        shared_ = new int32_t(1);
        count_ = capacity_ = count;
    }

    void SetCount(int32_t n)
    {
        if (n < 1) {
            RemoveAll();
            return;
        }
        if (n == count_)
            return;
        MakeUnique();
        int32_t newCapacity;
        if (capacity_ < 1 || step_ < 1) {
            newCapacity = n;
        } else if (n <= count_) {
            for (int32_t i = n; i < count_; ++i)
                data_[i] = T();
            count_ = n;
            return;
        } else if (n <= capacity_) {
            count_ = n;
            return;
        } else {
            newCapacity = n < step_ ? 2 * n : n + step_;
        }
        if (newCapacity > capacity_ && increment_ > 0 && newCapacity - capacity_ < increment_)
            newCapacity = capacity_ + increment_;
        if (newCapacity < n)
            HLRaise(ArgErr, nullptr, kSource, 318);
        T* block = NewBlock(newCapacity);
        int32_t keep = std::min(count_, n);
        for (int32_t i = 0; i < keep; ++i)
            block[i] = std::move(data_[i]);
        Free();
        data_ = block;
        shared_ = new int32_t(1);
        count_ = n;
        capacity_ = newCapacity;
    }

    T& operator[](int32_t i) { return ElementAt(i); }
    const T& operator[](int32_t i) const { return GetAt(i); }

    T& ElementAt(int32_t i)
    {
        Check(i, 348);
        MakeUnique();
        return data_[i];
    }
    const T& GetAt(int32_t i) const
    {
        Check(i, 358);
        return data_[i];
    }
    void SetAt(int32_t i, const T& value) { ElementAt(i) = value; }
    T* GetPtr(int32_t i)
    {
        Check(i, 367);
        MakeUnique();
        return data_ + i;
    }
    T* GetData()
    {
        Check(0, 386);
        MakeUnique();
        return data_;
    }
    T& First() { return *GetData(); }
    const T& First() const
    {
        Check(0, 396);
        return data_[0];
    }
    T& Last()
    {
        Check(count_ - 1, 405);
        MakeUnique();
        return data_[count_ - 1];
    }
    const T& Last() const
    {
        Check(count_ - 1, 415);
        return data_[count_ - 1];
    }
    // Read-only view of the elements, null without block.
    const T* GetConstData() const { return data_; }

    void InsertAt(int32_t index, const T& value)
    {
        if (index < 0)
            HLRaise(IndexError, nullptr, kSource, 424);
        if (count_ == 0 && index != 0)
            HLRaise(IndexError, nullptr, kSource, 432);
        if (index > count_)
            HLRaise(IndexError, nullptr, kSource, 440);
        T copy(value);  // the value may be an element of this array
        SetCount(count_ + 1);
        if (!data_)
            HLRaise(IndexError, nullptr, kSource, 448);
        std::move_backward(data_ + index, data_ + count_ - 1, data_ + count_);
        data_[index] = std::move(copy);
    }
    void Add(const T& value) { InsertAt(count_, value); }

    void RemoveAt(int32_t index)
    {
        if (index < 0 || index >= count_)
            HLRaise(IndexError, nullptr, kSource, 461);
        MakeUnique();
        std::move(data_ + index + 1, data_ + count_, data_ + index);
        data_[count_ - 1] = T();
        if (--count_ == 0)
            RemoveAll();
    }

    // Drops the elements at the listed positions, which must be strictly ascending.
    void RemoveAt(const HLArray<int32_t>& indices)
    {
        int32_t m = indices.GetCount();
        if (m < 1)
            return;
        MakeUnique();
        int32_t previous = -1;
        for (int32_t k = 0; k < m; ++k) {
            int32_t index = indices.GetAt(k);
            if (index <= previous || index >= count_)
                HLRaise(IndexError, nullptr, kSource, 508);
            previous = index;
        }
        int32_t write = 0, next = 0;
        for (int32_t read = 0; read < count_; ++read) {
            if (next < m && indices.GetAt(next) == read) {
                ++next;
                continue;
            }
            if (write != read)
                data_[write] = std::move(data_[read]);
            ++write;
        }
        SetCount(count_ - m);
    }

    void RemoveLast()
    {
        if (count_ < 1)
            HLRaise(IndexError, nullptr, kSource, 577);
        SetCount(count_ - 1);
    }

    int32_t IndexOf(const T& value) const
    {
        for (int32_t i = 0; i < count_; ++i)
            if (data_[i] == value)
                return i;
        return -1;
    }

    void Fill(const T& value)
    {
        MakeUnique();
        for (int32_t i = 0; i < count_; ++i)
            data_[i] = value;
    }

    // The elements separated by the separator (string arrays only; see HLJoinStrings).
    HLString JoinStrings(const char* separator) const;

    const T* begin() const { return data_; }
    const T* end() const { return data_ + count_; }

private:
    static T* NewBlock(int32_t n)
    {
        if constexpr (std::is_trivially_default_constructible_v<T>)
            return new T[n];
        else
            return new T[n]();
    }
    void Check(int32_t i, int32_t line) const
    {
        if (i < 0 || i >= count_ || !data_)
            HLRaise(IndexError, nullptr, kSource, line);
    }
    void CopyFields(const HLArray& other)
    {
        count_ = other.count_;
        capacity_ = other.capacity_;
        increment_ = other.increment_;
        step_ = other.step_;
        data_ = other.data_;
        shared_ = other.shared_;
    }
    void Share(const HLArray& other)
    {
        if (other.shared_)
            HLAtomicIncrement(other.shared_);
        CopyFields(other);
    }
    void Take(HLArray& other)
    {
        CopyFields(other);
        other.data_ = nullptr;
        other.shared_ = nullptr;
        other.count_ = other.capacity_ = 0;
    }

    int32_t count_ = 0;
    int32_t capacity_ = 0;
    int32_t increment_ = 0;
    int32_t step_ = 10000;
    T* data_ = nullptr;
    int32_t* shared_ = nullptr;
};

template <>
HLArray<int32_t>::HLArray(const HLString& text);
template <>
HLArray<double>::HLArray(const HLString& text);
template <>
HLArray<HLString>::HLArray(const HLString& text);
template <>
HLString HLArray<HLString>::JoinStrings(const char* separator) const;

// Text forms: the elements separated by one blank.
HLString HLArrayToString(const HLArray<int32_t>& array);
HLString HLArrayToString(const HLArray<double>& array, const char* format = "%f");
