// The object table of a document: adding, deleting and numbering entries, their flags, the walk
// over everything an object reaches, the sweep of unreached objects and the renumbering.
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "HLCore/HLError.h"
#include "HLPDF/PDFComplexObject.h"
#include "HLPDF/PDFDoc.h"

namespace PDFDocTableLocal {

const PDFObjectEntry kNoEntry;

// The resolved value when it holds further values: an array, or the dictionary of a dictionary
// or stream; null otherwise.
PDFObj ContainerOf(const PDFObj& value)
{
    const PDFObj resolved = value.Resolve();
    switch (resolved.GetKind()) {
    case kPDFArray:
    case kPDFDictionary:
        return resolved;
    case kPDFStream: {
        const PDFObj dict = resolved.GetStreamDict().Resolve();
        return dict.GetKind() == kPDFDictionary ? dict : PDFObj();
    }
    default:
        return PDFObj();
    }
}

bool IsObjectStream(const PDFObj& value)
{
    const PDFObj resolved = value.Resolve();
    return resolved.GetKind() == kPDFStream &&
           resolved.GetStreamDict().Get(PDFPredefinedName(kPDFName_Type)).IsName(PDFPredefinedName(kPDFName_ObjStm));
}

// A container on the walk's stack with the position of its next child.
struct Frame
{
    PDFObj container;
    int32_t next;
};

}  // namespace PDFDocTableLocal

// ---- PDFObjectTable -----------------------------------------------------------------------

const PDFObjectTable::Block& PDFObjectTable::At(int32_t number) const
{
    if (number < 0 || number >= count_)
        HLRaise(IndexError, nullptr, PDFDoc::kSource, 380);
    return blocks_[static_cast<size_t>(number / kBlockSize)];
}

const PDFObjectEntry& PDFObjectTable::FillEntry(uint32_t flags)
{
    // One entry for each combination of the eight flags.
    static const std::vector<PDFObjectEntry> entries = [] {
        std::vector<PDFObjectEntry> all(256);
        for (uint32_t f = 0; f < all.size(); ++f)
            all[f].flags = f;
        return all;
    }();
    return entries[flags & 0xFF];
}

void PDFObjectTable::SetCount(int32_t count, uint32_t fillFlags)
{
    if (count < 0)
        HLRaise(IndexError, nullptr, PDFDoc::kSource, 382);
    const size_t blocks = static_cast<size_t>(count / kBlockSize + (count % kBlockSize ? 1 : 0));
    if (count < count_) {
        blocks_.resize(blocks);
        // The kept last block may hold entries beyond the new count.
        if (blocks > 0 && blocks_.back().entries) {
            const int32_t end = std::min<int32_t>(count_, static_cast<int32_t>(blocks) * kBlockSize);
            for (int32_t i = count; i < end; ++i)
                blocks_.back().entries[i % kBlockSize] = PDFObjectEntry();
        }
        count_ = count;
        return;
    }
    // The block the old count ends in takes the fill for its new entries itself unless it
    // reads as that fill already.
    if (count_ % kBlockSize != 0 && count > count_) {
        Block& last = blocks_.back();
        if (!last.entries && last.fill != fillFlags)
            Writable(count_ - 1);
        if (last.entries) {
            const int32_t end = std::min<int32_t>(count, static_cast<int32_t>(blocks_.size()) * kBlockSize);
            for (int32_t i = count_; i < end; ++i) {
                last.entries[i % kBlockSize] = PDFObjectEntry();
                last.entries[i % kBlockSize].flags = fillFlags;
            }
        }
    }
    blocks_.resize(blocks);
    for (size_t b = static_cast<size_t>(count_ / kBlockSize + (count_ % kBlockSize ? 1 : 0)); b < blocks; ++b)
        blocks_[b].fill = fillFlags;
    count_ = count;
}

void PDFObjectTable::RemoveAll()
{
    blocks_.clear();
    count_ = 0;
}

