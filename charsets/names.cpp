// The CharsetId numbering: each id names its translation-table files.
#include <cstdint>

#include "charsets/charsets.h"
#include "core/bytes.h"

namespace zt {

namespace {

// A character set's id is its position in this list plus one, so cp932 is 1 and cp1252 is 7, while
// 0 is left free to mean no match. Both lookups rest on that order, so moving an entry would make
// existing ids pick another set's table files.
const char *const kNames[CHARSET_COUNT] = {
    "cp932",  "cp936",  "cp950",  "cp949",  "cp1250", "cp1251", "cp1252", "cp1253",
    "cp1254", "cp1255", "cp1256", "cp1257", "cp1258", "8859-1", "8859-2", "8859-3",
    "8859-4", "8859-5", "8859-6", "8859-7", "8859-8", "8859-9", "cp437",  "cp737",
    "cp775",  "cp850",  "cp851",  "cp852",  "cp855",  "cp857",  "cp860",  "cp861",
    "cp862",  "cp863",  "cp864",  "cp865",  "cp866",  "cp869",  "cp874",  "macdoc",
    "windoc", "stdenc", "pdfdoc", "cp037",  "cp1026", "cp500",  "cp875",  "lmbcs",
};

using ztb::AsciiLower;

} // namespace

const char *CharsetName(int32_t id) {
    return (id >= 1 && id <= CHARSET_COUNT) ? kNames[id - 1] : nullptr;
}

int32_t CharsetIdByName(const char *name) {
    if (!name) return 0;
    for (int32_t id = 1; id <= CHARSET_COUNT; ++id) {
        const char *a = kNames[id - 1];
        const char *b = name;
        while (*a && AsciiLower(*b) == *a) ++a, ++b;
        if (!*a && !*b) return id;
    }
    return 0;
}

} // namespace zt
