#!/usr/bin/env bash
# Makes samples/writers/: documents written by real writers on this machine, with metadata set
# here. LibreOffice (headless) exports a flat ODF text document with Japanese, Arabic and Cyrillic
# metadata to PDF, RTF and HTML; ghostscript's ps2pdf turns a PostScript file with a pdfmark
# DOCINFO into a PDF. The build and the tests never run this script: they read what it made.
#
#   tools/samples/make_writer_samples.sh [OUTDIR]     (default: samples/writers)
#
# Needs: libreoffice-writer-nogui, ghostscript.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:-$here/samples/writers}"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A flat ODF text document: NAME TITLE SUBJECT DESCRIPTION KEYWORDS AUTHOR LASTAUTHOR BODY
fodt() {
  local name="$1" title="$2" subject="$3" desc="$4" kw="$5" author="$6" last="$7" body="$8"
  cat > "$work/$name.fodt" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0"
 xmlns:dc="http://purl.org/dc/elements/1.1/"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:meta>
  <dc:title>$title</dc:title>
  <dc:subject>$subject</dc:subject>
  <dc:description>$desc</dc:description>
  <meta:keyword>$kw</meta:keyword>
  <meta:initial-creator>$author</meta:initial-creator>
  <dc:creator>$last</dc:creator>
  <meta:creation-date>2024-05-06T07:08:09</meta:creation-date>
  <dc:date>2024-06-07T10:11:12</dc:date>
  <meta:editing-cycles>3</meta:editing-cycles>
  <meta:user-defined meta:name="Department">$subject</meta:user-defined>
 </office:meta>
 <office:body><office:text><text:p>$body</text:p></office:text></office:body>
</office:document>
EOF
}

fodt ja "報告書：四半期の結果" "財務" "日本語のサンプル文書です。" "報告, 四半期" "山田太郎" "佐藤花子" "Sample"
fodt ar "تقرير ربع سنوي" "المالية" "وثيقة نموذجية باللغة العربية" "تقرير، ربع" "أحمد علي" "فاطمة حسن" "Sample"
fodt ru "Квартальный отчёт" "Финансы" "Пример документа на русском языке" "отчёт, квартал" "Иван Петров" "Мария Иванова" "Sample"

export HOME="$work/home"  # a private LibreOffice profile
for n in ja ar ru; do
  for fmt in pdf rtf html; do
    soffice --headless --norestore --convert-to "$fmt" --outdir "$work/out" "$work/$n.fodt" >/dev/null 2>&1
  done
  for fmt in pdf rtf html; do cp "$work/out/$n.$fmt" "$out/lo-$n.$fmt"; done
done

# ps2pdf: DOCINFO strings in PDFDocEncoding (Latin) and as UTF-16BE with a byte-order mark
# (Cyrillic and Japanese), as pdfmark allows.
cat > "$work/gs.ps" <<'EOF'
%!PS
[ /Title <FEFF041E04420447045104420020201400205831544A66F8>
  /Author (J\351r\364me M\374ller)
  /Subject (Ghostscript pdfmark sample)
  /Keywords <FEFF043E0442044704510442002C00205831544A>
  /Creator (ztutil sample script)
  /CreationDate (D:20240102030405+01'00')
  /ModDate (D:20240203040506Z)
  /DOCINFO pdfmark
/Helvetica findfont 12 scalefont setfont
72 720 moveto (Sample) show
showpage
72 720 moveto (Second page) show
showpage
EOF
ps2pdf -dPDFSETTINGS=/default "$work/gs.ps" "$out/gs-pdfmark.pdf"
# The same, encrypted: with an owner password only (anyone may open it: the user password is
# empty) and with a user password (it cannot be opened without one).
gs -q -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOwnerPassword=owner -dEncryptionR=3 -dKeyLength=128 \
  -sOutputFile="$out/gs-owner-only.pdf" "$work/gs.ps"
gs -q -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOwnerPassword=owner -sUserPassword=secret \
  -dEncryptionR=3 -dKeyLength=128 -sOutputFile="$out/gs-user-password.pdf" "$work/gs.ps"
ls -l "$out"
