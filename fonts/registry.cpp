// The font registry: one entry per face name, after the alias rules, numbered from 1.
#include <cstring>

#include "fonts/fonts.h"

namespace zt {

namespace {

// Leading bytes that rewrite a face name, tested in order, first hit wins. Counts that include the
// terminator match the whole name only.
struct Alias {
    const char *bytes;
    size_t count;
    const char *face;
};
constexpr Alias kAliases[] = {
    {"Times", 5, "Times New Roman"},   {"CG Times", 8, "Times New Roman"},
    {"Univers", 7, "Arial"},           {"Arial Black", 11, "Arial"},
    {"Courier", 8, "Courier New"},     {"LinePrinter", 12, "Courier New"},
};

// Every compared count lies within the 32-byte face field, so the comparison never leaves it.
void ApplyAliases(char *face) {
    for (const Alias &a : kAliases) {
        if (std::memcmp(face, a.bytes, a.count) == 0) {
            std::strcpy(face, a.face);
            return;
        }
    }
}

// Both arrays grow together; each keeps what it got even when the other fails, while the
// capacity only moves once both have room.
bool Grow(ZAPIServices *t, ServicesState *s) {
    int64_t wanted = int64_t{s->FontCapacity} + kFontGrowth;
    if (wanted * static_cast<int64_t>(sizeof(LOGFONTA)) > INT32_MAX) return false;
    int32_t cap = static_cast<int32_t>(wanted);
    char **names = static_cast<char **>(
        s->FontNames
            ? Realloc(t, s->FontNames, cap * static_cast<int32_t>(sizeof(char *)))
            : Calloc(t, cap, static_cast<int32_t>(sizeof(char *))));
    if (!names) return false;
    s->FontNames = names;
    LOGFONTA *records = static_cast<LOGFONTA *>(
        s->FontRecords
            ? Realloc(t, s->FontRecords, cap * static_cast<int32_t>(sizeof(LOGFONTA)))
            : Calloc(t, cap, static_cast<int32_t>(sizeof(LOGFONTA))));
    if (!records) return false;
    s->FontRecords = records;
    s->FontCapacity = cap;
    return true;
}

} // namespace

int32_t ZT_CALL GetRegisteredFont(ZAPIServices *t, int32_t position, LOGFONTA *out) {
    ServicesState *s = State(t);
    if (!s || !out || position < 0 || position >= s->FontCount) return 0;
    *out = s->FontRecords[position];
    return 1;
}

} // namespace zt

extern "C" ZT_EXPORT int32_t ZT_CALL ZTSARegFont(ZAPIServices *t, LOGFONTA *font) {
    using namespace zt;
    ServicesState *s = State(t);
    if (!s || !font) return 0;
    if (font->lfFaceName[0] == '\0') return 1;
    ApplyAliases(font->lfFaceName);
    // A record whose face field lacks its terminator is read as its first 31 characters.
    char name[LF_FACESIZE];
    size_t n = strnlen(font->lfFaceName, LF_FACESIZE - 1);
    std::memcpy(name, font->lfFaceName, n);
    name[n] = '\0';
    for (int32_t i = 0; i < s->FontCount; ++i)
        if (std::strcmp(s->FontNames[i], name) == 0) return i + 1;
    if (s->FontCount == s->FontCapacity && !Grow(t, s)) return 0;
    LOGFONTA &entry = s->FontRecords[s->FontCount];
    entry = *font;
    std::memset(entry.lfFaceName, 0, LF_FACESIZE);
    std::memcpy(entry.lfFaceName, name, n);
    char *copy = static_cast<char *>(Alloc(t, static_cast<int32_t>(n + 1)));
    if (!copy) return 0;
    std::memcpy(copy, name, n + 1);
    s->FontNames[s->FontCount] = copy;
    return ++s->FontCount;
}

extern "C" ZT_EXPORT int32_t ZT_CALL ZTSAGetFontName(ZAPIServices *t, int32_t position,
                                                     char *buf) {
    ServicesState *s = zt::State(t);
    if (!s || !buf || position < 0 || position >= s->FontCount) return 0;
    std::strcpy(buf, s->FontNames[position]);
    return 1;
}
