// The page tree of a document and the entries a page inherits through its Parent chain; also the
// strict entry lookup that readers use to check the dictionaries they depend on.
#pragma once
#include <cstdint>

#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFObj.h"

// The key's value as stored (a reference stays one) when, after resolving, it has the kind.
// Otherwise PDF error 10: "Entry \"<key>\" has type <found> - expected: <kind>", or, when it is
// missing or null, "Entry \"<key>\" not found or null - expected: <kind>".
PDFObj PDFGetRequiredEntry(const PDFObj& dict, PDFName key, int32_t kind);

// Inherited entries. Every walk up the Parent chain makes at most one step more than the node's
// document has objects (a fixed number of steps for a node without document), so a looping chain
// ends with the null object.
// The node (itself or an ancestor, as the chain holds it) whose value under the key is not null;
// null when none is.
PDFObj PDFFindInheritingNode(const PDFObj& node, PDFName key);
// The first value under the key that is not null along the chain, as stored; null when none.
PDFObj PDFGetInheritedValue(const PDFObj& node, PDFName key);

class PDFDoc;
class PDFPageRange;

// Page-tree walks. Kids walks run on an explicit stack, so a deep tree needs no call stack, and
// enter each node (an object, or a direct dictionary) once, so a Kids cycle ends.
// Appends the kids of type Page below the node in depth-first Kids order, each as its Kids array
// holds it (a reference stays one); kids of type Pages are descended into, every other kid is
// skipped, and so is a node without a Kids array.
void PDFCollectPages(const PDFObj& node, HLArray<PDFObj>& pages);
// Sets Count of the Pages node and of every Pages node below it to the number of kids below it
// that are no Pages node, whatever their type, and removes Pages nodes that hold none from their
// parent's Kids; the number below the node. A Pages node without a Kids array is the PDF error of
// the array accessors; one met a second time counts 0 and stays.
int32_t PDFRecountPageTree(const PDFObj& node);
// Removes the pages that the range deletes (see PDFPageRange::IsPageDeleted, page numbers from 1
// in PDFGetPages order) from their parents' Kids, drops an OpenAction dictionary whose
// destination starts with a removed page and recounts the tree. The count receives the pages
// actually removed from a Kids array. ArgErr without a document.
void PDFDeletePages(PDFDoc* doc, const PDFPageRange& range, int32_t* deletedCount);
// The value of the key in the nearest node of the Parent chain that has the key, a null value
// included; null when none has it. ArgErr for a node that belongs to no document.
PDFObj PDFGetInheritedEntry(const PDFObj& node, PDFName key);
// The category dictionary (ColorSpace, XObject, ...) of the page's resources, inherited as
// PDFGetInheritedResources finds them. With create, a page without resources gets its own empty
// Resources dictionary and missing category gets an empty dictionary, stored where the
// resources are (an ancestor's category is shared by every page below it); otherwise null.
PDFObj PDFGetResourceCategory(const PDFObj& page, PDFName category, bool create);
