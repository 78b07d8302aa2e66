/*
 * Walks the page tree in both directions: up the Parent chain to find what a page inherits, and
 * down the Kids arrays to list, count and delete pages. The upward walks are bounded by a step
 * count, the downward ones by remembering the nodes entered, so damaged trees with loops still
 * end. Deleting ties the parts together: it lists the pages first, takes the selected ones out of
 * their parents' Kids and recounts the tree once at the end. Found values and pages are handed out
 * as stored, so callers resolve references themselves.
 */
#include "HLPDF/PDFPageTree.h"

#include <unordered_set>
#include <vector>

#include "HLCore/HLError.h"
#include "HLCore/HLString.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFPageHelpers.h"
#include "HLPDF/PDFPageRange.h"

namespace PDFPageTreeLocal {
constexpr const char* kSource = "Source/HLPDF/PDFPageTree";
// Steps up a Parent chain of dictionaries that belong to no document: such a chain can loop only
// through a dictionary body shared in memory.
constexpr int32_t kDetachedChainSteps = 4096;

PDFName Parent()
{
    return PDFPredefinedName(kPDFName_Parent);
}

// The number of nodes a Parent walk from the node may examine: every node but a direct first
// one is an object of the document, so a chain that visits more has met one twice.
int32_t ChainSteps(const PDFObj& node)
{
    const PDFDoc* doc = node.GetDoc(false);
    if (!doc && !node.IsRef())
        return kDetachedChainSteps;
    // In a document of 10 objects the walk may visit 11 nodes: a direct first one and each object
    // once. A reference without a document gets a single step.
    return doc ? doc->GetObjectCount() + 1 : 1;
}

// The walk shared by the two lookups: the node and value of the first non-null entry.
bool FindInherited(const PDFObj& start, PDFName key, PDFObj& holder, PDFObj& value)
{
    PDFObj node = start;
    for (int32_t steps = ChainSteps(start); steps > 0 && !node.IsNull(); --steps) {
        const PDFObj dict = node.Resolve();
        const int32_t kind = dict.GetKind();
        if (kind != kPDFDictionary && kind != kPDFStream)
            return false;
        // A node that is neither dictionary nor stream ends the search, as it has no Parent entry
        // to follow.
        const PDFObj entry = dict.Get(key);
        if (!entry.IsNull()) {
            // The holder is the unresolved node, so a caller gets the reference that the chain
            // holds and not the dictionary behind it.
            holder = node;
            value = entry;
            return true;
        }
        node = dict.Get(Parent());
    }
    return false;
}

PDFName Name(int32_t number)
{
    return PDFPredefinedName(number);
}

// The nodes a Kids walk has entered: objects by number, direct dictionaries by their body.
class EnteredNodes
{
public:
    // False when the node was entered before.
    bool Enter(const PDFObj& node)
    {
        // References are told apart by object number, because the walks resolve the same object
        // anew each time it is met. The insertion reports in one step whether the number is new.
        if (node.IsRef())
            return numbers_.insert(node.GetRefObjNum()).second;
        const void* body = node.GetBody(false);
        // A node without a body cannot be remembered and counts as new each time.
        return !body || bodies_.insert(body).second;
    }

private:
    std::unordered_set<int32_t> numbers_;
    std::unordered_set<const void*> bodies_;
};

// The node's type name when it resolves to a dictionary, null otherwise or without a name.
PDFName NodeType(const PDFObj& dict)
{
    // Does not resolve its argument, so callers pass the resolved node. The null result matches
    // neither Pages nor Page, which lets them compare without a separate check.
    if (dict.GetKind() != kPDFDictionary)
        return nullptr;
    const PDFObj type = dict.Get(Name(kPDFName_Type)).Resolve();
    return type.GetKind() == kPDFName ? type.GetName() : nullptr;
}

// The walk behind PDFGetInheritedResources: the first Resources value that is a dictionary, or
// the Resources value of the last node visited.
PDFObj FindResources(const PDFObj& page)
{
    PDFObj node = page, last;
    for (int32_t steps = ChainSteps(page); steps > 0 && !node.IsNull(); --steps) {
        const PDFObj dict = node.Resolve();
        if (dict.GetKind() != kPDFDictionary)
            break;
        last = dict.Get(Name(kPDFName_Resources));
        // Unlike FindInherited, this passes over a Resources value that is present but no
        // dictionary and goes on to the parent. The result can therefore be a non-dictionary when
        // no node has a usable one, and callers must check its kind.
        if (last.Resolve().GetKind() == kPDFDictionary)
            return last;
        node = dict.Get(Parent());
    }
    return last;
}
}  // namespace PDFPageTreeLocal

