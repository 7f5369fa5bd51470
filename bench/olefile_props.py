#!/usr/bin/env python3
"""The peer of `ztsa props` in bench/props_compare.sh and bench/ztsa_whole_process.sh: reads the
summary properties of each compound document with python3-olefile's get_metadata and prints
the standard texts, one line per document.

usage: olefile_props.py FILE...
"""
import sys

import olefile

FIELDS = ("title", "subject", "author", "keywords", "comments", "last_saved_by", "company",
          "category", "manager")

for path in sys.argv[1:]:
    try:
        ole = olefile.OleFileIO(path)
    except OSError as e:
        print("%s: %s" % (path, e))
        continue
    meta = ole.get_metadata()
    values = []
    for f in FIELDS:
        v = getattr(meta, f, None)
        if isinstance(v, bytes):
            v = v.decode("latin-1")
        values.append("" if v is None else str(v))
    print("%s: %s" % (path, " | ".join(values)))
    ole.close()
