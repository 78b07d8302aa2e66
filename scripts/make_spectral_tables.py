#!/usr/bin/env python3
"""Writes the C++ source of the engine's band-averaged observer tables and cone-sensitivity
tables on the 36-band grid (380-730 nm in 10 nm steps).

Observers: the CIE 1931 2-degree and CIE 1964 10-degree colour-matching functions at 5 nm as
Debian's colord-data ships them (/usr/share/colord/cmf/*.cmf). Band lambda is the average of the
function over lambda - 5 .. lambda + 5 by the trapezoid rule, (f(l - 5) + 2 f(l) + f(l + 5)) / 4,
with nothing added for the parts of the functions outside the grid.

Cones: the Stockman & Sharpe 2-degree and 10-degree cone fundamentals (energy units, each row
peaking at 1) at 1 nm from 390 nm, as Debian's psychtoolbox-3-common ships them
(PsychColorimetricMatFiles/T_cones_ss2.mat and T_cones_ss10.mat), taken at the band wavelengths.
The published tables begin at 390 nm; the 380 nm band holds 0.

Usage: make_spectral_tables.py CMF_DIR MAT_DIR Source/HLColor/HLSpectraTables.cpp
"""
import os
import struct
import sys
import zlib

BANDS = 36
FIRST_NM = 380
STEP_NM = 10


def read_cmf(path):
    """The rows of a colord CMF file and its first wavelength and step."""
    with open(path, encoding="ascii") as f:
        lines = [line.strip() for line in f]
    keys = dict(line.split(None, 1) for line in lines if line and " " in line.replace("\t", " ")
                and not line[0].isdigit() and line.split()[0].isupper())
    start, end = float(keys["SPECTRAL_START_NM"]), float(keys["SPECTRAL_END_NM"])
    bands = int(keys["SPECTRAL_BANDS"])
    begin, stop = lines.index("BEGIN_DATA"), lines.index("END_DATA")
    rows = [[float(v) for v in line.split()] for line in lines[begin + 1:stop] if line]
    if len(rows) != 3 or any(len(r) != bands for r in rows):
        sys.exit("%s: expected 3 rows of %d values" % (path, bands))
    return rows, start, (end - start) / (bands - 1)


def band_averaged(path):
    rows, start, step = read_cmf(path)
    if step != 5:
        sys.exit("%s: expected a 5 nm table" % path)

    def at(row, nm):
        return rows[row][int(round((nm - start) / step))]

    table = []
    for r in range(3):
        table.append([(at(r, nm - 5) + 2 * at(r, nm) + at(r, nm + 5)) / 4
                      for nm in range(FIRST_NM, FIRST_NM + STEP_NM * BANDS, STEP_NM)])
    return table


def mat_elements(buf):
    """(type, data) of the MAT-file v5 data elements in buf; compressed ones are not padded."""
    pos, out = 0, []
    while pos + 8 <= len(buf):
        kind, size = struct.unpack("<II", buf[pos:pos + 8])
        if kind >> 16:
            size, kind = kind >> 16, kind & 0xFFFF
            out.append((kind, buf[pos + 4:pos + 4 + size]))
            pos += 8
            continue
        out.append((kind, buf[pos + 8:pos + 8 + size]))
        pos += 8 + (size if kind == 15 else (size + 7) // 8 * 8)
    return out


def read_mat(path):
    """The numeric matrices of a MAT-file v5 by name, as (dimensions, column-major values)."""
    with open(path, "rb") as f:
        buf = f.read()[128:]
    result = {}
    for kind, data in mat_elements(buf):
        if kind == 15:
            kind, data = mat_elements(zlib.decompress(data))[0]
        if kind != 14:
            continue
        parts = mat_elements(data)
        dims = struct.unpack("<%di" % (len(parts[1][1]) // 4), parts[1][1])
        name = parts[2][1].decode("ascii")
        values_kind, values = parts[3]
        code = {9: "d", 7: "f", 6: "I", 5: "i", 4: "H", 3: "h", 2: "B", 1: "b"}.get(values_kind)
        if not code:
            sys.exit("%s: %s is not stored as numbers" % (path, name))
        count = len(values) // struct.calcsize(code)
        result[name] = (dims, tuple(float(v) for v in struct.unpack("<%d%s" % (count, code), values)))
    return result


def cones(mat_dir, name):
    data = read_mat(os.path.join(mat_dir, "T_cones_%s.mat" % name))
    first, step, count = data["S_cones_" + name][1]
    dims, values = data["T_cones_" + name]
    if dims != (3, count):
        sys.exit("T_cones_%s: unexpected size %s" % (name, dims))
    table = []
    for r in range(3):
        row = []
        for nm in range(FIRST_NM, FIRST_NM + STEP_NM * BANDS, STEP_NM):
            k = (nm - first) / step
            row.append(values[r + 3 * int(k)] if k >= 0 and k == int(k) and k < count else 0.0)
        table.append(row)
    return table


def format_rows(rows, indent):
    out = []
    for row in rows:
        texts = ["%.10g" % v for v in row]
        lines, line = [], ""
        for t in texts:
            piece = t + ","
            if len(indent) + 4 + len(line) + len(piece) + 1 > 100:
                lines.append(line.rstrip())
                line = ""
            line += piece + " "
        lines.append(line.rstrip().rstrip(","))
        out.append(indent + "{\n" + "\n".join(indent + "    " + l for l in lines) + "\n" + indent + "},")
    return "\n".join(out)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    cmf_dir, mat_dir, path = sys.argv[1:]
    w2 = band_averaged(os.path.join(cmf_dir, "CIE1931-2deg-XYZ.cmf"))
    w10 = band_averaged(os.path.join(cmf_dir, "CIE1964-10deg-XYZ.cmf"))
    c2, c10 = cones(mat_dir, "ss2"), cones(mat_dir, "ss10")
    text = """// Generated by scripts/make_spectral_tables.py; do not edit.
// The observers: the CIE 1931 2-degree and CIE 1964 10-degree colour-matching functions averaged
// over each 10 nm band, (f(l - 5) + 2 f(l) + f(l + 5)) / 4 from the 5 nm tables, without the parts
// outside the grid. The cones: the Stockman & Sharpe 2- and 10-degree cone fundamentals (energy,
// peak 1) at the band wavelengths; they are published from 390 nm on, so the 380 nm band is 0.
#include "HLColor/HLSpectra.h"

const double HLSpectralWeights2Table[3][kHLSpectralBands] = {
%s
};

const double HLSpectralWeights10Table[3][kHLSpectralBands] = {
%s
};

const double HLConeResponseTables[2][3][kHLSpectralBands] = {
    {
%s
    },
    {
%s
    },
};
""" % (format_rows(w2, "    "), format_rows(w10, "    "), format_rows(c2, "        "), format_rows(c10, "        "))
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