PDFObjectEntry& PDFObjectTable::Writable(int32_t number)
{
    At(number);
    Block& block = blocks_[static_cast<size_t>(number / kBlockSize)];
    if (!block.entries) {
        block.entries.reset(new PDFObjectEntry[kBlockSize]);
        for (int32_t i = 0; i < kBlockSize; ++i)
            block.entries[i].flags = block.fill;
    }
    return block.entries[number % kBlockSize];
}

void PDFObjectTable::ClearFlagsOnAll(uint32_t mask)
{
    for (Block& block : blocks_) {
        block.fill &= ~mask;
        if (block.entries) {
            for (int32_t i = 0; i < kBlockSize; ++i)
                block.entries[i].flags &= ~mask;
        }
    }
}

void PDFObjectTable::SetFlagsWhereAbsent(uint32_t absent, uint32_t flags)
{
    for (size_t b = 0; b < blocks_.size(); ++b) {
        Block& block = blocks_[b];
        if (!block.entries) {
            if (!(block.fill & absent))
                block.fill |= flags;
            continue;
        }
        const int32_t end = std::min<int32_t>(kBlockSize, count_ - static_cast<int32_t>(b) * kBlockSize);
        for (int32_t i = 0; i < end; ++i) {
            if (!(block.entries[i].flags & absent))
                block.entries[i].flags |= flags;
        }
    }
}

// ---- PDFDoc --------------------------------------------------------------------------------

const PDFObjectEntry& PDFDoc::EntryAt(int32_t number) const
{
    if (number < 0 || number >= table_.GetCount())
        return PDFDocTableLocal::kNoEntry;
    return table_[number];
}

PDFObjectEntry& PDFDoc::WritableEntry(int32_t number)
{
    EnsureEntry(number);
    return table_.Writable(number);
}

void PDFDoc::EnsureEntry(int32_t number)
{
    if (number < 0 || number > kMaxObjectNumber) {
        HLString text;
        text.Format("Invalid object number %d", number);
        PDFRaiseError(kPDFErrSyntax, text.GetCString(), kSource, 400);
    }
    GrowTable(number + 1, 0);
}

void PDFDoc::GrowTable(int32_t count, uint32_t fillFlags)
{
    if (count > kMaxObjectNumber + 1) {
        HLString text;
        text.Format("Invalid object number %d", count - 1);
        PDFRaiseError(kPDFErrSyntax, text.GetCString(), kSource, 405);
    }
    if (count > table_.GetCount())
        table_.SetCount(count, fillFlags);
}

void PDFDoc::ResetTable()
{
    // The values leave the table before they are released, so that nothing they do on their
    // way out meets a half-emptied table.
    std::vector<PDFObj> values;
    for (int32_t i = 0; i < table_.GetCount(); ++i) {
        if (table_[i].value.GetKind() != kPDFNull)
            values.push_back(table_[i].value);
    }
    table_.RemoveAll();
    readObjectStreams_.clear();
    failedObjectStreams_.clear();
    table_.SetCount(1);
    PDFObjectEntry& zero = table_.Writable(0);
    zero.generation = 65535;
    zero.flags = kPDFEntryFree;
    zero.offset = 0;
    values.clear();
}

void PDFDoc::SetObjectCount(int32_t count)
{
    if (count < 1)
        count = 1;
    if (count > kMaxObjectNumber + 1)
        EnsureEntry(count - 1);
    std::vector<PDFObj> dropped;
    for (int32_t i = count; i < table_.GetCount(); ++i)
        dropped.push_back(table_[i].value);
    table_.SetCount(count);
    // A number given again is another object.
    readObjectStreams_.erase(readObjectStreams_.lower_bound(count), readObjectStreams_.end());
    failedObjectStreams_.erase(failedObjectStreams_.lower_bound(count), failedObjectStreams_.end());
}

