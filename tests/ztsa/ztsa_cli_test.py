#!/usr/bin/env python3
"""ztsa run as a user runs it: one table of cases, each a command line with what it must do.

Usage: ztsa_cli_test.py --ztsa BUILT --installed INSTALLED_VARIANT --library LIBZTUTIL
                        --modules DIR --source TREE [--group all|parallel]
"""
import argparse
import json
import os
import re
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time

ap = argparse.ArgumentParser()
ap.add_argument("--ztsa", required=True)
ap.add_argument("--installed", required=True)
ap.add_argument("--library", required=True)
ap.add_argument("--modules", required=True)
ap.add_argument("--source", required=True)
ap.add_argument("--group", default="all")
A = ap.parse_args()
for key in ("ztsa", "installed", "library", "modules", "source"):
    setattr(A, key, os.path.abspath(getattr(A, key)))

SAMPLES = os.path.join(A.source, "samples")
WORK = tempfile.mkdtemp(prefix="ztsa-cli-")
COMMANDS = ["detect", "props", "convert", "html", "number", "date", "font", "pattern"]
with open(os.path.join(A.source, "include", "ztutil.h")) as f:
    VERSION = re.search(r'#define ZTUTIL_VERSION_STRING "([^"]+)"', f.read()).group(1)


SAMPLE_FILES = sorted(os.path.join(d, n) for d, _, files in os.walk(SAMPLES) for n in files)


def sample(name):
    return os.path.join(SAMPLES, name)


# ---- Fixtures made here: documents in Hebrew and Vietnamese code pages, odd names, a FIFO ----

sys.path.insert(0, os.path.join(A.source, "tools", "samples"))
import make_samples as ms  # noqa: E402

HEBREW_TITLE = "שלום עולם"
# Code page 1258 writes Vietnamese with combining tone marks: the title ends in a base letter
# that a composing converter would hold back waiting for one.
VIETNAMESE_TITLE = "Ti\u00ea\u0301ng Vi\u00ea\u0323t"
with open(os.path.join(WORK, "hebrew.doc"), "wb") as f:
    f.write(ms.doc_file(dict(ms.LETTER, title=HEBREW_TITLE, author="דוד כהן",
                             user=[("מחלקה", ms.VT_LPSTR, "כספים")]), 1255, "Sample"))
with open(os.path.join(WORK, "vietnamese.doc"), "wb") as f:
    f.write(ms.doc_file(dict(ms.LETTER, title=VIETNAMESE_TITLE,
                             author="Nguy\u00ea\u0303n V\u0103n An",
                             user=[("Pho\u0300ng", ms.VT_LPSTR, "K\u00ea\u0301 toa\u0301n")]),
                        1258, "Sample"))
# Code page 65001 is outside the library's map: the texts come as stored, and are UTF-8 here.
_value = ms.value
ms.value = lambda vt, v, cp: (struct.pack("<HHHH", vt, 0, v, 0) if vt == ms.VT_I2 and v == 65001
                              else _value(vt, v, cp))
UTF8_TITLE = "Größe 日本"
with open(os.path.join(WORK, "utf8.doc"), "wb") as f:
    f.write(ms.doc_file(dict(ms.LETTER, title=UTF8_TITLE, user=[("Größe", ms.VT_LPSTR, "groß")]),
                        65001, "Sample"))
ms.value = _value
ODD_DIR = os.path.join(WORK, "odd")
os.mkdir(ODD_DIR)
ODD_NAME = os.path.join(ODD_DIR.encode(), b"bad\xff\xfename \"q\"\t.doc")
shutil.copy(sample("letter.doc"), ODD_NAME)
shutil.copy(sample("letter.docx"), os.path.join(ODD_DIR, "fine.docx"))
FIFO = os.path.join(WORK, "fifo")
os.mkfifo(FIFO)
SOCKET_DIR = os.path.join(WORK, "special")
os.mkdir(SOCKET_DIR)
BIG_UTF16 = os.path.join(WORK, "big.utf16")
# Surrogate pairs straddling every 64 KiB block boundary (one odd unit in front shifts them).
BIG_TEXT = "x" + "\U0001F600a\u00e9\u65e5" * 40000
with open(BIG_UTF16, "wb") as f:
    f.write(BIG_TEXT.encode("utf-16-le"))
