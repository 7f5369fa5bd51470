// Drives the PDF, RTF and HTML summary reader modules as the library does (Create, Open,
// Summary 0, Charset, UserProperty..., Summary 1, Close) and reads what they hand out, and runs
// exiftool on the same file for comparison.
#ifndef ZT_TESTS_SUMMARIES_RUNNER_H
#define ZT_TESTS_SUMMARIES_RUNNER_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ztutil.h"

namespace sumtest {

// What a module gave, texts in UTF-8.
struct Result {
    bool opened = false;   // Open accepted the document
    bool summarised = false;
    int32_t charset = 0;
    std::map<std::string, std::string> text;  // "Title", "Subject", ... (present ones only)
    std::map<std::string, uint64_t> time;     // "EditTime", "LastPrinted", "Create_DTM", "LastSave_DTM"
    std::map<std::string, int32_t> count;     // "PageCount", "WordCount", "CharCount"
    std::map<std::string, std::string> user;  // name -> value (texts; numbers in decimal)
    std::vector<std::string> problems;        // texts not ending in a 16-bit zero, bad types ...
};

// The ordinal-17 entry of a module in the built module directory, loaded through the table.
ZTGetReaderInterface Entry(ZAPIServices *t, const char *module);

// Runs the module's reader over an IOObj.
Result Run(ZAPIServices *t, ZTGetReaderInterface entry, IOObj *stream);
Result RunBytes(ZAPIServices *t, ZTGetReaderInterface entry, const std::string &bytes);

// exiftool's tags of a file, "Group1:Tag" -> values in file order; empty when exiftool is
// missing (see HaveExiftool).
bool HaveExiftool();
std::multimap<std::string, std::string> Exiftool(const std::string &path);
// "YYYY:MM:DD HH:MM:SS[.fff][Z|+HH:MM]" (no zone: UTC) as a file time; false for anything
// else, a zero date included.
bool ExifTime(const std::string &s, uint64_t *fileTime);

std::string SamplePath(const std::string &name); // samples/writers/NAME
std::string ReadSample(const std::string &name);

} // namespace sumtest

#endif
