/*
 * host.c -- a minimal host of the ztutil services library (C99).
 *
 * Creates a services table over the installed module directory, detects the format of one
 * document, reads its summary properties as 16-bit Unicode and prints them as UTF-8, then
 * releases everything. Every call that can fail is checked.
 *
 *     host FILE [MODULE_DIR]
 *
 * The module directory is MODULE_DIR, else the environment variable ZTUTIL_MODULES, else the
 * one the program was built for (ZTUTIL_MODULE_DIR: from find_package's ZTUTIL_MODULE_DIR or
 * `pkg-config --variable=moduledir ztutil`). Exit status: 0 properties printed, 1 document not
 * recognised or without properties, 2 usage or another error.
 *
 * Build it with CMake (examples/CMakeLists.txt) or with pkg-config:
 *     cc -std=c99 -DZTUTIL_MODULE_DIR="\"$(pkg-config --variable=moduledir ztutil)\"" \
 *        host.c $(pkg-config --cflags --libs ztutil) -o host
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "ztutil.h"

#ifndef ZTUTIL_MODULE_DIR
#define ZTUTIL_MODULE_DIR NULL /* none built in: the argument or ZTUTIL_MODULES is needed */
#endif

/* ---- UTF-16LE to UTF-8 ---------------------------------------------------------------- */

/* Writes one code point as UTF-8. */
static void PutCodePoint(unsigned long c, FILE *out) {
    if (c < 0x80) {
        putc((int)c, out);
    } else if (c < 0x800) {
        putc((int)(0xC0 | c >> 6), out);
        putc((int)(0x80 | (c & 0x3F)), out);
    } else if (c < 0x10000) {
        putc((int)(0xE0 | c >> 12), out);
        putc((int)(0x80 | (c >> 6 & 0x3F)), out);
        putc((int)(0x80 | (c & 0x3F)), out);
    } else {
        putc((int)(0xF0 | c >> 18), out);
        putc((int)(0x80 | (c >> 12 & 0x3F)), out);
        putc((int)(0x80 | (c >> 6 & 0x3F)), out);
        putc((int)(0x80 | (c & 0x3F)), out);
    }
}

/* Writes little-endian UTF-16 text, up to its 16-bit zero, as UTF-8. A surrogate without its
 * partner becomes U+FFFD. */
static void PutUtf16Le(const unsigned char *s, FILE *out) {
    for (;;) {
        unsigned long u = (unsigned long)s[0] | (unsigned long)s[1] << 8;
        if (u == 0) return;
        s += 2;
        if (u >= 0xD800 && u <= 0xDBFF) {
            unsigned long v = (unsigned long)s[0] | (unsigned long)s[1] << 8;
            if (v >= 0xDC00 && v <= 0xDFFF) {
                PutCodePoint(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00), out);
                s += 2;
                continue;
            }
            u = 0xFFFD;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        PutCodePoint(u, out);
    }
}

/* ---- Whether the texts came as UTF-16 ---------------------------------------------------- */

/* With CharsetInUse = CHARSET_UNICODE, the texts (and the names of user-defined properties) of
 * a list are UTF-16LE whenever the document's character set is known. A compound file's
 * property sets say it with their code page, which slot 92 maps to a CharsetId (0 for a code
 * page outside the library's map, such as 65001: then the texts are the stored bytes). Other
 * documents are read by the summary modules, which deliver UTF-16.
 * Returns 1 for UTF-16, 0 for stored bytes, -1 when the storage module cannot be used. */
static int TextsAreUtf16(ZAPIServices *t, IOObj *doc) {
    ZTHMODULE module = NULL;
    void *entry;
    ZTGetOLEInterface getInterface;
    OLEInterface ole;
    void *handle;
    int32_t language = 0, charset = 0;

    if (!t->ZTSALoadLibrary(t, "ztolefio.dll", &module)) return -1;
    entry = t->ZTSAGetProcAddress(t, module, "GetOLEInterface");
    if (!entry) return -1;
    /* ISO C has no cast between object and function pointers; the bytes are the address. */
    memcpy(&getInterface, &entry, sizeof getInterface);
    memset(&ole, 0, sizeof ole);
    getInterface(&ole);
    if (!ole.Open || !ole.Close) return -1;
    handle = ole.Open(doc, &t->Memory);
    if (!handle) return 1; /* not a compound file: a summary module reads it */
    t->GetPropertySetCodePage(t, &ole, handle, &language, &charset);
    ole.Close(handle);
    return charset != 0;
}

/* ---- Printing one property ------------------------------------------------------------- */