BIG_UTF8 = os.path.join(WORK, "big.utf8")
with open(BIG_UTF8, "wb") as f:
    f.write(BIG_TEXT.encode("utf-8"))

# Japanese text over many blocks with a character cp932 lacks here and there, and a literal '?'.
BIG_JA = os.path.join(WORK, "big.ja.utf8")
JA_TEXT = "".join("日本語のテキスト%d? ｱｲ漢字\n" % i + ("☃\n" if i % 997 == 0 else "") for i in range(60000))
with open(BIG_JA, "wb") as f:
    f.write(JA_TEXT.encode())
JA_LOST = JA_TEXT.count("☃")
JA_SJIS = JA_TEXT.replace("☃", "?").encode("cp932")

ENV = dict(os.environ)
ENV.pop("ZTUTIL_MODULES", None)
ENV["LC_ALL"] = "C"


def run(args, stdin=b"", env=None, timeout=20, close=(), stdout_file=None, program=None):
    """Runs ztsa; returns (status, stdout bytes, stderr text, seconds)."""
    def child():
        for fd in close:
            os.close(fd)
    cmd = [program or A.ztsa] + [a for a in args]
    t0 = time.monotonic()
    p = subprocess.run(cmd, input=None if 0 in close else stdin,
                       stdin=subprocess.DEVNULL if 0 in close else None,
                       stdout=stdout_file or subprocess.PIPE, stderr=subprocess.PIPE,
                       env=env or ENV, timeout=timeout, preexec_fn=child if close else None)
    return p.returncode, p.stdout or b"", p.stderr.decode("utf-8", "replace"), time.monotonic() - t0


def json_lines(out):
    """Every line strict UTF-8 and strict JSON; the parsed objects."""
    text = out.decode("utf-8")  # raises on any invalid byte
    objs = []
    for line in text.splitlines():
        objs.append(json.loads(line, strict=True))
    return objs


def title_of(out):
    for o in json_lines(out):
        for p in o.get("properties", []):
            if p["index"] == 1:
                return p["value"]
    return None


# ---- The table of cases. Each: name, arguments, and what must hold. ----
# expect: exit status; out/err: a regular expression the output must match (search), or a
# function of the output; stdin: bytes; close: descriptors closed in the child; limit: seconds.

def C(name, args, expect, out=None, err=None, stdin=b"", close=(), limit=None, env=None,
      stdout_file=None, program=None):
    return dict(name=name, args=args, expect=expect, out=out, err=err, stdin=stdin, close=close,
                limit=limit, env=env, stdout_file=stdout_file, program=program)


CASES = []
# Every command's --help on stdout with status 0; a wrong option gives usage on stderr, 2.
CASES.append(C("help", ["--help"], 0, out=r"^usage: ztsa .*Commands:.*Exit status", err=r"^$"))
CASES.append(C("version", ["--version"], 0, out="^ztsa " + re.escape(VERSION) + "\n$", err=r"^$"))
CASES.append(C("wrong global option", ["--frobnicate", "detect"], 2, out=r"^$", err=r"frobnicate.*\n.*usage:"))
CASES.append(C("no command", [], 2, out=r"^$", err=r"usage:"))
CASES.append(C("unknown command", ["frob"], 2, out=r"^$", err=r"unknown command 'frob'"))
for cmd in COMMANDS:
    CASES.append(C(cmd + " --help", [cmd, "--help"], 0, out=r"^usage: ztsa " + cmd, err=r"^$"))
    CASES.append(C(cmd + " wrong option", [cmd, "--frobnicate"], 2, out=r"^$",
                   err=r"ztsa " + cmd + r".*frobnicate(.|\n)*usage: ztsa " + cmd))

# Standard input as a document: a compound document and a package.
with open(sample("letter.doc"), "rb") as f:
    LETTER_DOC = f.read()
with open(sample("letter.docx"), "rb") as f:
    LETTER_DOCX = f.read()
