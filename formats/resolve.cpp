// The formats file and the choice of a reader module for a detected format.
#include <cstdio>
#include <cstring>

#include "formats/formats.h"
#include "platform/profile.h"

namespace zt {

namespace {

constexpr int kValueSize = 64;      // a value is read into 64 bytes: 63 characters are seen
constexpr int kHostTextSize = 512;  // the host hook's buffer

// Reads one value of the formats file: ProfilePath when the host gave one, else the module
// directory's "formats.ini", else "formats.ini" in the current directory. A composed path that
// does not fit the platform's 260 characters reads as a missing file (the default is copied),
// never as some shorter path.
int32_t ZT_CALL GetFormatsProfileString(ZAPIServices *t, const char *section, const char *key,
                                        const char *def, char *out, int32_t outSize,
                                        int32_t /*reserved*/) {
    ServicesState *s = State(t);
    const char *file = "formats.ini";
    char composed[kPathSize];
    if (s && s->ProfilePath) {
        file = s->ProfilePath;
    } else if (s && s->ModuleDirectory) {
        int n = std::snprintf(composed, sizeof composed, "%s%s", s->ModuleDirectory,
                              "formats.ini");
        file = (n >= 0 && n < kPathSize) ? composed : nullptr;
    }
    return ztp::GetProfileString(section, key, def, out, outSize, file);
}

// A bounded copy that fills the rest of the buffer with zeros; the caller has checked that the
// text and its terminator fit.
void CopyPadded(char *dst, int32_t size, const char *src) {
    size_t n = std::strlen(src);
    std::memcpy(dst, src, n);
    std::memset(dst + n, 0, static_cast<size_t>(size) - n);
}

bool Fits(const char *text, const char *buf, int32_t size) {
    return buf && size > 0 && std::strlen(text) < static_cast<size_t>(size);
}

int32_t ZT_CALL ResolveReaderModule(ZAPIServices *t, const DetectInfo *info, char *module,
                                    int32_t moduleSize, char *entry, int32_t entrySize,
                                    int32_t /*reserved*/) {
    if (!t || !info || !t->GetFormatsProfileString) return 0;

    // The section: the host's own when it has a hook, from up to three characters of its text.
    char section[16] = "Formats";
    if (t->QueryHostString) {
        char host[kHostTextSize];
        std::memset(host, 0, sizeof host);
        if (!t->QueryHostString(t, const_cast<DetectInfo *>(info), "ZAPI", host, kHostTextSize))
            return 0;
        std::snprintf(section, sizeof section, "zt%.3sve", host);
    }

    // Keys from the least to the most specific; the first with a non-empty value answers.
    const int32_t parts[5] = {info->format, info->readerKind, info->refinement1,
                              info->refinement2, info->refinement3};
    char key[80];
    size_t keyLen = 0;
    char value[kValueSize];
    bool found = false;
    for (int i = 0; i < 5 && !found; ++i) {
        int n = std::snprintf(key + keyLen, sizeof key - keyLen, i == 0 ? "%d" : ".%d",
                              static_cast<int>(parts[i]));
        keyLen += static_cast<size_t>(n);
        std::memset(value, 0, sizeof value);
        found = t->GetFormatsProfileString(t, section, key, "", value, kValueSize, 2) != 0;
    }
    if (!found) return 0;
    value[kValueSize - 1] = '\0'; // a replaced slot 7 might not terminate

    char moduleName[kValueSize + 8];
    char prefix[kValueSize];
    if (std::strchr(value, '.')) {
        const char *at = std::strstr(value, "sr.dll");
        if (!at) return 0;
        std::snprintf(moduleName, sizeof moduleName, "%s", value);
        size_t n = static_cast<size_t>(at - value);
        std::memcpy(prefix, value, n);
        prefix[n] = '\0';
    } else {
        std::snprintf(prefix, sizeof prefix, "%s", value);
        std::snprintf(moduleName, sizeof moduleName, "%ssr.dll", value);
    }
    char entryName[kValueSize + 24];
    std::snprintf(entryName, sizeof entryName,
                  info->readerKind == READER_KIND_SPREADSHEET ? "%sGetSSReaderInterface"
                                                              : "%sGetReaderInterface",
                  prefix);

    // Names that do not fit are not cut: a cut name is some other module, and an unterminated
    // one is no name at all. Neither buffer is written then.
    if (!Fits(moduleName, module, moduleSize) || !Fits(entryName, entry, entrySize)) return 0;
    CopyPadded(module, moduleSize, moduleName);
    CopyPadded(entry, entrySize, entryName);
    return 1;
}

} // namespace

void FillResolveSlots(ZAPIServices *t) {
    t->GetFormatsProfileString = GetFormatsProfileString;
    t->ResolveReaderModule = ResolveReaderModule;
}

} // namespace zt
