#!/bin/bash
# The engine's areas are layers: a file may include its own area and the areas below it, never
# one above. This prints how many includes run from each area to each other one, then every
# include that runs against the order, and exits with 1 when there is one.
#   scripts/layers.sh [tree]     (tree: a folder holding Source/, by default this clone)
#
# An area is a folder under Source/; the folders under Strandmere/ are its own area. The order,
# lowest first: areas on one line are one layer and may include each other.
set -euo pipefail
tree=${1:-$(dirname "$(readlink -f "$0")")/..}
cd "$tree"

ORDER='
HLSystem/Platform
HLCore
HLData
HLSystem
HLIO
HLTools
HLMath
HLColor
HLColor/MeasCo
HLColor/ICC
HLColor/Separation
HLColor/Utilities
HLColor/Spot
HLDevices
HLPixMap
HLPDF
Strandmere
'

[[ -d Source ]] || { echo "layers.sh: no Source folder in $tree" >&2; exit 2; }

{
    echo "$ORDER" | awk 'NF { for (i = 1; i <= NF; ++i) print "layer", $i, NR }'
    find Source -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' \) -printf 'file %P\n'
    find Source -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' \) -print0 |
        xargs -0 -r grep -Hn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' || true
} | awk '
    function area(path,    d) {
        d = path
        if (d !~ /\//) return "."
        sub(/\/[^\/]*$/, "", d)
        if (d ~ /^Strandmere(\/|$)/) return "Strandmere"
        return d
    }
    $1 == "layer" { rank[$2] = $3; next }
    $1 == "file" { exists[$2] = 1; next }
    {
        # Source/<path>:<line>:#include "<target>"
        split($0, part, ":")
        path = part[1]; sub(/^Source\//, "", path)
        line = part[2]
        target = $0; sub(/^[^"]*"/, "", target); sub(/".*$/, "", target)
        if (!(target in exists)) next   # not an engine header (or not found from Source/)
        from = area(path); to = area(target)
        if (from == to) next
        count[from " -> " to]++
        if (!(from in rank)) { unknown[from] = 1; next }
        if (!(to in rank)) { unknown[to] = 1; next }
        if (rank[to] > rank[from])
            against[++n] = "Source/" path ":" line ": " from " includes " target
    }
    END {
        print "Includes between areas:"
        m = 0
        for (k in count) keys[++m] = k
        # insertion sort keeps this free of awk extensions
        for (i = 2; i <= m; ++i) { v = keys[i]; for (j = i - 1; j > 0 && keys[j] > v; --j) keys[j + 1] = keys[j]; keys[j + 1] = v }
        for (i = 1; i <= m; ++i) printf "  %-40s %5d\n", keys[i], count[keys[i]]
        bad = 0
        for (a in unknown) { if (!bad) print "Areas missing from the order:"; print "  " a; bad = 1 }
        print "Includes against the order:"
        if (n == 0) print "  none"
        for (i = 1; i <= n; ++i) print "  " against[i]
        exit (n > 0 || bad) ? 1 : 0
    }'