CASES += [
    C("props - compound", ["props", "--json", "-"], 0, stdin=LETTER_DOC,
      out=lambda o: title_of(o) == "Quarterly Letter" and json_lines(o)[0]["file"] == "-"),
    C("props - package", ["props", "--json", "-"], 0, stdin=LETTER_DOCX,
      out=lambda o: title_of(o) == "Quarterly Letter" and json_lines(o)[0]["format"] == "Word OOXML document"),
    C("detect - compound", ["detect", "-"], 0, stdin=LETTER_DOC, out=r"^-: Word document \(format 100"),
    C("detect - package", ["detect", "--json", "-"], 0, stdin=LETTER_DOCX,
      out=lambda o: json_lines(o)[0]["format"] == 110 and json_lines(o)[0]["recognised"]),
    C("stdin twice", ["props", "-", "--files-from", "-"], 2, err=r"only once"),
    C("detect stdin twice", ["detect", "-", "-"], 2, err=r"only once"),
    C("props -j 0", ["props", "-j", "0", "-"], 2, stdin=LETTER_DOC, err=r"-j wants 1 to 256"),
    C("detect -j 257", ["detect", "-j", "257", "-"], 2, stdin=LETTER_DOC, err=r"-j wants 1 to 256"),
    C("detect without a document", ["detect"], 2, err=r"usage"),
    C("html -", ["html", "--charset", "cp1252", "-"], 0, stdin=b"a<b\xe9", out=r"^a&lt;b&eacute;$"),
    C("convert -", ["convert", "-f", "cp1252", "-t", "utf-8", "-"], 0, stdin=b"caf\xe9", out="^café$"),
]

# FIFOs, devices and sockets are refused at once, without blocking; closed and full outputs fail loudly.
for what in ["props", "detect"]:
    CASES += [
        C(what + " FIFO", [what, FIFO], 2, limit=1.0, out=r"^$", err=r"FIFO"),
        C(what + " /dev/zero", [what, "/dev/zero"], 2, limit=1.0, err=r"device"),
        C(what + " /dev/full", [what, sample("letter.doc")], 2, stdout_file="/dev/full",
          err=r"write error"),
        C(what + " closed stdout", [what, sample("letter.doc")], 2, close=(1,), err=r"write error"),
        C(what + " --files-from FIFO", [what, "--files-from", FIFO], 2, limit=1.0, err=r"FIFO"),
    ]
CASES += [
    C("convert FIFO", ["convert", "-f", "cp1252", "-t", "utf-8", FIFO], 2, limit=1.0, err=r"FIFO"),
    C("html /dev/zero", ["html", "/dev/zero"], 2, limit=1.0, err=r"device"),
    C("convert /dev/full", ["convert", "-f", "cp1252", "-t", "utf-8"], 2, stdin=b"abc",
      stdout_file="/dev/full", err=r"write error"),
    C("html closed stdout", ["html", "--charset", "cp1252"], 2, stdin=b"a<b", close=(1,), err=r"write error"),
    C("number /dev/full", ["number", "--style", "7", "9"], 2, stdout_file="/dev/full", err=r"write error"),
    C("date closed stdout", ["date", "--code", "85", "1998-12-16"], 2, close=(1,), err=r"write error"),
    C("font /dev/full", ["font", "Times New Roman"], 2, stdout_file="/dev/full", err=r"write error"),
    C("convert -l /dev/full", ["convert", "-l"], 2, stdout_file="/dev/full", err=r"write error"),
    # Standard input closed: said so, not read from whatever file took descriptor 0.
    C("convert closed stdin", ["convert", "-f", "cp1252", "-t", "utf-8"], 2, close=(0,),
      out=r"^$", err=r"standard input is closed"),
    C("props closed stdin", ["props", "-"], 2, close=(0,), err=r"standard input is closed"),
    C("html closed stdin", ["html"], 2, close=(0,), err=r"standard input is closed"),
    C("closed stdin, named file", ["props", sample("letter.doc")], 0, close=(0,),
      out=rb"Quarterly Letter"),
    C("all three closed", ["convert", "-f", "cp1252", "-t", "utf-8"], 2, close=(0, 1, 2)),
]

