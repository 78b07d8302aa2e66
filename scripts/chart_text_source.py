"""Writes a C++ source that holds one built-in chart text: a single CGATS line of CMYK patches
(whole percentages, a tab inside a patch, one blank between patches) and an accessor for it."""

PATCHES_PER_LINE = 9


def write_chart_source(patches, path, comments, namespace, accessor, end=" END_DATA"):
    """patches: (C, M, Y, K) tuples in text order; comments: the header comment lines."""
    texts = ["%d\\t%d\\t%d\\t%d" % tuple(p) for p in patches]
    out = list(comments) + [
        '#include "HLColor/MeasCo/HLPredefinedColorCharts.h"',
        "",
        "namespace %s {" % namespace,
        "",
        "constexpr const char* kText =",
        '    "BEGIN_DATA_FORMAT CMYK_C\\tCMYK_M\\tCMYK_Y\\tCMYK_K END_DATA_FORMAT BEGIN_DATA "',
    ]
    for start in range(0, len(texts), PATCHES_PER_LINE):
        line = " ".join(texts[start:start + PATCHES_PER_LINE])
        out.append('    "%s "' % line if start + PATCHES_PER_LINE < len(texts) else '    "%s"' % line)
    out[-1] += '\n    "%s";' % end
    out += [
        "",
        "}  // namespace %s" % namespace,
        "",
        "const char* %s()" % accessor,
        "{",
        "    return %s::kText;" % namespace,
        "}",
        "",
    ]
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(out))