PDFObj PDFGetRequiredEntry(const PDFObj& dict, PDFName key, int32_t kind)
{
    const PDFObj value = dict.Get(key);
    // Resolved only to check the kind; the value handed back is the stored one, so a reference can
    // still be copied into another object as a reference.
    const int32_t found = value.Resolve().GetKind();
    if (found == kind)
        return value;
    HLString text;
    if (found == kPDFNull)
        text.Format("Entry \"%s\" not found or null - expected: %s", key, PDFObj::GetTypeName(kind));
    else
        text.Format("Entry \"%s\" has type %s - expected: %s", key, PDFObj::GetTypeName(found),
                    PDFObj::GetTypeName(kind));
    PDFRaiseError(kPDFErrMissingEntry, text.GetCString(), PDFPageTreeLocal::kSource, 100);
}

PDFObj PDFFindInheritingNode(const PDFObj& node, PDFName key)
{
    PDFObj holder, value;
    if (PDFPageTreeLocal::FindInherited(node, key, holder, value))
        return holder;
    return PDFObj::GetNull();
}

PDFObj PDFGetInheritedValue(const PDFObj& node, PDFName key)
{
    PDFObj holder, value;
    if (PDFPageTreeLocal::FindInherited(node, key, holder, value))
        return value;
    return PDFObj::GetNull();
}

PDFObj PDFGetInheritedEntry(const PDFObj& node, PDFName key)
{
    using namespace PDFPageTreeLocal;
    const PDFDoc* doc = node.GetDoc(false);
    if (!doc)
        HLRaise(ArgErr, nullptr, PDFPageTreeLocal::kSource, 200);
    PDFObj current = node;
    for (int32_t steps = doc->GetObjectCount(); steps > 0 && !current.IsNull(); --steps) {
        const PDFObj dict = current.Resolve();
        const int32_t kind = dict.GetKind();
        if (kind != kPDFDictionary && kind != kPDFStream)
            break;
        // Testing for the key and not for its value lets a null entry end the search and hide an
        // ancestor's value, where PDFGetInheritedValue would go on upwards.
        if (dict.HasKey(key))
            return dict.Get(key);
        current = dict.Get(Parent());
    }
    return PDFObj::GetNull();
}

PDFObj PDFGetInheritedResources(const PDFObj& page)
{
    return PDFPageTreeLocal::FindResources(page);
}

PDFObj PDFGetResourceCategory(const PDFObj& page, PDFName category, bool create)
{
    using namespace PDFPageTreeLocal;
    PDFObj resources = FindResources(page).Resolve();
    if (resources.GetKind() != kPDFDictionary) {
        if (!create)
            return PDFObj::GetNull();
        // The handle may still hold a value of another kind found on the chain, so it is cleared
        // before it takes the new dictionary.
        resources = PDFObj();
        if (PDFDoc* doc = page.GetDoc(false))
            doc->NewDict(resources, false, 0);
        else
            resources = PDFObj::MakeDict(0);
        // The new dictionary goes to the page itself, so its siblings do not start sharing it.
        page.Resolve().Set(Name(kPDFName_Resources), resources);
    }
    PDFObj entry = resources.Get(category);
    // An existing entry is returned as stored, whatever its kind; only a null one is replaced. The
    // caller has to resolve the result and check it.
    if (entry.IsNull() && create) {
        if (PDFDoc* doc = resources.GetDoc(false))
            doc->NewDict(entry, false, 0);
        else
            entry = PDFObj::MakeDict(0);
        resources.Set(category, entry);
    }
    return entry;
}

// Appends to the array without clearing it, so a caller that wants only this document's pages
// passes an empty one.
void PDFGetPages(PDFDoc* doc, HLArray<PDFObj>& pages)
{
    if (!doc)
        HLRaise(ArgErr, nullptr, PDFPageTreeLocal::kSource, 300);
    const PDFObj root = doc->GetRoot().Resolve();
    if (root.GetKind() != kPDFDictionary)
        return;
    PDFCollectPages(root.Get(PDFPageTreeLocal::Name(kPDFName_Pages)), pages);
}

void PDFCollectPages(const PDFObj& node, HLArray<PDFObj>& pages)
{
    using namespace PDFPageTreeLocal;
    const PDFName kids = Name(kPDFName_Kids), pagesType = Name(kPDFName_Pages), pageType = Name(kPDFName_Page);
    struct Frame
    {
        PDFObj kids;
        int32_t count;
        int32_t next;
    };
    std::vector<Frame> stack;
    EnteredNodes entered;
    const auto enter = [&](const PDFObj& dict) {
        const PDFObj list = dict.Get(kids).Resolve();
        if (list.GetKind() == kPDFArray)
            stack.push_back({list, list.GetArraySize(), 0});
    };
    const PDFObj top = node.Resolve();
    if (top.GetKind() != kPDFDictionary)
        return;
    // The start node is entered too, so a kid that refers back to it is skipped.
    entered.Enter(node);
    enter(top);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next >= frame.count) {
            stack.pop_back();
            continue;
        }
        // The index moves on before the kid is examined, so the frame continues behind this kid
        // once its subtree is done. Kids of A, a Pages node with B and C, and D give A, B, C, D.
        const PDFObj kid = frame.kids.GetAt(frame.next++);
        const PDFObj dict = kid.Resolve();
        const PDFName type = NodeType(dict);
        // Enter runs only for Page and Pages kids, and a page listed twice is collected once, at
        // its first place.
        if ((type != pagesType && type != pageType) || !entered.Enter(kid))
            continue;
        if (type == pageType)
            pages.Add(kid);
        else
            enter(dict);  // invalidates frame
    }
}