# Character-set names: the library's, IANA and Windows aliases in any case, and the endpoints.
ALIASES = [
    ("iso-8859-1", b"caf\xe9", "café"), ("ISO_8859-1", b"caf\xe9", "café"), ("latin1", b"\xe9", "é"),
    ("windows-1252", b"\x80", "€"), ("CP1252", b"\x80", "€"), ("x-cp1252", b"\x93q\x94", "“q”"),
    ("ibm437", b"\x82", "é"), ("IBM437", b"\xb0", "░"),
    ("shift_jis", b"\x93\xfa\x96\x7b", "日本"), ("sjis", b"\x82\xa0", "あ"), ("ms_kanji", b"\x82\xa0", "あ"),
    ("gbk", b"\xd6\xd0", "中"), ("gb2312", b"\xd6\xd0", "中"),
    ("big5", b"\xa4\xa4", "中"), ("euc-kr", b"\xc7\xd1", "한"), ("ks_c_5601-1987", b"\xc7\xd1", "한"),
    ("macintosh", b"\x8e", "é"), ("mac", b"\xa5", "•"), ("windows-1251", b"\xc0", "А"),
    ("koi8-r-not-a-set", b"", None), ("23", b"\x82", "é"),
    ("utf-16le", "é".encode("utf-16-le"), "é"), ("UTF-16BE", "é".encode("utf-16-be"), "é"),
    ("UTF8", "é".encode(), "é"),
]
for alias, data, text in ALIASES:
    if text is None:
        CASES.append(C("alias " + alias, ["convert", "-f", alias, "-t", "utf-8"], 2,
                       err=r"unknown character set '" + re.escape(alias) + "'"))
    else:
        CASES.append(C("alias " + alias, ["convert", "-f", alias, "-t", "utf-8"], 0, stdin=data,
                       out="^" + re.escape(text) + "$"))
CASES += [
    C("alias as target", ["convert", "-f", "utf-8", "-t", "Shift_JIS"], 0, stdin="日本".encode(),
      out=re.escape(b"\x93\xfa\x96\x7b".decode("latin-1")).encode("latin-1")),
    C("alias in html", ["html", "--charset", "windows-1252"], 0, stdin=b"\xe9", out=r"^&eacute;$"),
    C("alias in date", ["date", "--code", "93", "--charset", "shift_jis", "1998-12-16"], 0,
      out="^平成10年12月16日\n$"),
    C("convert -l", ["convert", "-l"], 0,
      out=lambda o: all(re.search(r"(?m)^ *%d  \S+ .*to and from Unicode" % i, o.decode()) for i in range(1, 49))
      and re.search(r"(?m)^ *1  cp932 .*shift_jis", o.decode()) and "utf-16be" in o.decode()),
]