PDFObjectEntry PDFDoc::GetEntry(int32_t number) const
{
    return EntryAt(number);
}

void PDFDoc::SetGeneration(int32_t number, int32_t generation)
{
    WritableEntry(number).generation = generation;
}

void PDFDoc::SetOffset(int32_t number, int64_t offset)
{
    WritableEntry(number).offset = offset;
}

void PDFDoc::SetObjectStreamNumber(int32_t number, int32_t objectStream)
{
    WritableEntry(number).objectStream = objectStream;
}

bool PDFDoc::TestEntryFlags(int32_t number, uint32_t mask) const
{
    return (EntryAt(number).flags & mask) != 0;
}

void PDFDoc::SetEntryFlags(int32_t number, uint32_t mask)
{
    if (number >= 0 && number < table_.GetCount() && (table_[number].flags & mask) == mask)
        return;
    WritableEntry(number).flags |= mask;
}

void PDFDoc::ClearEntryFlags(int32_t number, uint32_t mask)
{
    // Clearing beyond the count, or flags not set, changes nothing, so it writes no entry.
    if (number >= 0 && number < table_.GetCount() && (table_[number].flags & mask))
        table_.Writable(number).flags &= ~mask;
}

void PDFDoc::ClearEntryFlagsOnAll(uint32_t mask)
{
    table_.ClearFlagsOnAll(mask);
}

int32_t PDFDoc::NextFreeAfter(int32_t number) const
{
    for (int32_t i = number + 1; i < table_.GetCount(); ++i) {
        if (i > 0 && (table_[i].flags & kPDFEntryFree))
            return i;
    }
    return 0;
}

PDFObj PDFDoc::AddObject(const PDFObj& value, int32_t number, int32_t generation)
{
    if (number == 0)
        number = table_.GetCount();
    PDFObjectEntry& entry = WritableEntry(number);
    const PDFObj old = entry.value;
    entry.value = value;
    entry.generation = generation;
    entry.flags = (entry.flags & ~kPDFEntryFree) | kPDFEntryDefined | kPDFEntryInMemory;
    return MakeRef(number, generation);
}

void PDFDoc::SetObject(const PDFObj& value, int32_t number)
{
    PDFObjectEntry& entry = WritableEntry(number);
    if (entry.value.IsEqual(value))
        return;
    const PDFObj old = entry.value;
    entry.value = value;
}

void PDFDoc::DeleteObject(const PDFObj& reference)
{
    if (reference.IsRef())
        DeleteObject(reference.GetRefObjNum());
}

void PDFDoc::DeleteObject(int32_t number)
{
    PDFObjectEntry& entry = WritableEntry(number);
    // The old value goes after the entry is consistent: a stream may delete another object.
    const PDFObj old = entry.value;
    entry.value = PDFObj();
    entry.flags = (entry.flags | kPDFEntryFree | kPDFEntryModified) & ~kPDFEntryInMemory;
    ++entry.generation;
    readObjectStreams_.erase(number);
    failedObjectStreams_.erase(number);
    if (number == catalog_)
        catalog_ = 0;
}

void PDFDoc::SetModified(int32_t number, bool modified)
{
    if (!modified) {
        ClearEntryFlags(number, kPDFEntryModified);
        return;
    }
    SetEntryFlags(number, kPDFEntryModified);
    modified_ = true;
}

int32_t PDFDoc::AllocateObjectNumber(bool append)
{
    if (!append) {
        const int32_t free = NextFreeAfter(0);
        if (free > 0)
            return free;
    }
    const int32_t number = table_.GetCount();
    EnsureEntry(number);
    return number;
}

void PDFDoc::LinkFreeEntries()
{
    int32_t current = 0;
    for (;;) {
        const int32_t next = NextFreeAfter(current);
        // A free entry never written (a gap the repair left) keeps no link of its own.
        if (table_.IsHeld(current))
            table_.Writable(current).offset = next > 0 ? next : 65535;
        if (next == 0)
            break;
        current = next;
    }
}

