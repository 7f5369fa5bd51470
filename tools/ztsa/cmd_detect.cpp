// ztsa detect: each document's format as the detector sees it, and the reader module that the
// formats file gives for it.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "batch.h"
#include "host.h"
#include "modules/jxad/jxad_formats.h"

namespace ztsa {

namespace {

// Runs the detector on each named document and reports the format, kind, refinements and reader
// module as a text line or a JSON object. CmdDetect hands the command line to RunDocumentCommand,
// which calls DetectOne for each document with a services table. DetectOne opens the input, fills
// a DetectInfo, asks the table first for the format and then for the reader, and returns text and
// status instead of printing, so that results can be put out in input order.
const char kUsage[] =
    "usage: ztsa detect [--json] [-r] [-j N] [--files-from FILE|- [-0]] [--] FILE|DIR|-...\n"
    "\n"
    "Detects the format of each document and prints one line per document:\n"
    "  FILE: NAME (format N, kind K, refinements R1.R2.R3), reader MODULE ENTRY\n"
    "with \"no reader\" when the formats file names none, or \"FILE: not recognised\".\n"
    "Kind 1 is a document, 2 a spreadsheet, 3 an image, 4 PDF, 5 RTF, 6 HTML.\n"
    "\n"
    "  --json               one JSON object per line and document\n"
    "  -r, --recursive      walk directories (regular files, in name order)\n"
    "  -j, --jobs N         work on N threads; the output stays in input order\n"
    "  --files-from FILE    also read the names in FILE (- for standard input), one per line\n"
    "  -0, --null           names in --files-from are separated by NUL characters\n"
    "  --help               this text\n"
    "'-' reads a document from standard input. FIFOs, devices and sockets are refused.\n"
    "\n"
    "Exit status: 0 all recognised, 1 some not recognised, 2 usage error, unreadable input or\n"
    "write error.\n";

// May run on several threads at once: its working state is in locals, the table comes from the
// caller, and host is only read.
ItemResult DetectOne(ZAPIServices *t, const Host &host, const std::string &path, bool json) {
    ItemResult r;
    std::string bytes, error;
    // Both stream objects and bytes live until the function returns, because io points into one of
    // the objects and the memory stream is set up on the buffer of bytes.
    MemoryIO mem;
    FdIO file;
    IOObj *io;
    // Stays -1 for standard input, so the close further down applies only to a file opened here.
    int fd = -1;
    bool readable;
    if (path == "-") {
        readable = ReadDocument(host, path, &bytes, &error);
        InitMemoryIO(&mem, bytes.data(), bytes.size());
        io = &mem.obj;
    } else {
        // The detector reads the head of a document: read it where it lies rather than whole.
        int64_t size = 0;
        fd = OpenRegular(path, &size, &error);
        readable = fd >= 0;
        InitFdIO(&file, fd, size);
        io = &file.obj;
    }
    if (!readable) {
        r.err = "ztsa: " + error + "\n";
        r.status = 2;
        // With --json a failed document still gets its object on standard output, besides the
        // message on standard error, so the records match the inputs one to one.
        if (json) {
            r.out = "{";
            AppendJsonPath(r.out, path);
            r.out += ", \"error\": ";
            AppendJsonString(r.out, error);
            r.out += "}\n";
        }
        return r;
    }
    DetectInfo info;
    std::memset(&info, 0, sizeof info);
    info.state = -1;
    info.stream = io;
    info.services = t;
    bool recognised = t->ZTSAAutoDetect(t, &info) != 0;
    char module[260] = "", entry[260] = "";
    // The tests run in this order: the reader is looked up only for a recognised document and only
    // if the table has that function. An empty module name counts as no reader.
    bool reader = recognised && t->ResolveReaderModule &&
                  t->ResolveReaderModule(t, &info, module, sizeof module, entry, sizeof entry, 0) &&
                  module[0];
    // Closed only now, since info carries the stream through both calls above.
    if (fd >= 0) close(fd);
    // A recognised format may be absent from the name table. It is then shown as "unknown format"
    // with its number, and the status is still 0.
    const jxad::FormatInfo *f = recognised ? jxad::FindFormat(info.format) : nullptr;
    std::string name = f ? f->name : "unknown format";
    if (json) {
        r.out = "{";
        AppendJsonPath(r.out, path);
        if (!recognised) {
            r.out += ", \"recognised\": false}\n";
        } else {
            r.out += ", \"recognised\": true, \"format\": " + std::to_string(info.format) +
                     ", \"format_name\": ";
            AppendJsonString(r.out, name);
            r.out += ", \"kind\": " + std::to_string(info.readerKind) + ", \"refinements\": [" +
                     std::to_string(info.refinement1) + ", " + std::to_string(info.refinement2) +
                     ", " + std::to_string(info.refinement3) + "], \"reader\": ";
            // A missing reader is written as null, so the key is present for every recognised
            // document.
            if (reader) {
                r.out += "{\"module\": ";
                AppendJsonString(r.out, module, std::strlen(module));
                r.out += ", \"entry\": ";
                AppendJsonString(r.out, entry, std::strlen(entry));
                r.out += "}";
            } else {
                r.out += "null";
            }
            r.out += "}\n";
        }
    } else if (!recognised) {
        r.out = path + ": not recognised\n";
    } else {
        r.out = path + ": " + name + " (format " + std::to_string(info.format) + ", kind " +
                std::to_string(info.readerKind) + ", refinements " +
                std::to_string(info.refinement1) + "." + std::to_string(info.refinement2) + "." +
                std::to_string(info.refinement3) + "), " +
                (reader ? std::string("reader ") + module + " " + entry : std::string("no reader")) +
                "\n";
    }
    // A missing reader does not affect the status; only recognition does. 2 is returned earlier,
    // for input that cannot be read.
    r.status = recognised ? 0 : 1;
    return r;
}

} // namespace

// The lambda binds host, which the shared work signature does not carry; the reference holds
// because host belongs to the caller and outlives the batch.
int CmdDetect(Host &host, int argc, char **argv) {
    return RunDocumentCommand(host, argc, argv, "detect", kUsage,
                              [&host](ZAPIServices *t, const std::string &in, bool json) {
                                  return DetectOne(t, host, in, json);
                              });
}

} // namespace ztsa