# Lost characters are those the tables do not map, never a '?' that was in the text.
CASES += [
    C("literal ? is not lost", ["convert", "-f", "utf-8", "-t", "cp1252"], 0, stdin=b"why? ok?",
      out=r"^why\? ok\?$", err=r"^$"),
    C("unmapped beside ?", ["convert", "-f", "utf-8", "-t", "cp1252"], 1, stdin="a?b☃".encode(),
      out=r"^a\?b\?$", err=r"\b1 characters without a mapping"),
    C("unmapped dropped", ["convert", "-f", "utf-8", "-t", "cp1252", "--drop"], 1,
      stdin="?☃?☃".encode(), out=r"^\?\?$", err=r"\b2 characters without a mapping \(dropped\)"),
    C("unmapped source byte", ["convert", "-f", "8859-3", "-t", "utf-8"], 1, stdin=b"?\xa5?",
      out=r"^\?\?\?$", err=r"\b1 characters without a mapping"),
    C("malformed utf-8", ["convert", "-f", "utf-8", "-t", "utf-16le"], 1, stdin=b"a\xffb\xef\xbf\xbd",
      out=lambda o: o == "a\ufffdb\ufffd".encode("utf-16-le"), err=r"\b1 malformed"),
    C("surrogates across blocks", ["convert", "-f", "utf-16le", "-t", "utf-8", BIG_UTF16], 0,
      out=lambda o: o == BIG_TEXT.encode()),
    C("surrogates across blocks, threads", ["convert", "-j", "3", "-f", "utf-16le", "-t", "utf-8", BIG_UTF16], 0,
      out=lambda o: o == BIG_TEXT.encode()),
    C("utf-16be on threads", ["convert", "-j", "2", "-f", "utf-16be", "-t", "utf-16le"], 0,
      stdin=BIG_TEXT.encode("utf-16-be"), out=lambda o: o == BIG_TEXT.encode("utf-16-le")),
    C("4-byte sequences across blocks", ["convert", "-f", "utf-8", "-t", "utf-16be", BIG_UTF8], 0,
      out=lambda o: o == BIG_TEXT.encode("utf-16-be")),
    C("convert on threads", ["convert", "-j", "4", "-f", "utf-8", "-t", "cp932", BIG_JA], 1,
      out=lambda o: o == JA_SJIS, err=r"\b%d characters without a mapping" % JA_LOST),
    C("convert on one thread", ["convert", "-j", "1", "-f", "utf-8", "-t", "cp932", BIG_JA], 1,
      out=lambda o: o == JA_SJIS, err=r"\b%d characters without a mapping" % JA_LOST),
    C("convert back on threads", ["convert", "-f", "utf-8", "-t", "utf-16le", "-j", "3", BIG_JA], 0,
      out=lambda o: o == JA_TEXT.encode("utf-16-le")),
    C("convert from a pipe", ["convert", "-f", "utf-8", "-t", "cp932"], 1, stdin=JA_TEXT.encode(),
      out=lambda o: o == JA_SJIS, err=r"\b%d characters without a mapping" % JA_LOST),
    C("convert needs both sides", ["convert", "-f", "cp1252"], 2, err=r"usage:"),
]

# Hebrew and Vietnamese titles come out whole.
CASES += [
    C("hebrew title", ["props", "--json", os.path.join(WORK, "hebrew.doc")], 0,
      out=lambda o: title_of(o) == HEBREW_TITLE and "כספים" in o.decode()),
    C("vietnamese title", ["props", "--json", os.path.join(WORK, "vietnamese.doc")], 0,
      out=lambda o: title_of(o) == VIETNAMESE_TITLE and "K\u00ea\u0301 toa\u0301n" in o.decode()),
    C("code page 65001 as stored", ["props", "--json", os.path.join(WORK, "utf8.doc")], 0,
      out=lambda o: title_of(o) == UTF8_TITLE and '"name": "Größe"' in o.decode()),
    C("vietnamese table", ["props", os.path.join(WORK, "vietnamese.doc")], 0,
      out=re.escape(VIETNAMESE_TITLE) + "\n"),
]


def odd_json(o):
    objs = json_lines(o)
    odd = [x for x in objs if "path_bytes" in x]
    return (len(objs) == 2 and len(odd) == 1 and bytes.fromhex(odd[0]["path_bytes"]) == ODD_NAME
            and "\ufffd" in odd[0]["file"] and title_of(o) == "Quarterly Letter")


CASES += [
    C("odd name, props -r --json", ["props", "-r", "--json", ODD_DIR], 0, out=odd_json),
    C("odd name, detect -r --json", ["detect", "-r", "--json", ODD_DIR], 0,
      out=lambda o: len(json_lines(o)) == 2 and any("path_bytes" in x for x in json_lines(o))),
    C("json of an unreadable file", ["props", "--json", os.path.join(WORK, "missing.doc")], 2,
      out=lambda o: "error" in json_lines(o)[0], err=r"missing\.doc"),
    C("directory without -r", ["props", SAMPLES], 2, err=r"is a directory \(use -r\)"),
    C("files-from with NUL", ["detect", "-0", "--files-from", "-"], 0,
      stdin=(sample("letter.doc") + "\0" + sample("report.pdf") + "\0").encode(),
      out=r"letter\.doc: Word document.*\n.*report\.pdf: PDF document"),
    C("-j out of range", ["props", "-j", "0", sample("letter.doc")], 2, err=r"-j"),
]