bool MarkUsed::Visit(const PDFObj& value)
{
    // A reference beyond the table refers to nothing; marking it would let one number in a file
    // grow the table.
    if (value.IsRef()) {
        const int32_t number = value.GetRefObjNum();
        if (number >= 0 && number < doc_->GetObjectCount())
            doc_->SetEntryFlags(number, kPDFEntryReached);
    }
    return true;
}

bool PDFDoc::WalkObjects(const PDFObj& start, ObjEnum& visitor, bool skipPrivateValues)
{
    using PDFDocTableLocal::Frame;
    // A reference is visited only once per walk; it tells whether it is new.
    const auto firstVisit = [this](const PDFObj& value) {
        if (!value.IsRef())
            return true;
        const int32_t number = value.GetRefObjNum();
        if (TestEntryFlags(number, kPDFEntryVisited))
            return false;
        if (number >= 0 && number < table_.GetCount())
            table_.Writable(number).flags |= kPDFEntryVisited;
        return true;
    };
    if (!firstVisit(start))
        return true;
    if (!visitor.Visit(start))
        return false;
    std::vector<Frame> stack;
    PDFObj container = PDFDocTableLocal::ContainerOf(start);
    if (container.GetKind() != kPDFNull)
        stack.push_back({container, 0});
    const PDFName privateValues = PDFPredefinedName(kPDFName__HL_VALUES);
    while (!stack.empty()) {
        Frame& top = stack.back();
        PDFObj child;
        if (top.container.GetKind() == kPDFArray) {
            if (top.next >= top.container.GetArraySize()) {
                stack.pop_back();
                continue;
            }
            child = top.container.GetAt(top.next++);
        } else {
            if (!top.container.IsValidKeyPos(top.next)) {
                stack.pop_back();
                continue;
            }
            const int32_t position = top.next;
            top.next = top.container.GetNextKeyPos(position);
            if (!(skipPrivateValues && top.container.GetKeyAt(position) == privateValues))
                child = top.container.GetValueAt(position);
        }
        if (!firstVisit(child))
            continue;
        if (!visitor.Visit(child))
            return false;
        container = PDFDocTableLocal::ContainerOf(child);
        if (container.GetKind() != kPDFNull)
            stack.push_back({container, 0});
    }
    return true;
}

void PDFDoc::ForEachObject(ObjEnum& visitor)
{
    for (int32_t i = 0; i < table_.GetCount(); ++i) {
        const PDFObj reference = GetObjectRef(i);
        if (reference.IsRef() && !GetObject(i).IsNull())
            visitor.Visit(reference);
    }
}

void PDFDoc::MarkReachedFromTrailer(bool withEncrypt)
{
    ClearEntryFlagsOnAll(kPDFEntryReached);
    ClearEntryFlagsOnAll(kPDFEntryVisited);
    MarkUsed marker(this);
    WalkObjects(GetRoot(), marker, true);
    if (!info_.IsNull())
        WalkObjects(info_, marker, true);
    if (withEncrypt && !encrypt_.IsNull())
        WalkObjects(encrypt_, marker, true);
}

int32_t PDFDoc::SweepUnused(bool remove)
{
    MarkReachedFromTrailer(true);
    MarkUsed marker(this);
    for (int32_t i = 1; i < table_.GetCount(); ++i) {
        const uint32_t flags = table_[i].flags;
        if (!(flags & (kPDFEntryFree | kPDFEntryReached)) && PDFDocTableLocal::IsObjectStream(GetObject(i)))
            WalkObjects(GetObjectRef(i), marker, true);
    }
    int32_t unused = 0;
    for (int32_t i = 1; i < table_.GetCount(); ++i) {
        if (table_[i].flags & (kPDFEntryFree | kPDFEntryReached))
            continue;
        ++unused;
        if (remove)
            DeleteObject(i);
    }
    return unused;
}

