#!/usr/bin/env python3
"""Writes the code-to-Unicode mapping of each single-byte character set as Windows documents use
it, one file NAME.map per set in OUTDIR, for zt_tablegen to build the translation tables from.

The mappings come from Python's codecs (cpNNN, iso8859_N, mac_roman), which follow the vendors'
published tables; a set that Python does not carry (cp851) comes from glibc's charmap of the
same code page. Each line is "0xNN U+XXXX", followed by " oneway" when the character encodes to
another code (it then stays out of the from-Unicode table). Undefined codes have no line.

usage: single_byte.py OUTDIR [CHARMAPDIR]
"""
import codecs
import gzip
import os
import re
import sys

# Table name -> ("py", codec) or ("charmap", glibc charmap file name).
SETS = {
    "cp1250": ("py", "cp1250"), "cp1251": ("py", "cp1251"), "cp1252": ("py", "cp1252"),
    "cp1253": ("py", "cp1253"), "cp1254": ("py", "cp1254"), "cp1255": ("py", "cp1255"),
    "cp1256": ("py", "cp1256"), "cp1257": ("py", "cp1257"), "cp1258": ("py", "cp1258"),
    "8859-1": ("py", "iso8859_1"), "8859-2": ("py", "iso8859_2"), "8859-3": ("py", "iso8859_3"),
    "8859-4": ("py", "iso8859_4"), "8859-5": ("py", "iso8859_5"), "8859-6": ("py", "iso8859_6"),
    "8859-7": ("py", "iso8859_7"), "8859-8": ("py", "iso8859_8"), "8859-9": ("py", "iso8859_9"),
    "cp437": ("py", "cp437"), "cp737": ("py", "cp737"), "cp775": ("py", "cp775"),
    "cp850": ("py", "cp850"), "cp851": ("charmap", "IBM851"), "cp852": ("py", "cp852"),
    "cp855": ("py", "cp855"), "cp857": ("py", "cp857"), "cp860": ("py", "cp860"),
    "cp861": ("py", "cp861"), "cp862": ("py", "cp862"), "cp863": ("py", "cp863"),
    "cp864": ("py", "cp864"), "cp865": ("py", "cp865"), "cp866": ("py", "cp866"),
    "cp869": ("py", "cp869"), "cp874": ("py", "cp874"), "macdoc": ("py", "mac_roman"),
    "windoc": ("py", "cp1252"), "cp037": ("py", "cp037"), "cp1026": ("py", "cp1026"),
    "cp500": ("py", "cp500"), "cp875": ("py", "cp875"),
}


def from_python(codec):
    rows, first = {}, {}
    for b in range(256):
        try:
            s = bytes([b]).decode(codec)
        except UnicodeDecodeError:
            continue
        if len(s) != 1:
            continue
        u = ord(s)
        if u in first:
            # Python's EBCDIC Greek codec fills the codes it leaves undefined with SUB (U+001A)
            # besides the SUB code itself: those codes have no character.
            if u == 0x1A:
                continue
            rows[b] = (u, True)  # decodes to the character, which encodes to the first code
            continue
        first[u] = b
        rows[b] = (u, False)
    return rows


LINE = re.compile(r"^<U([0-9A-Fa-f]{4})>\s+/x([0-9A-Fa-f]{2})\s")


def from_charmap(path):
    rows, seen = {}, set()
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt", encoding="ascii", errors="replace") as f:
        in_map = False
        for line in f:
            if line.startswith("CHARMAP"):
                in_map = True
                continue
            if line.startswith("END CHARMAP"):
                break
            m = LINE.match(line) if in_map else None
            if not m:
                continue
            u, b = int(m.group(1), 16), int(m.group(2), 16)
            if b in rows:
                continue
            # A character listed again for a second code decodes from it but encodes to the first.
            rows[b] = (u, u in seen)
            seen.add(u)
    return rows


def main():
    if len(sys.argv) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    out = sys.argv[1]
    charmaps = sys.argv[2] if len(sys.argv) == 3 else "/usr/share/i18n/charmaps"
    os.makedirs(out, exist_ok=True)
    for name, (kind, src) in SETS.items():
        if kind == "py":
            rows = from_python(src)
            origin = "Python codec " + src
        else:
            path = os.path.join(charmaps, src + ".gz")
            if not os.path.exists(path):
                path = os.path.join(charmaps, src)
            if not os.path.exists(path):
                sys.stderr.write("single_byte.py: no charmap %s in %s\n" % (src, charmaps))
                return 1
            rows = from_charmap(path)
            origin = "glibc charmap " + src
        if len(rows) < 128:
            sys.stderr.write("single_byte.py: %s: only %d codes\n" % (name, len(rows)))
            return 1
        tmp = os.path.join(out, name + ".map.tmp")
        with open(tmp, "w", encoding="ascii") as f:
            f.write("# %s\n" % origin)
            for b in sorted(rows):
                u, oneway = rows[b]
                f.write("0x%02X U+%04X%s\n" % (b, u, " oneway" if oneway else ""))
        os.replace(tmp, os.path.join(out, name + ".map"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
