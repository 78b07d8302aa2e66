// The tag factory: the tag object of the class that decodes a type signature.
#pragma once
#include <cstdint>

#include "HLColor/ICC/HLICCTag.h"

// A new tag (one reference) of the class of the type, or null when memory is exhausted. A
// 'chad' tag is always a chromatic adaptation tag; types without class give a plain tag.
HLICCTag* HLCreateICCTag(uint32_t type, uint32_t signature);
