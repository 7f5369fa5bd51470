#!/usr/bin/env python3
"""The example host run as a user runs it: its results, exit status and messages, one table of
cases. Usage: host_test.py HOST MODULE_DIR SAMPLES_DIR"""
import os
import subprocess
import sys
import tempfile

HOST, MODULES, SAMPLES = sys.argv[1:4]


def sample(name):
    return os.path.join(SAMPLES, name)


# (description, arguments, environment additions, stdout target, expected status,
#  texts expected in stdout, texts expected in stderr)
CASES = [
    ("no arguments: usage", [], {}, None, 2, [], ["usage:"]),
    ("too many arguments: usage", ["a", "b", "c"], {}, None, 2, [], ["usage:"]),
    ("a module directory without jxad.dll gives no table, and says so",
     [sample("letter.doc"), SAMPLES], {}, None, 2, [],
     ["no services table", SAMPLES]),
    ("a missing module directory", [sample("letter.doc"), "/nonexistent/ztutil"], {}, None, 2,
     [], ["no services table"]),
    ("ZTUTIL_MODULES overrides the built-in directory",
     [sample("letter.doc")], {"ZTUTIL_MODULES": "/nonexistent/ztutil"}, None, 2, [],
     ["/nonexistent/ztutil"]),
    ("the argument overrides ZTUTIL_MODULES",
     [sample("truncated.doc"), MODULES], {"ZTUTIL_MODULES": "/nonexistent/ztutil"}, None, 1,
     ["truncated.doc: not recognised"], []),
    ("a missing document", [sample("missing.doc")], {}, None, 2, [], ["missing.doc: cannot open"]),
    ("a truncated compound file is not recognised", [sample("truncated.doc")], {}, None, 1,
     ["truncated.doc: not recognised"], []),
    ("an empty file is not recognised", [sample("empty.txt")], {}, None, 1,
     ["empty.txt: not recognised"], []),
    ("output that cannot be written", [sample("truncated.doc")], {}, "/dev/full", 2, [],
     ["cannot write the output"]),
    # Properties of compound files: every kind of value, read as UTF-16 and printed as UTF-8.
    ("a Word document in code page 1252", [sample("letter.doc")], {}, None, 0,
     ["letter.doc: format 100, reader kind 1\n", "  CodePage: 1252\n",
      "  Title: Quarterly Letter\n", "  Comments: A sample document for ztutil.\n",
      "  EditTime: 1:30:00\n", "  LastSave_DTM: 2024-01-15T10:30:00Z\n", "  PageCount: 2\n",
      "  ScaleCrop: false\n", "  Company: Example Ltd\n", "  Department: Finance\n",
      "  Reviewed: true\n", "  Priority: 2\n"], []),
    ("texts and user-defined names in code page 932", [sample("japanese.doc")], {}, None, 0,
     ["  Title: 報告書\n", "  Author: 山田太郎\n", "  Subject: 四半期の結果\n", "  部署: 経理\n",
      "  確認済み: true\n", "  優先度: 1\n"], []),
    ("texts and user-defined names in code page 1251", [sample("russian.doc")], {}, None, 0,
     ["  Title: Квартальный отчёт\n", "  Company: ООО «Пример»\n", "  Отдел: Бухгалтерия\n",
      "  Приоритет: 3\n"], []),
    ("a spreadsheet", [sample("budget.xls")], {}, None, 0,
     ["budget.xls: format 101, reader kind 2\n", "  Title: Budget 2024\n", "  Owner: Controlling\n",
      "  Year: 2024\n", "  Final: false\n"], []),
    # Other documents go through the summary modules, whose texts come as UTF-16 too.
    ("an OOXML document", [sample("letter.docx")], {}, None, 0,
     ["letter.docx: format 110, reader kind 1\n", "  Subject: Results for the first quarter\n",
      "  AppName: Microsoft Office Word\n", "  EditTime: 1:30:00\n"], []),
    ("an ODF spreadsheet with user-defined text, number and flag", [sample("budget.ods")], {},
     None, 0, ["  Keywords: budget; 2024\n", "  Owner: Controlling\n", "  Year: 2024\n",
               "  Final: false\n"], []),
    ("a PDF document in Cyrillic and Japanese", [sample("writers/gs-pdfmark.pdf")], {}, None, 0,
     ["format 130, reader kind 4\n", "  Title: Отчёт — 報告書\n", "  Author: Jérôme Müller\n"],
     []),
    ("an RTF document in Arabic", [sample("writers/lo-ar.rtf")], {}, None, 0,
     ["format 131, reader kind 5\n", "  Title: تقرير ربع سنوي\n", "  Department: المالية\n"], []),
    ("an HTML document", [sample("page.html")], {}, None, 0,
     ["page.html: format 132, reader kind 6\n", "  Title: Sample Page\n"], []),
    ("a recognised document without properties", [sample("notes.txt")], {}, None, 1,
     ["notes.txt: format 134, reader kind 1\n", "notes.txt: no summary properties\n"], []),
    ("the module directory from ZTUTIL_MODULES", [sample("letter.doc")],
     {"ZTUTIL_MODULES": MODULES}, None, 0, ["  Title: Quarterly Letter\n"], []),
]


def run(args, env_add, stdout_path):
    env = dict(os.environ)
    env.pop("ZTUTIL_MODULES", None)
    env.update(env_add)
    with tempfile.TemporaryFile() as err:
        if stdout_path:
            with open(stdout_path, "wb") as out:
                p = subprocess.run([HOST] + args, stdout=out, stderr=err, env=env, timeout=60)
            text = ""
        else:
            p = subprocess.run([HOST] + args, stdout=subprocess.PIPE, stderr=err, env=env,
                               timeout=60)
            text = p.stdout.decode("utf-8")
        err.seek(0)
        return p.returncode, text, err.read().decode("utf-8", "replace")


failures = 0
for what, args, env_add, stdout_path, status, outs, errs in CASES:
    rc, out, err = run(args, env_add, stdout_path)
    problems = []
    if rc != status:
        problems.append("status %d, expected %d" % (rc, status))
    problems += ["stdout lacks %r" % s for s in outs if s not in out]
    problems += ["stderr lacks %r" % s for s in errs if s not in err]
    if problems:
        failures += 1
        print("FAIL %s: %s\n--- stdout\n%s--- stderr\n%s" % (what, "; ".join(problems), out, err))
    else:
        print("ok   %s" % what)
sys.exit(1 if failures else 0)