# The module directory: --modules, then ZTUTIL_MODULES, then beside the program, then the build.
BAD = os.path.join(WORK, "no-modules")
os.mkdir(BAD)
CASES += [
    C("build tree default", ["detect", sample("letter.doc")], 0, out=r"Word document"),
    C("--modules wins", ["--modules", BAD, "detect", sample("letter.doc")], 2,
      env=dict(ENV, ZTUTIL_MODULES=A.modules), err=r"^ztsa: cannot create .*jxad\.dll[^\n]*\n$"),
    C("ZTUTIL_MODULES", ["detect", sample("letter.doc")], 2, env=dict(ENV, ZTUTIL_MODULES=BAD),
      err=re.escape(BAD)),
    C("empty --modules", ["--modules", "", "detect", sample("letter.doc")], 2, err=r"no module directory"),
    C("ZTUTIL_MODULES good", ["detect", sample("letter.doc")], 0, env=dict(ENV, ZTUTIL_MODULES=A.modules)),
]


# A module directory that lacks one translation table.
PARTIAL = os.path.join(WORK, "partial-modules")
os.mkdir(PARTIAL)
for n in os.listdir(A.modules):
    if n != "cp1252.xtu":
        os.symlink(os.path.join(A.modules, n), os.path.join(PARTIAL, n))
CASES += [
    C("missing table", ["--modules", PARTIAL, "convert", "-f", "cp1252", "-t", "utf-8"], 2,
      stdin=b"abc", out=r"^$", err=r"no translation table cp1252\.xtu"),
    C("other direction still there", ["--modules", PARTIAL, "convert", "-f", "utf-8", "-t", "cp1252"], 0,
      stdin=b"abc", out=r"^abc$"),
    C("-l shows the missing direction", ["--modules", PARTIAL, "convert", "-l"], 0,
      out=r"(?m)^ +7  cp1252 +1252 +from Unicode "),
    C("html wants a table set", ["html", "--charset", "utf-8"], 2, err=r"not one of the library's"),
    C("html unknown set", ["html", "--charset", "nope"], 2, err=r"unknown character set 'nope'"),
    C("date unknown set", ["date", "--charset", "nope"], 2, err=r"unknown character set 'nope'"),
    C("date unknown language", ["date", "--lang", "klingon"], 2, err=r"unknown language"),
    C("date bad date", ["date", "1998-02-30"], 2, err=r"bad date"),
    C("number bad value", ["number", "--style", "7", "x"], 2, err=r"not a 32-bit integer"),
    C("number negative value", ["number", "--style", "0", "-5"], 0, out=r"^-5\n$"),
    C("font bad size", ["font", "--size", "0", "Arial"], 2, err=r"--size"),
    C("font name too long", ["font", "x" * 40], 2, err=r"at most 31"),
    C("pattern negative type", ["pattern", "-1", "--out", os.path.join(WORK, "p.png")], 1),
    C("convert -l takes nothing else", ["convert", "-l", "-f", "cp1252"], 2, err=r"-l takes nothing"),
    C("convert one input", ["convert", "-f", "cp1252", "-t", "utf-8", "a", "b"], 2, err=r"one input"),
]


def check(case, got, want, what):
    if want is None:
        return None
    if callable(want):
        try:
            ok = want(got if what == "out" else got)
        except Exception as e:  # a parse error is a failure of the case
            return "%s: %r" % (what, e)
        return None if ok else "%s does not hold: %r" % (what, got[:400])
    text = got if isinstance(got, str) else got.decode("utf-8", "replace")
    pattern = want.decode("latin-1") if isinstance(want, bytes) else want
    if isinstance(want, bytes) and isinstance(got, bytes):
        ok = re.search(want, got, re.S) is not None
    else:
        ok = re.search(pattern, text, re.S) is not None
    return None if ok else "%s %r does not match %r" % (what, text[:400], pattern)


failures = []


def report(name, problem):
    if problem:
        failures.append("%s: %s" % (name, problem))
        print("FAIL", name, "-", problem)
    else:
        print("ok  ", name)