int32_t PDFRecountPageTree(const PDFObj& node)
{
    using namespace PDFPageTreeLocal;
    const PDFName kids = Name(kPDFName_Kids), count = Name(kPDFName_Count), pagesType = Name(kPDFName_Pages);
    struct Frame
    {
        PDFObj dict;
        PDFObj kids;
        // Going backwards lets RemoveAt drop the kid in work without shifting those still to be
        // visited. For a page, an empty Pages node and a page, the sum runs 1, 1, 2 and the middle
        // kid is removed.
        int32_t index;  // the kid in work, walking down to 0
        int32_t sum;
    };
    std::vector<Frame> stack;
    EnteredNodes entered;
    const auto enter = [&](const PDFObj& dict) {
        const PDFObj list = dict.Get(kids);
        stack.push_back({dict, list, list.GetArraySize() - 1, 0});
    };
    // Adds the contribution of the kid in work to the frame's sum and moves to the kid before.
    const auto account = [&](Frame& frame, int32_t pages, bool removeEmpty) {
        frame.sum += pages;
        if (pages == 0 && removeEmpty)
            frame.kids.RemoveAt(frame.index);
        frame.dict.Set(count, PDFObj::MakeInt(frame.sum));
        --frame.index;
    };
    entered.Enter(node);
    enter(node.Resolve());
    for (;;) {
        Frame& frame = stack.back();
        if (frame.index < 0) {
            // The sum is copied first because pop_back destroys the frame that the reference
            // names.
            const int32_t sum = frame.sum;
            stack.pop_back();
            if (stack.empty())
                return sum;
            // The parent's index still points at the node just finished, since only account moves
            // it; that is how the right kid is removed when the sum is 0.
            account(stack.back(), sum, true);
            continue;
        }
        const PDFObj kid = frame.kids.GetAt(frame.index);
        const PDFObj dict = kid.Resolve();
        if (NodeType(dict) != pagesType)
            account(frame, 1, false);
        else if (!entered.Enter(kid))
            account(frame, 0, false);
        else
            enter(dict);  // invalidates frame
    }
}

void PDFDeletePages(PDFDoc* doc, const PDFPageRange& range, int32_t* deletedCount)
{
    using namespace PDFPageTreeLocal;
    if (!doc)
        HLRaise(ArgErr, nullptr, PDFPageTreeLocal::kSource, 400);
    if (deletedCount)
        *deletedCount = 0;
    PDFObj root = doc->GetRoot().Resolve();
    if (root.GetKind() != kPDFDictionary)
        return;
    const PDFObj tree = root.Get(Name(kPDFName_Pages));
    if (tree.Resolve().GetKind() != kPDFDictionary)
        return;
    HLArray<PDFObj> pages;
    pages.SetGrowthIncrement(10000);
    // The list and its length are taken before anything is removed, so page numbers keep their
    // meaning: deleting "2-3" of 5 pages takes the original third page although it has moved to
    // second place by then.
    PDFGetPages(doc, pages);
    const int32_t n = pages.GetCount();
    const PDFName openAction = doc->GetName(HLString("OpenAction"));
    const PDFName kids = Name(kPDFName_Kids);
    int32_t deleted = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (!range.IsPageDeleted(i + 1, n))
            continue;
        const PDFObj page = pages.GetAt(i);
        // Looked up again for each page, as an earlier round may have removed the entry.
        const PDFObj action = root.Get(openAction).Resolve();
        if (action.GetKind() == kPDFDictionary) {
            const PDFObj destination = action.Get(Name(kPDFName_D)).Resolve();
            if (destination.GetKind() == kPDFArray && destination.GetArraySize() > 0 &&
                destination.GetAt(0).IsEqual(page))
                root.RemoveKey(openAction);
        }
        const PDFObj parent = page.Resolve().Get(Parent()).Resolve();
        if (parent.GetKind() != kPDFDictionary)
            continue;
        PDFObj list = parent.Get(kids).Resolve();
        if (list.GetKind() != kPDFArray)
            continue;
        // The page is searched in the form its Kids array held when it was collected. A page that
        // its Parent's Kids do not list stays where it is and is not counted.
        const int32_t index = list.IndexOf(page);
        if (index < 0)
            continue;
        list.RemoveAt(index);
        ++deleted;
        // Updated after each removal, so the caller's count is right even if a later page raises.
        if (deletedCount)
            *deletedCount = deleted;
    }
    // Passed unresolved, so that the recount remembers the root by its object number and
    // recognises a kid that refers back to it.
    PDFRecountPageTree(tree);
}
