#!/bin/bash
# scripts/layers.sh on scratch trees: a tree that keeps the order passes, one upward include is
# found and named with its file and line, and an area the order does not know is reported.
set -u
here=$(dirname "$(readlink -f "$0")")
layers=$here/../../scripts/layers.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir -p "$scratch/Source/HLCore" "$scratch/Source/HLMath" "$scratch/Source/Strandmere/Profiler"
printf '#pragma once\n' > "$scratch/Source/HLCore/HLBase.h"
printf '#include "HLCore/HLBase.h"\n#include <vector>\n#include "lcms2.h"\n' > "$scratch/Source/HLCore/HLBase.cpp"
printf '#pragma once\n#include "HLCore/HLBase.h"\n' > "$scratch/Source/HLMath/HLUser.h"
printf '#include "HLMath/HLUser.h"\n' > "$scratch/Source/Strandmere/Profiler/StrandTop.cpp"
printf '#include "Strandmere/Profiler/StrandTop.h"\n' > "$scratch/Source/Strandmere/StrandExport.cpp"
printf '#pragma once\n' > "$scratch/Source/Strandmere/Profiler/StrandTop.h"

out=$("$layers" "$scratch"); status=$?
[[ $status -eq 0 ]] || fail "a tree that keeps the order exits with $status"
grep -q '^  none$' <<<"$out" || fail "a tree that keeps the order lists includes against it"
grep -Eq '^  HLMath -> HLCore +1$' <<<"$out" || fail "the count from HLMath to HLCore is missing"
grep -q 'Strandmere -> Strandmere' <<<"$out" && fail "the profiler and the exports count as two areas"

# One upward include: the core includes maths.
printf '#include "HLCore/HLBase.h"\n  #  include "HLMath/HLUser.h"\n' > "$scratch/Source/HLCore/HLUpward.cpp"
out=$("$layers" "$scratch"); status=$?
[[ $status -eq 1 ]] || fail "an upward include exits with $status"
grep -q '^  Source/HLCore/HLUpward.cpp:2: HLCore includes HLMath/HLUser.h$' <<<"$out" ||
    fail "the upward include is not named: $out"
[[ $(sed -n '/against the order/,$p' <<<"$out" | grep -c '^  Source/') -eq 1 ]] ||
    fail "not exactly the one upward include is reported"
rm "$scratch/Source/HLCore/HLUpward.cpp"

# A folder the order does not name.
mkdir -p "$scratch/Source/HLUnknown"
printf '#include "HLCore/HLBase.h"\n' > "$scratch/Source/HLUnknown/HLNew.cpp"
out=$("$layers" "$scratch"); status=$?
[[ $status -eq 1 ]] || fail "an area missing from the order exits with $status"
grep -q '^  HLUnknown$' <<<"$out" || fail "the area missing from the order is not named"

[[ $failures -eq 0 ]] && echo "layers.sh: all checks passed"
exit $((failures > 0))
