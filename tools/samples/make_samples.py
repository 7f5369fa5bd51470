#!/usr/bin/env python3
"""Writes the bundled sample documents (samples/) from scratch, with the standard library only.

The compound samples come from the small compound-file writer below (version 3, 512-byte
sectors); their property sets follow the published OLE property-set stream format. Everything
is deterministic: running the script again gives byte-identical files, which a test checks.

usage: make_samples.py [OUTDIR [FIXTUREDIR]]
    (default: the repository's samples/ and tests/detect/fixtures/, which holds variants that
    only the detector's tests use)
"""
import datetime
import os
import struct
import sys
import zipfile
import zlib

# ----------------------------------------------------------------------------------------------
# Compound files
# ----------------------------------------------------------------------------------------------

MINI = 64
CUTOFF = 4096
FREESECT, ENDOFCHAIN, FATSECT, NOSTREAM = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF


def _sectors(n, size):
    return (n + size - 1) // size


def _cfb_key(name):
    # Directory entries are ordered by name length first, then by upper-cased name.
    return (len(name), name.upper())


def write_compound(streams, clsid=b"\0" * 16, major=3):
    """streams: list of (name, bytes) in the root storage. Returns the file's bytes. Version 3
    has 512-byte sectors, version 4 sectors of 4096 bytes.

    Layout: header, FAT, mini FAT, regular streams, mini stream, directory. The directory comes
    last so that a file cut short loses it, as a damaged copy would.
    """
    SECTOR = 512 if major == 3 else 4096
    small = [(n, d) for n, d in streams if len(d) < CUTOFF]
    large = [(n, d) for n, d in streams if len(d) >= CUTOFF]

    # Mini stream: each small stream in whole 64-byte mini sectors.
    mini_data = b""
    mini_fat = []
    mini_start = {}
    for name, data in small:
        count = _sectors(len(data), MINI)
        mini_start[name] = len(mini_fat) if count else ENDOFCHAIN
        for i in range(count):
            mini_fat.append(len(mini_fat) + 1 if i < count - 1 else ENDOFCHAIN)
        mini_data += data + b"\0" * (count * MINI - len(data))

    entries = 1 + len(streams)
    dir_secs = _sectors(entries * 128, SECTOR)
    minifat_secs = _sectors(len(mini_fat) * 4, SECTOR)
    ministream_secs = _sectors(len(mini_data), SECTOR)
    large_secs = [_sectors(len(d), SECTOR) for _, d in large]
    body = minifat_secs + sum(large_secs) + ministream_secs + dir_secs
    fat_secs = 1
    while fat_secs * (SECTOR // 4) < fat_secs + body:
        fat_secs += 1
    assert fat_secs <= 109

    fat = []
    def chain(count):
        start = len(fat)
        for i in range(count):
            fat.append(start + i + 1 if i < count - 1 else ENDOFCHAIN)
        return start if count else ENDOFCHAIN

    fat.extend([FATSECT] * fat_secs)
    minifat_start = chain(minifat_secs)
    large_start = {}
    for (name, _), count in zip(large, large_secs):
        large_start[name] = chain(count)
    ministream_start = chain(ministream_secs)
    dir_start = chain(dir_secs)
    total = len(fat)
    fat.extend([FREESECT] * (fat_secs * (SECTOR // 4) - total))

    # Directory: the root, then the streams as a balanced binary tree in directory order
    # (all nodes black, which every reader accepts).
    order = sorted(range(len(streams)), key=lambda i: _cfb_key(streams[i][0]))
    left = {}
    right = {}
    def build(lo, hi):
        if lo >= hi:
            return NOSTREAM
        mid = (lo + hi) // 2
        node = order[mid] + 1
        left[node] = build(lo, mid)
        right[node] = build(mid + 1, hi)
        return node
    root_child = build(0, len(order))

    def entry(name, typ, lft, rgt, child, start, size, cls=b"\0" * 16):
        raw = name.encode("utf-16-le") + b"\0\0"
        assert len(raw) <= 64
        return (raw + b"\0" * (64 - len(raw)) +
                struct.pack("<HBBIII", len(raw), typ, 1, lft, rgt, child) + cls +
                struct.pack("<IQQIII", 0, 0, 0, start, size, 0))

    dir_bytes = entry("Root Entry", 5, NOSTREAM, NOSTREAM, root_child,
                      ministream_start if mini_data else ENDOFCHAIN, len(mini_data), clsid)
    for i, (name, data) in enumerate(streams):
        node = i + 1
        start = mini_start[name] if len(data) < CUTOFF else large_start[name]
        dir_bytes += entry(name, 2, left[node], right[node], NOSTREAM, start, len(data))
    while len(dir_bytes) < dir_secs * SECTOR:
        dir_bytes += entry("", 0, NOSTREAM, NOSTREAM, NOSTREAM, 0, 0)[:66] + b"\0\0" + \
            struct.pack("<III", NOSTREAM, NOSTREAM, NOSTREAM) + b"\0" * 48

    difat = list(range(fat_secs)) + [FREESECT] * (109 - fat_secs)
    header = (b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\0" * 16 +
              struct.pack("<HHHHH", 0x003E, major, 0xFFFE, 9 if major == 3 else 12, 6) + b"\0" * 6 +
              struct.pack("<IIIIIIIII", 0 if major == 3 else dir_secs, fat_secs, dir_start, 0, CUTOFF,
                          minifat_start if mini_fat else ENDOFCHAIN, minifat_secs,
                          ENDOFCHAIN, 0) +
              struct.pack("<109I", *difat))
    assert len(header) == 512
    header += b"\0" * (SECTOR - 512)  # version 4: the header fills the first sector

    def padded(b, count):
        return b + b"\0" * (count * SECTOR - len(b))

    out = header
    out += b"".join(struct.pack("<I", x) for x in fat)
    mf = mini_fat + [FREESECT] * (minifat_secs * (SECTOR // 4) - len(mini_fat))
    out += b"".join(struct.pack("<I", x) for x in mf)
    for (_, data), count in zip(large, large_secs):
        out += padded(data, count)
    out += padded(mini_data, ministream_secs)
    out += dir_bytes
    assert len(out) == SECTOR + total * SECTOR
    return out


# ----------------------------------------------------------------------------------------------
# Property sets
# ----------------------------------------------------------------------------------------------

def guid(text):
    a, b, c, d, e = text.split("-")
    return struct.pack("<IHH", int(a, 16), int(b, 16), int(c, 16)) + bytes.fromhex(d + e)

FMTID_SI = guid("F29F85E0-4FF9-1068-AB91-08002B27B3D9")
FMTID_DSI = guid("D5CDD502-2E9C-101B-9397-08002B2CF9AE")
FMTID_USER = guid("D5CDD505-2E9C-101B-9397-08002B2CF9AE")

VT_I2, VT_I4, VT_BOOL, VT_LPSTR, VT_FILETIME = 2, 3, 11, 30, 64


def _pad4(b):
    return b + b"\0" * (-len(b) % 4)


def value(vt, v, codepage):
    if vt == VT_I2:
        return struct.pack("<HHhH", vt, 0, v, 0)
    if vt == VT_I4:
        return struct.pack("<HHi", vt, 0, v)
    if vt == VT_BOOL:
        return struct.pack("<HHHH", vt, 0, 0xFFFF if v else 0, 0)
    if vt == VT_FILETIME:
        return struct.pack("<HHQ", vt, 0, v)
    if vt == VT_LPSTR:
        raw = v.encode(codepage) + b"\0"
        return _pad4(struct.pack("<HHI", vt, 0, len(raw)) + raw)
    raise ValueError(vt)


def section(props, codepage, dictionary=None):
    """props: list of (id, vt, value). A dictionary (id -> name) becomes property 0 and comes
    first, straight after the id/offset pairs, where readers expect it."""
    items = []
    if dictionary is not None:
        d = struct.pack("<I", len(dictionary))
        for pid, name in dictionary:
            raw = name.encode(codepage) + b"\0"
            d += struct.pack("<II", pid, len(raw)) + raw
        items.append((0, _pad4(d)))
    items += [(pid, value(vt, v, codepage)) for pid, vt, v in props]
    head = 8 + 8 * len(items)
    pairs = b""
    body = b""
    for pid, raw in items:
        pairs += struct.pack("<II", pid, head + len(body))
        body += raw
    return struct.pack("<II", head + len(body), len(items)) + pairs + body


def property_set(sections):
    """sections: list of (fmtid, bytes). Byte order FE FF, version 0, a Windows system id."""
    out = struct.pack("<HHI", 0xFFFE, 0, 0x00020006) + b"\0" * 16 + struct.pack("<I", len(sections))
    offset = 28 + 20 * len(sections)
    table = b""
    for fmtid, raw in sections:
        table += fmtid + struct.pack("<I", offset)
        offset += len(raw)
    return out + table + b"".join(raw for _, raw in sections)


def filetime(y, mo, d, h=0, mi=0, s=0):
    t = datetime.datetime(y, mo, d, h, mi, s, tzinfo=datetime.timezone.utc)
    return (int(t.timestamp()) + 11644473600) * 10_000_000


def minutes(n):
    return n * 60 * 10_000_000


def summary_streams(p, codepage):
    cp = "cp%d" % codepage
    si = [(1, VT_I2, codepage),
          (2, VT_LPSTR, p["title"]), (3, VT_LPSTR, p["subject"]), (4, VT_LPSTR, p["author"]),
          (5, VT_LPSTR, p["keywords"]), (6, VT_LPSTR, p["comments"]),
          (7, VT_LPSTR, p["template"]), (8, VT_LPSTR, p["lastauthor"]),
          (9, VT_LPSTR, p["revision"]),
          (10, VT_FILETIME, minutes(p["edit_minutes"])),
          (11, VT_FILETIME, filetime(*p["printed"])),
          (12, VT_FILETIME, filetime(*p["created"])),
          (13, VT_FILETIME, filetime(*p["saved"])),
          (14, VT_I4, p["pages"]), (15, VT_I4, p["words"]), (16, VT_I4, p["chars"]),
          (18, VT_LPSTR, p["app"]), (19, VT_I4, p["security"])]
    dsi = [(1, VT_I2, codepage), (2, VT_LPSTR, p["category"])]
    if "target" in p:
        dsi.append((3, VT_LPSTR, p["target"]))
    dsi += [(4, VT_I4, p["bytes"]), (5, VT_I4, p["lines"]), (6, VT_I4, p["paragraphs"])]
    if "slides" in p:
        dsi += [(7, VT_I4, p["slides"]), (8, VT_I4, p["notes"])]
    dsi += [(11, VT_BOOL, False), (14, VT_LPSTR, p["manager"]), (15, VT_LPSTR, p["company"]),
            (16, VT_BOOL, False)]
    user = p["user"]
    user_props = [(1, VT_I2, codepage)] + [(2 + i, vt, v) for i, (_, vt, v) in enumerate(user)]
    dictionary = [(2 + i, name) for i, (name, _, _) in enumerate(user)]
    si_stream = property_set([(FMTID_SI, section(si, cp))])
    dsi_stream = property_set([(FMTID_DSI, section(dsi, cp)),
                               (FMTID_USER, section(user_props, cp, dictionary))])
    return [("\x05SummaryInformation", si_stream), ("\x05DocumentSummaryInformation", dsi_stream)]


# ----------------------------------------------------------------------------------------------
# The documents
# ----------------------------------------------------------------------------------------------

LETTER = {
    "title": "Quarterly Letter", "subject": "Results for the first quarter",
    "author": "Alice Example", "keywords": "letter; quarter; results",
    "comments": "A sample document for ztutil.", "template": "Normal.dot",
    "lastauthor": "Bob Example", "revision": "3", "edit_minutes": 90,
    "printed": (2024, 1, 14, 16, 0, 0), "created": (2024, 1, 10, 9, 0, 0),
    "saved": (2024, 1, 15, 10, 30, 0), "pages": 2, "words": 345, "chars": 1890,
    "app": "Microsoft Word 8.0", "security": 0,
    "category": "Correspondence", "manager": "Carol Example", "company": "Example Ltd",
    "bytes": 23040, "lines": 40, "paragraphs": 12,
    "user": [("Department", VT_LPSTR, "Finance"), ("Reviewed", VT_BOOL, True),
             ("Priority", VT_I4, 2)],
}

BUDGET = {
    "title": "Budget 2024", "subject": "Annual budget", "author": "Dan Example",
    "keywords": "budget; 2024", "comments": "A sample workbook for ztutil.", "template": "",
    "lastauthor": "Eve Example", "revision": "1", "edit_minutes": 45,
    "printed": (2024, 2, 1, 8, 0, 0), "created": (2024, 1, 20, 14, 0, 0),
    "saved": (2024, 2, 2, 11, 15, 0), "pages": 0, "words": 0, "chars": 0,
    "app": "Microsoft Excel", "security": 2,
    "category": "Finance", "manager": "Carol Example", "company": "Example Ltd",
    "bytes": 0, "lines": 0, "paragraphs": 0,
    "user": [("Owner", VT_LPSTR, "Controlling"), ("Year", VT_I4, 2024),
             ("Final", VT_BOOL, False)],
}

SLIDES = {
    "title": "Product Overview", "subject": "Sales presentation", "author": "Frank Example",
    "keywords": "slides; product", "comments": "A sample presentation for ztutil.",
    "template": "Blank", "lastauthor": "Grace Example", "revision": "7", "edit_minutes": 120,
    "printed": (2024, 3, 4, 9, 0, 0), "created": (2024, 3, 1, 13, 0, 0),
    "saved": (2024, 3, 5, 17, 45, 0), "pages": 0, "words": 150, "chars": 0,
    "app": "Microsoft PowerPoint", "security": 0,
    "category": "Sales", "target": "On-screen Show", "manager": "Carol Example",
    "company": "Example Ltd", "bytes": 0, "lines": 0, "paragraphs": 14, "slides": 3, "notes": 1,
    "user": [("Audience", VT_LPSTR, "Customers"), ("Version", VT_I4, 5),
             ("Approved", VT_BOOL, True)],
}

JAPANESE = dict(LETTER, title="報告書", author="山田太郎", subject="四半期の結果",
                lastauthor="佐藤花子", app="Microsoft Word 8.0",
                user=[("部署", VT_LPSTR, "経理"), ("確認済み", VT_BOOL, True),
                      ("優先度", VT_I4, 1)])

# Cyrillic texts in code page 1251: a second non-Latin script, in a one-byte code page.
RUSSIAN = dict(LETTER, title="Квартальный отчёт", author="Иван Петров", subject="Итоги квартала",
               lastauthor="Мария Иванова", company="ООО «Пример»",
               user=[("Отдел", VT_LPSTR, "Бухгалтерия"), ("Проверено", VT_BOOL, True),
                     ("Приоритет", VT_I4, 3)])

CLSID_WORD = guid("00020906-0000-0000-C000-000000000046")
CLSID_EXCEL = guid("00020820-0000-0000-C000-000000000046")
CLSID_POWERPOINT = guid("64818D10-4F9B-11CF-86EA-00AA00B929E8")


def word_stream(text):
    # FibBase of Word 97 and later: wIdent, nFib 0x00C1, lid en-US, flags with fWhichTblStm
    # (the table stream is "1Table"), nFibBack 0x00BF; the text follows at 0x800.
    fib = struct.pack("<HHHHHHHHIBBHH", 0xA5EC, 0x00C1, 0, 0x0409, 0, 0x0200, 0x00BF,
                      0, 0, 0, 0, 0, 0)
    body = text.encode("cp1252")
    data = fib + b"\0" * (0x800 - len(fib)) + body
    return data + b"\0" * (4608 - len(data))


def excel_stream():
    def rec(t, data=b""):
        return struct.pack("<HH", t, len(data)) + data
    bof_globals = rec(0x0809, struct.pack("<HHHHII", 0x0600, 0x0005, 0x0DBB, 0x07CC, 0, 0x06))
    bof_sheet = rec(0x0809, struct.pack("<HHHHII", 0x0600, 0x0010, 0x0DBB, 0x07CC, 0, 0x06))
    codepage = rec(0x0042, struct.pack("<H", 1200))
    sheet_name = "Sheet1".encode("latin-1")
    boundsheet = rec(0x0085, struct.pack("<IBBBB", 0, 0, 0, len(sheet_name), 0) + sheet_name)
    number = rec(0x0203, struct.pack("<HHHd", 0, 0, 0, 1234.5))
    return bof_globals + codepage + boundsheet + rec(0x000A) + bof_sheet + number + rec(0x000A)


def powerpoint_streams():
    doc = struct.pack("<HHI", 0x000F, 0x03E8, 8) + struct.pack("<HHI", 0x0001, 0x03E9, 0)
    user = b"Frank"
    atom_body = struct.pack("<IIIHHHBBH", 0x14, 0xE391C05F, 0, len(user), 0x03F4, 3, 0, 0, 0) + \
        user + struct.pack("<I", 8)
    current = struct.pack("<HHI", 0x0000, 0x0FF6, len(atom_body)) + atom_body
    return [("PowerPoint Document", doc), ("Current User", current)]


def doc_file(props, codepage, text):
    table = b"\0" * 512
    return write_compound([("WordDocument", word_stream(text)), ("1Table", table)] +
                          summary_streams(props, codepage), CLSID_WORD)


# ----------------------------------------------------------------------------------------------
# Packages
# ----------------------------------------------------------------------------------------------

ZIP_DATE = (2024, 1, 15, 10, 30, 0)


def write_zip(members, stored_first=False):
    import io
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        for i, (name, data) in enumerate(members):
            info = zipfile.ZipInfo(name, ZIP_DATE)
            info.compress_type = zipfile.ZIP_STORED if (stored_first and i == 0) else zipfile.ZIP_DEFLATED
            info.create_system = 0
            info.external_attr = 0
            z.writestr(info, data.encode("utf-8") if isinstance(data, str) else data)
    return buf.getvalue()


XML_HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'


def core_xml(p):
    return XML_HEAD + (
        '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties"'
        ' xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/"'
        ' xmlns:dcmitype="http://purl.org/dc/dcmitype/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">'
        '<dc:title>{title}</dc:title><dc:subject>{subject}</dc:subject><dc:creator>{author}</dc:creator>'
        '<cp:keywords>{keywords}</cp:keywords><dc:description>{comments}</dc:description>'
        '<cp:lastModifiedBy>{lastauthor}</cp:lastModifiedBy><cp:revision>{revision}</cp:revision>'
        '<cp:lastPrinted>{printed}</cp:lastPrinted>'
        '<dcterms:created xsi:type="dcterms:W3CDTF">{created}</dcterms:created>'
        '<dcterms:modified xsi:type="dcterms:W3CDTF">{saved}</dcterms:modified>'
        '<cp:category>{category}</cp:category></cp:coreProperties>').format(**p)


def app_xml(p):
    return XML_HEAD + (
        '<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"'
        ' xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes">'
        '<Template>{template}</Template><TotalTime>{edit_minutes}</TotalTime><Pages>{pages}</Pages>'
        '<Words>{words}</Words><Characters>{chars}</Characters><Application>{app}</Application>'
        '<DocSecurity>{security}</DocSecurity><Lines>{lines}</Lines><Paragraphs>{paragraphs}</Paragraphs>'
        '<Manager>{manager}</Manager><Company>{company}</Company><AppVersion>16.0000</AppVersion>'
        '</Properties>').format(**p)


def iso(t):
    return "%04d-%02d-%02dT%02d:%02d:%02dZ" % t


def ooxml_props(p, app):
    q = dict(p, printed=iso(p["printed"]), created=iso(p["created"]), saved=iso(p["saved"]), app=app)
    return [("docProps/core.xml", core_xml(q)), ("docProps/app.xml", app_xml(q))]


def content_types(main_part, main_type):
    return XML_HEAD + (
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/{0}" ContentType="{1}"/>'
        '<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>'
        '<Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/>'
        '</Types>').format(main_part, main_type)


def package_rels(main_part):
    return XML_HEAD + (
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="{0}"/>'
        '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>'
        '<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties" Target="docProps/app.xml"/>'
        '</Relationships>').format(main_part)


def docx_file(p):
    doc = XML_HEAD + (
        '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
        '<w:body><w:p><w:r><w:t>Dear reader, the first quarter went well.</w:t></w:r></w:p></w:body></w:document>')
    return write_zip([
        ("[Content_Types].xml", content_types(
            "word/document.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml")),
        ("_rels/.rels", package_rels("word/document.xml")),
        ("word/document.xml", doc)] + ooxml_props(p, "Microsoft Office Word"))


def xlsx_file(p):
    wb = XML_HEAD + (
        '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
        ' xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
        '<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>')
    rels = XML_HEAD + (
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
        '</Relationships>')
    sheet = XML_HEAD + (
        '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
        '<row r="1"><c r="A1"><v>1234.5</v></c></row></sheetData></worksheet>')
    ct = content_types("xl/workbook.xml",
                       "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml")
    ct = ct.replace("</Types>", '<Override PartName="/xl/worksheets/sheet1.xml" ContentType='
                    '"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>')
    return write_zip([("[Content_Types].xml", ct), ("_rels/.rels", package_rels("xl/workbook.xml")),
                      ("xl/workbook.xml", wb), ("xl/_rels/workbook.xml.rels", rels),
                      ("xl/worksheets/sheet1.xml", sheet)] + ooxml_props(p, "Microsoft Excel"))


def odf_meta(p, stats):
    def t(x):
        return "%04d-%02d-%02dT%02d:%02d:%02d" % x
    user = "".join('<meta:user-defined meta:name="%s" meta:value-type="%s">%s</meta:user-defined>' % u
                   for u in p["odf_user"])
    return XML_HEAD.replace(' standalone="yes"', "") + (
        '<office:document-meta xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"'
        ' xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0"'
        ' xmlns:dc="http://purl.org/dc/elements/1.1/" office:version="1.3"><office:meta>'
        '<meta:generator>ztutil sample generator</meta:generator>'
        '<dc:title>{title}</dc:title><dc:subject>{subject}</dc:subject>'
        '<dc:description>{comments}</dc:description><meta:keyword>{keywords}</meta:keyword>'
        '<meta:initial-creator>{author}</meta:initial-creator><dc:creator>{lastauthor}</dc:creator>'
        '<meta:creation-date>{created}</meta:creation-date><dc:date>{saved}</dc:date>'
        '<meta:print-date>{printed}</meta:print-date>'
        '<meta:editing-cycles>{revision}</meta:editing-cycles>'
        '<meta:editing-duration>PT{edit_minutes}M</meta:editing-duration>'
        '<meta:document-statistic {stats}/>{userdefined}</office:meta></office:document-meta>').format(
            stats=stats, userdefined=user, **dict(p, created=t(p["created"]), saved=t(p["saved"]),
                                           printed=t(p["printed"])))


def odf_file(mimetype, content_body, meta):
    manifest = XML_HEAD.replace(' standalone="yes"', "") + (
        '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">'
        '<manifest:file-entry manifest:full-path="/" manifest:media-type="{0}"/>'
        '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
        '<manifest:file-entry manifest:full-path="meta.xml" manifest:media-type="text/xml"/>'
        '</manifest:manifest>').format(mimetype)
    content = XML_HEAD.replace(' standalone="yes"', "") + (
        '<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"'
        ' xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"'
        ' xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" office:version="1.3">'
        '<office:body>%s</office:body></office:document-content>') % content_body
    return write_zip([("mimetype", mimetype), ("META-INF/manifest.xml", manifest),
                      ("content.xml", content), ("meta.xml", meta)], stored_first=True)


def pdf_file():
    objs = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        b" /Resources << /Font << /F1 5 0 R >> >> >>",
        None,
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        b"<< /Title (Annual Report) /Author (Alice Example) /Subject (Results)"
        b" /Keywords (report; annual) /Creator (ztutil sample generator)"
        b" /CreationDate (D:20240110090000Z) /ModDate (D:20240115103000Z) >>",
    ]
    stream = b"BT /F1 24 Tf 72 720 Td (Annual Report) Tj ET"
    objs[3] = b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream"
    out = b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"
    offsets = []
    for i, o in enumerate(objs):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % (i + 1) + o + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
    for off in offsets:
        out += b"%010d 00000 n \n" % off
    out += b"trailer\n<< /Size %d /Root 1 0 R /Info 6 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objs) + 1, xref)
    return out


RTF = (r"{\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\froman Times New Roman;}}"
       r"{\info{\title Meeting Memo}{\subject Planning}{\author Alice Example}"
       r"{\operator Bob Example}{\keywords memo; planning}{\doccomm A sample RTF document for ztutil.}"
       r"{\creatim\yr2024\mo1\dy10\hr9\min0}{\revtim\yr2024\mo1\dy15\hr10\min30}"
       r"{\nofpages1}{\nofwords42}{\nofchars230}{\version2}}"
       "\n" r"\f0\fs24 The planning meeting moves to Thursday.\par" "\n}\n")

HTML = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Sample Page</title>
<meta name="author" content="Alice Example">
<meta name="description" content="A sample HTML document for ztutil.">
</head>
<body>
<h1>Sample Page</h1>
<p>Caf\u00e9 prices rose by 5&nbsp;% this year.</p>
</body>
</html>
"""

TEXT = """Notes for the planning meeting

1. Budget review
2. Product overview
3. Any other business
"""


def png_file():
    w = h = 16
    rows = b""
    for y in range(h):
        rows += b"\0" + b"".join(bytes((x * 16, y * 16, 128)) for x in range(w))
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def word_stream_with(ident, nfib, flags):
    data = bytearray(word_stream("Text"))
    struct.pack_into("<HH", data, 0, ident, nfib)
    struct.pack_into("<H", data, 10, flags)
    return bytes(data)


def ole_fixture(streams, major=3):
    return write_compound(streams + summary_streams(LETTER, 1252), major=major)


def odf_fixture(mimetype):
    return odf_file(mimetype, "<office:text/>", odf_meta(dict(LETTER, odf_user=[]), 'meta:page-count="1"'))


def ooxml_fixture(parts):
    ct = content_types(parts[0][0], "application/xml")
    return write_zip([("[Content_Types].xml", ct), ("_rels/.rels", package_rels(parts[0][0]))] + parts)


def fixtures():
    """Test-only variants that the detector's tests need beside the samples."""
    bof = lambda vers: struct.pack("<HHHHHHII", 0x0809, 16, vers, 0x0005, 0x0DBB, 0x07CC, 0, 6)
    ppt = powerpoint_streams()
    cur = bytearray(ppt[1][1])
    struct.pack_into("<I", cur, 12, 0xF3D1C4DF)
    xml = XML_HEAD + "<root/>"
    return {
        "word6.doc": ole_fixture([("WordDocument", word_stream_with(0xA5DC, 0x0065, 0x0200))]),
        "encrypted.doc": ole_fixture([("WordDocument", word_stream_with(0xA5EC, 0x00C1, 0x0300))]),
        "v4.doc": ole_fixture([("WordDocument", word_stream("Text")), ("1Table", b"\0" * 512)], major=4),
        "book5.xls": ole_fixture([("Book", bof(0x0500) + struct.pack("<HH", 0x000A, 0))]),
        "encrypted.xls": ole_fixture([("Workbook", bof(0x0600) + struct.pack("<HHHHH", 0x002F, 6, 1, 1, 1) +
                                      struct.pack("<HH", 0x000A, 0))]),
        "encrypted.ppt": ole_fixture([ppt[0], ("Current User", bytes(cur))]),
        "drawing.vsd": ole_fixture([("VisioDocument", b"Visio (TM) Drawing\r\n" + b"\0" * 100)]),
        "package.cfb": ole_fixture([("EncryptionInfo", b"\x04\x00\x04\x00" + b"\0" * 60),
                                    ("EncryptedPackage", b"\0" * 200)]),
        "other.cfb": ole_fixture([("Contents", b"\0" * 100)]),
        "slides.pptx": ooxml_fixture([("ppt/presentation.xml", xml), ("ppt/slides/slide1.xml", xml)]),
        "macros.docm": ooxml_fixture([("word/document.xml", xml), ("word/vbaProject.bin", b"\xd0\xcf")]),
        "binary.xlsb": ooxml_fixture([("xl/workbook.bin", b"\x83\x01\x00")]),
        "drawing.vsdx": ooxml_fixture([("visio/document.xml", xml)]),
        "renamed.docx": ooxml_fixture([("word/main.xml", xml)]),
        "template.ott": odf_fixture("application/vnd.oasis.opendocument.text-template"),
        "writer.sxw": odf_fixture("application/vnd.sun.xml.writer"),
        "slides.odp": odf_fixture("application/vnd.oasis.opendocument.presentation"),
        "drawing.odg": odf_fixture("application/vnd.oasis.opendocument.graphics"),
        "formula.odf": odf_fixture("application/vnd.oasis.opendocument.formula"),
        "deflated-mimetype.odt": write_zip([("mimetype", "application/vnd.oasis.opendocument.text"),
                                            ("content.xml", xml)]),
        "archive.zip": write_zip([("readme.txt", "Just an archive.\n")]),
    }


def write_all(out, files):
    os.makedirs(out, exist_ok=True)
    for name, data in sorted(files.items()):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


def main():
    if len(sys.argv) > 1 and sys.argv[1].startswith("-"):
        # An option is never a folder to write into.
        print("usage: make_samples.py [SAMPLES_DIR [FIXTURES_DIR]]", file=sys.stderr)
        sys.exit(0 if sys.argv[1] in ("-h", "--help") else 2)
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.join(here, "..", "..")
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "samples")
    fixture_out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, "tests", "detect", "fixtures")
    letter = doc_file(LETTER, 1252, "Dear reader, the first quarter went well.")
    files = {
        "letter.doc": letter,
        "japanese.doc": doc_file(JAPANESE, 932, "Sample"),
        "russian.doc": doc_file(RUSSIAN, 1251, "Sample"),
        "budget.xls": write_compound([("Workbook", excel_stream())] +
                                     summary_streams(BUDGET, 1252), CLSID_EXCEL),
        "slides.ppt": write_compound(powerpoint_streams() + summary_streams(SLIDES, 1252),
                                     CLSID_POWERPOINT),
        # Cut inside the regular streams: the header is whole, the directory is gone.
        "truncated.doc": letter[:len(letter) // 2],
        "empty.txt": b"",
        "report.pdf": pdf_file(),
        "memo.rtf": RTF.encode("ascii"),
        "page.html": HTML.encode("utf-8"),
        "notes.txt": TEXT.encode("ascii"),
        "logo.png": png_file(),
        "letter.docx": docx_file(LETTER),
        "budget.xlsx": xlsx_file(BUDGET),
    }
    odt_props = dict(LETTER, odf_user=[("Department", "string", "Finance"),
                                       ("Reviewed", "boolean", "true"),
                                       ("Priority", "float", "2")])
    files["letter.odt"] = odf_file(
        "application/vnd.oasis.opendocument.text",
        "<office:text><text:p>Dear reader, the first quarter went well.</text:p></office:text>",
        odf_meta(odt_props, 'meta:page-count="2" meta:paragraph-count="12" meta:word-count="345"'
                            ' meta:character-count="1890"'))
    ods_props = dict(BUDGET, odf_user=[("Owner", "string", "Controlling"), ("Year", "float", "2024"),
                                       ("Final", "boolean", "false")])
    files["budget.ods"] = odf_file(
        "application/vnd.oasis.opendocument.spreadsheet",
        '<office:spreadsheet><table:table table:name="Sheet1"><table:table-row>'
        '<table:table-cell office:value-type="float" office:value="1234.5"/>'
        '</table:table-row></table:table></office:spreadsheet>',
        odf_meta(ods_props, 'meta:table-count="1" meta:cell-count="1" meta:object-count="0"'))
    write_all(out, files)
    write_all(fixture_out, fixtures())


if __name__ == "__main__":
    main()