PDFObj PDFDoc::MapReference(const PDFObj& reference, const HLArray<int32_t>& map) const
{
    const int32_t number = reference.GetRefObjNum();
    if (number < 0 || number >= map.GetCount())
        HLRaise(IndexError, nullptr, kSource, 500);
    const int32_t mapped = map[number];
    // A reference to a freed number would name whatever takes the number: it refers to nothing.
    if (mapped == -1)
        return PDFObj();
    if (mapped == number)
        return reference;
    PDFObj rewritten = reference;
    rewritten.SetRefObjNum(mapped);
    return rewritten;
}

void PDFDoc::RewriteReferences(const HLArray<int32_t>& map)
{
    // A body shared between entries is rewritten once, or its references would be mapped twice;
    // nesting is followed on a stack of its own.
    std::unordered_set<const PDFComplexObject*> done;
    std::vector<PDFObj> pending;
    for (int32_t entry = 1; entry < table_.GetCount(); ++entry) {
        if ((table_[entry].flags & kPDFEntryFree) || table_[entry].value.GetKind() == kPDFNull)
            continue;
        PDFObj& stored = table_.Writable(entry).value;
        if (stored.IsRef()) {
            stored = MapReference(stored, map);
            continue;
        }
        pending.push_back(stored);
        while (!pending.empty()) {
            PDFObj item = pending.back();
            pending.pop_back();
            if (item.GetKind() == kPDFStream) {
                PDFObj dict = item.GetStreamDict();
                if (dict.IsRef())
                    item.SetStreamDict(MapReference(dict, map));
                else
                    pending.push_back(dict);
                continue;
            }
            if (item.GetKind() != kPDFArray && item.GetKind() != kPDFDictionary)
                continue;
            if (!done.insert(item.GetBody(true)).second)
                continue;
            const bool isArray = item.GetKind() == kPDFArray;
            const int32_t n = isArray ? item.GetArraySize() : item.GetDictSize();
            for (int32_t i = 0; i < n; ++i) {
                const PDFObj child = isArray ? item.GetAt(i) : item.GetValueAt(i);
                if (!child.IsRef()) {
                    pending.push_back(child);
                    continue;
                }
                const PDFObj mapped = MapReference(child, map);
                if (isArray)
                    item.SetAt(i, mapped);
                else
                    item.SetValueAt(i, mapped);
            }
        }
    }
}

int32_t PDFDoc::RenumberObjects()
{
    const int32_t count = table_.GetCount();
    for (int32_t i = 1; i < count; ++i) {
        if (!(table_[i].flags & kPDFEntryFree) && table_[i].objectStream > 0)
            return 0;
    }
    // Objects still in the file could not have their references rewritten.
    for (int32_t i = 1; i < count; ++i)
        GetObject(i);
    for (int32_t i = 1; i < count; ++i) {
        if (!(table_[i].flags & kPDFEntryFree) && PDFDocTableLocal::IsObjectStream(table_[i].value))
            return 0;
    }
    HLArray<int32_t> map(count);
    map[0] = 0;
    int32_t next = 1;
    for (int32_t i = 1; i < count; ++i)
        map[i] = (table_[i].flags & kPDFEntryFree) ? -1 : next++;
    RewriteReferences(map);
    const auto mapNumber = [&map](int32_t number) {
        return number > 0 && number < map.GetCount() && map[number] > 0 ? map[number] : 0;
    };
    catalog_ = mapNumber(catalog_);
    if (info_.IsRef())
        info_ = MapReference(info_, map);
    if (encrypt_.IsRef())
        encrypt_ = MapReference(encrypt_, map);
    for (int32_t i = 1; i < count; ++i) {
        if (map[i] > 0 && map[i] != i)
            table_.Writable(map[i]) = table_[i];
    }
    SetObjectCount(next);
    return count - next;
}
