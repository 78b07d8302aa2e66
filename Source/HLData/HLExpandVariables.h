// Placeholders in texts ("$name" and "$(name)") replaced by the values of a key/value store.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"

class HLDataBase;

// Replaces each placeholder whose name is a key path of the store by its value; inserted values
// are not expanded again. A missing name raises NotFound when strict, else stays as "$name".
HLString HLExpandVariables(const HLString& text, const HLDataBase* variables, bool strict);

// Expands every value of the store (and of its sub-stores when recursive) in place; returns the
// number of entries on the top level.
int32_t HLExpandVariablesInDataBase(HLDataBase* store, const HLDataBase* variables, bool strict,
                                    bool recursive);