def run_cases():
    for c in CASES:
        out_file = open(c["stdout_file"], "wb") if c["stdout_file"] else None
        try:
            status, out, err, secs = run(c["args"], stdin=c["stdin"], env=c["env"], close=c["close"],
                                         stdout_file=out_file, timeout=10, program=c["program"])
        except subprocess.TimeoutExpired:
            report(c["name"], "did not end (blocked)")
            continue
        finally:
            if out_file:
                out_file.close()
        problem = None
        if status != c["expect"]:
            problem = "status %d, wanted %d; stderr %r" % (status, c["expect"], err[:300])
        problem = problem or check(c, out, c["out"], "out") or check(c, err, c["err"], "err")
        if not problem and c["limit"] and secs > c["limit"]:
            problem = "took %.2f s" % secs
        report(c["name"], problem)


def run_batches():
    """-j 4 prints exactly what -j 1 prints, over the samples many times over."""
    names = SAMPLE_FILES
    listing = ("\n".join(names * 12) + "\n").encode()
    for cmd in (["props"], ["props", "--json"], ["detect"], ["detect", "--json"]):
        outs = []
        for jobs in ("1", "4"):
            status, out, err, _ = run(cmd + ["-j", jobs, "--files-from", "-"], stdin=listing)
            outs.append((status, out))
        same = outs[0] == outs[1] and outs[0][1].count(b"\n") >= len(names) * 12
        report(" ".join(cmd) + " -j 4 == -j 1", None if same else "outputs differ")
        if "--json" in cmd:
            try:
                json_lines(outs[1][1])
                report(" ".join(cmd) + " strict JSON", None)
            except Exception as e:
                report(" ".join(cmd) + " strict JSON", repr(e))


def run_binary():
    """The program is a host of the shared library: linked to it, no iconv, relative run path."""
    ldd = subprocess.run(["ldd", A.ztsa], capture_output=True, text=True).stdout
    report("ldd shows libztutil.so", None if re.search(r"libztutil\.so", ldd) else ldd)
    for prog in (A.ztsa, A.installed):
        nm = subprocess.run(["nm", "-D", prog], capture_output=True, text=True).stdout
        nm += subprocess.run(["nm", prog], capture_output=True, text=True).stdout
        report("nm shows no iconv: " + prog, "iconv" if "iconv" in nm else None)
        dyn = subprocess.run(["readelf", "-d", prog], capture_output=True, text=True).stdout
        m = re.search(r"\((?:RUNPATH|RPATH)\)\s+Library r\w+: \[(.*)\]", dyn)
        entries = m.group(1).split(":") if m else []
        bad = [e for e in entries if not e.startswith("$ORIGIN")]
        report("run path relative: " + prog, None if entries and not bad else "run path %r" % entries)


def run_sigpipe():
    """A reader that goes away ends the run quietly, also when the parent ignores SIGPIPE."""
    for ignored in (False, True):
        def child():
            if ignored:
                signal.signal(signal.SIGPIPE, signal.SIG_IGN)
        p = subprocess.Popen([A.ztsa, "convert", "-j", "1", "-f", "utf-8", "-t", "utf-16le", BIG_JA],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=ENV, preexec_fn=child)
        p.stdout.read(10)
        p.stdout.close()
        err = p.stderr.read().decode()
        status = p.wait(timeout=30)
        report("SIGPIPE quiet" + (" (ignored by the parent)" if ignored else ""),
               None if not err and status != 0 else "status %d, stderr %r" % (status, err))


def run_progress():
    """A progress line on a terminal, and none when standard error is not one."""
    import pty
    master, slave = pty.openpty()
    names = ("\n".join(SAMPLE_FILES * 4) + "\n").encode()
    p = subprocess.run([A.ztsa, "props", "--files-from", "-", "-j", "2"], input=names,
                       stdout=subprocess.DEVNULL, stderr=slave, env=ENV, timeout=60)
    os.close(slave)
    seen = b""
    try:
        while True:
            chunk = os.read(master, 65536)
            if not chunk:
                break
            seen += chunk
    except OSError:
        pass
    os.close(master)
    report("progress line on a terminal",
           None if re.search(rb"\d+/\d+ files, \d+ files/s", seen) else "stderr %r" % seen[:200])
    status, out, err, _ = run(["props", "--files-from", "-"], stdin=names)
    report("no progress line off a terminal", None if "files/s" not in err else err[:200])


