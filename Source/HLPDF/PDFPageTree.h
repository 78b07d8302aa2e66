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