/* 8-byte file times: 100-nanosecond units, little-endian; since 1601 for dates. */
static unsigned long long FileTime(const PropertyEntry *e) {
    const unsigned char *p = (const unsigned char *)e->value;
    unsigned long long v = 0;
    int i;
    for (i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

static void PutText(const char *text, int utf16, FILE *out) {
    if (utf16)
        PutUtf16Le((const unsigned char *)text, out);
    else
        fputs(text, out); /* as stored: the document did not say in which character set */
}

static void PutProperty(int32_t index, const PropertyEntry *e, int utf16, FILE *out) {
    /* The 34 standard names are ASCII; user-defined names are texts like the values. */
    if (!e->name)
        fprintf(out, "  #%ld", (long)index);
    else if (index < PROPERTY_STANDARD_COUNT)
        fprintf(out, "  %s", e->name);
    else {
        fputs("  ", out);
        PutText(e->name, utf16, out);
    }
    fputs(": ", out);
    switch (e->type) {
    case PROPTYPE_TEXT:
        PutText((const char *)e->value, utf16, out);
        break;
    case PROPTYPE_INT:
        fprintf(out, "%ld", (long)(int32_t)e->value);
        break;
    case PROPTYPE_BOOL:
        fputs(e->value ? "true" : "false", out);
        break;
    case PROPTYPE_DOUBLE: {
        double d;
        memcpy(&d, (const void *)e->value, sizeof d);
        fprintf(out, "%.17g", d);
        break;
    }
    case PROPTYPE_TIME: {
        unsigned long long units = FileTime(e);
        unsigned long long seconds = units / 10000000u;
        if (index == 9) { /* EditTime is a duration */
            fprintf(out, "%llu:%02llu:%02llu", seconds / 3600, seconds / 60 % 60, seconds % 60);
        } else {
            /* 11644473600 seconds lie between 1601-01-01 and 1970-01-01. */
            time_t since1970 = (time_t)((long long)seconds - 11644473600LL);
            struct tm *tm = gmtime(&since1970);
            char buf[32];
            if (tm && strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", tm))
                fputs(buf, out);
            else
                fprintf(out, "(file time %llu)", units);
        }
        break;
    }
    default:
        fprintf(out, "(type %ld)", (long)e->type);
        break;
    }
    putc('\n', out);
}

/* ---- The host ------------------------------------------------------------------------ */

int main(int argc, char **argv) {
    const char *path, *moduleDir;
    ZAPIServices *t;
    InputStreamRec rec;
    IOObj *doc;
    DetectInfo info;
    PropertyList props;
    int status = 0, utf16;
    int32_t i;

    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: %s FILE [MODULE_DIR]\n", argv[0]);
        return 2;
    }
    path = argv[1];
    moduleDir = argc > 2 ? argv[2] : getenv("ZTUTIL_MODULES");
    if (!moduleDir || !*moduleDir) moduleDir = ZTUTIL_MODULE_DIR;
    if (!moduleDir) {
        fprintf(stderr, "%s: no module directory: give one or set ZTUTIL_MODULES\n", argv[0]);
        return 2;
    }

    /* The table loads the detector jxad.dll from the module directory; without it there is no
     * table. The platform heap serves its memory (no host allocator). */
    t = ZTSACreateZAPIServices(NULL, 0, moduleDir, NULL);
    if (!t) {
        fprintf(stderr, "%s: no services table: %s is not a module directory with jxad.dll\n",
                argv[0], moduleDir);
        return 2;
    }

    /* The document as an I/O object: a named input stream record, wrapped. */
    memset(&rec, 0, sizeof rec);
    if (!t->InitNamedInputStream(t, path, &rec)) {
        fprintf(stderr, "%s: %s: cannot make a stream\n", argv[0], path);
        ZTSADestroyZAPIServices(t);
        return 2;
    }
    doc = ZTSAInputStreamToInternal(t, &rec);
    if (!doc) {
        fprintf(stderr, "%s: out of memory\n", argv[0]);
        t->ReleaseNamedInputStream(t, &rec);
        ZTSADestroyZAPIServices(t);
        return 2;
    }
    if (!doc->Open(doc)) {
        fprintf(stderr, "%s: %s: cannot open\n", argv[0], path);
        doc->Destroy(doc);
        t->ReleaseNamedInputStream(t, &rec);
        ZTSADestroyZAPIServices(t);
        return 2;
    }

    memset(&info, 0, sizeof info);
    info.state = -1;
    info.stream = doc;
    info.services = t;
    memset(&props, 0, sizeof props);
    if (!ZTSAAutoDetect(t, &info)) {
        printf("%s: not recognised\n", path);
        status = 1;
    } else {
        printf("%s: format %ld, reader kind %ld\n", path, (long)info.format,
               (long)info.readerKind);
        utf16 = TextsAreUtf16(t, doc);
        /* Back to the start for the property readers (the detector restores the position, the
         * storage module need not). */
        if (utf16 < 0 || !doc->Seek(doc, 0, IO_SEEK_SET)) {
            fprintf(stderr, "%s: %s: the structured-storage module cannot be used\n", argv[0],
                    path);
            status = 2;
        } else {
            /* The lossless setting: texts as UTF-16LE, converted by nobody. Written directly:
             * SetCodePage (slot 91) takes CHARSET_UNICODE to mean the system's code page. */
            t->CharsetInUse = CHARSET_UNICODE;
            if (!t->GetSummaryProperties(t, doc, &props, 0)) {
                printf("%s: no summary properties\n", path);
                status = 1;
            } else {
                for (i = 0; i < props.count; ++i)
                    if (props.entries[i].present) PutProperty(i, &props.entries[i], utf16, stdout);
                /* The list's memory is the table's: released through the same slot. */
                t->GetSummaryProperties(t, doc, &props, 1);
            }
        }
    }

    if (doc->Close) doc->Close(doc);
    doc->Destroy(doc);
    if (!t->ReleaseNamedInputStream(t, &rec)) {
        fprintf(stderr, "%s: %s: cannot release the stream\n", argv[0], path);
        status = 2;
    }
    ZTSADestroyZAPIServices(t);

    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "%s: cannot write the output\n", argv[0]);
        return 2;
    }
    return status;
}