def run_installed_alone():
    """The installed program never falls back to the build tree: without its module directory
    beside it, it says so."""
    prefix = os.path.join(WORK, "bare")
    os.makedirs(os.path.join(prefix, "bin"))
    os.makedirs(os.path.join(prefix, "lib"))
    shutil.copy2(A.installed, os.path.join(prefix, "bin", "ztsa"))
    dyn = subprocess.run(["readelf", "-d", A.installed], capture_output=True, text=True).stdout
    needed = re.search(r"\(NEEDED\)\s+Shared library: \[(libztutil[^\]]*)\]", dyn).group(1)
    shutil.copy2(A.library, os.path.join(prefix, "lib", needed))
    status, out, err, _ = run(["detect", sample("letter.doc")], program=os.path.join(prefix, "bin", "ztsa"))
    report("installed ztsa without modules",
           None if status == 2 and "lib/ztutil" in err and "jxad.dll" in err else "%d %r" % (status, err))


def run_manual():
    """The manual page renders without a single warning."""
    if not shutil.which("groff"):
        return
    p = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z", os.path.join(A.source, "docs", "ztsa.1")],
                       capture_output=True, text=True)
    report("manual page renders cleanly", None if p.returncode == 0 and not p.stderr else p.stderr)


def run_relocation():
    """An installed tree works from anywhere, and again after the whole prefix has moved."""
    prefix = os.path.join(WORK, "prefix")
    os.makedirs(os.path.join(prefix, "bin"))
    os.makedirs(os.path.join(prefix, "lib"))
    shutil.copy2(A.installed, os.path.join(prefix, "bin", "ztsa"))
    # The library under the name the program asks for (its SONAME).
    dyn = subprocess.run(["readelf", "-d", A.installed], capture_output=True, text=True).stdout
    needed = re.search(r"\(NEEDED\)\s+Shared library: \[(libztutil[^\]]*)\]", dyn).group(1)
    shutil.copy2(A.library, os.path.join(prefix, "lib", needed))
    shutil.copytree(A.modules, os.path.join(prefix, "lib", "ztutil"))
    for where in ("installed", "moved"):
        if where == "moved":
            moved = os.path.join(WORK, "elsewhere")
            os.rename(prefix, moved)
            prefix = moved
        prog = os.path.join(prefix, "bin", "ztsa")
        status, out, err, _ = run(["detect", sample("letter.doc")], program=prog)
        report("relocatable ztsa, " + where + " detect",
               None if status == 0 and b"Word document" in out else "%d %r %r" % (status, out, err))
        status, out, err, _ = run(["props", "--json", sample("letter.docx")], program=prog)
        report("relocatable ztsa, " + where + " props",
               None if status == 0 and title_of(out) == "Quarterly Letter" else "%d %r" % (status, err))


def run_parallel():
    """The README's GNU parallel example, on this machine: the corpus in chunks of names over
    local job slots (with ssh hosts it is the same line with -S), each chunk one ztsa run."""
    if not shutil.which("parallel"):
        report("GNU parallel example", "GNU parallel is not installed (Debian package parallel)")
        return
    names = SAMPLE_FILES
    listing = ("\n".join(names * 3) + "\n").encode()
    env = dict(ENV, ZTUTIL_MODULES=A.modules)
    p = subprocess.run(["parallel", "--will-cite", "--pipe", "-N", "5", "-j", "3", "--keep-order",
                        A.ztsa, "props", "--json", "--files-from", "-"],
                       input=listing, capture_output=True, env=env, timeout=120)
    try:
        objs = json_lines(p.stdout)
        files = [o["file"] for o in objs]
        problem = None if files == names * 3 else "files %r" % files[:5]
    except Exception as e:
        problem = repr(e)
    report("GNU parallel example", problem)


if A.group == "parallel":
    run_parallel()
else:
    run_cases()
    run_batches()
    run_binary()
    run_progress()
    run_sigpipe()
    run_installed_alone()
    run_manual()
    run_relocation()

shutil.rmtree(WORK, ignore_errors=True)
if failures:
    print("\n%d failed:\n  %s" % (len(failures), "\n  ".join(failures)))
    sys.exit(1)
print("all passed")
