/*
 * Takes a summary reader module through its calls and copies what it says into a Result that
 * outlives the module's memory. Entry finds the module's entry point, and Run calls Create, Open,
 * Summary in mode 0, UserProperty, Summary in mode 1 and Close, in that order. RunBytes does the
 * same for a document held in memory. Breaches of the calling rules are collected in
 * Result::problems instead of being asserted, so each test decides what to make of them. The
 * remaining functions locate the samples and read metadata through exiftool for comparison.
 */
#include "runner.h"

#include <cstdio>
#include <cstring>

#include "modules/common/utf.h"
#include "modules/sumkit/sumkit.h"
#include "test_support.h"
#include "mem_stream.h"

namespace sumtest {

namespace {

// A UTF-16LE text handed out by a module, as UTF-8; a problem noted when it does not end in a
// 16-bit zero within a sane length.
std::string Utf16Text(const char *p, const std::string &what, Result *r) {
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    size_t n = ztc::Utf16LeLength(u, 1u << 26);
    // A length equal to the limit means the search ran out before finding a terminator. The text
    // is still converted, so the test sees both the problem and the content.
    if (n == (1u << 26)) r->problems.push_back(what + ": no 16-bit zero");
    std::string out(n * 3, '\0');
    out.resize(ztc::Utf16LeToUtf8(u, n, out.data()));
    return out;
}

// Reads eight bytes, least significant first, whatever the byte order of the machine: 34 12
// followed by six zeros gives 0x1234.
uint64_t Time(const uint8_t *b) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | b[i];
    return v;
}

} // namespace

// Gives null when the module does not load or lacks the entry point, which callers check before
// using Run.
ZTGetReaderInterface Entry(ZAPIServices *t, const char *module) {
    ZTHMODULE h = nullptr;
    if (!t->ZTSALoadLibrary(t, module, &h) || !h) return nullptr;
    return reinterpret_cast<ZTGetReaderInterface>(t->ZTSAGetProcAddress(t, h, ZT_ORDINAL(17)));
}

Result Run(ZAPIServices *t, ZTGetReaderInterface entry, IOObj *stream) {
    Result r;
    ReaderInterface ri;
    // The filler makes an unset member non-null. The entry point must therefore store null in
    // Charset and UserProperty when it lacks them, or the checks below would call a wild address.
    std::memset(&ri, 0xAB, sizeof ri); // the library does not clear it
    entry(&ri);
    ZTWord rec[2] = {reinterpret_cast<ZTWord>(t), 0};
    // Neither 0 nor 1, the two values checked after Open, so a status that nobody writes shows up
    // as a problem.
    int32_t status = -7;
    void *ctx = ri.Create(0, rec, &status, 0);
    // A failed Create counts as a document not opened, without a problem. There is no context yet,
    // so Close is not called.
    if (!ctx) return r;
    DetectInfo info;
    std::memset(&info, 0, sizeof info);
    info.state = -1;
    info.stream = stream;
    info.services = t;
    if (ri.Open(ctx, stream, &info, 3, 0, 0, &status)) {
        r.opened = true;
        if (status != 0) r.problems.push_back("status not 0 after a successful Open");
        SummaryInfo s;
        // Zeroed so that a null text, a zero time or a zero count afterwards means the module gave
        // none; such fields are left out of the Result.
        std::memset(&s, 0, sizeof s);
        if (ri.Summary(ctx, &s, 0)) {
            r.summarised = true;
            r.charset = ri.Charset ? ri.Charset(ctx) : 0;
            const std::pair<const char *, char *> texts[] = {
                {"Title", s.Title},       {"Subject", s.Subject},       {"Author", s.Author},
                {"Keywords", s.Keywords}, {"Comments", s.Comments},     {"Template", s.Template},
                {"LastAuthor", s.LastAuthor}, {"RevNumber", s.RevNumber}, {"AppName", s.AppName}};
            for (auto &[name, p] : texts)
                if (p) r.text[name] = Utf16Text(p, name, &r);
            const std::pair<const char *, const uint8_t *> times[] = {
                {"EditTime", s.EditTime}, {"LastPrinted", s.LastPrinted},
                {"Create_DTM", s.Create_DTM}, {"LastSave_DTM", s.LastSave_DTM}};
            for (auto &[name, b] : times)
                if (Time(b)) r.time[name] = Time(b);
            if (s.PageCount) r.count["PageCount"] = s.PageCount;
            if (s.WordCount) r.count["WordCount"] = s.WordCount;
            if (s.CharCount) r.count["CharCount"] = s.CharCount;
            if (ri.UserProperty) {
                // The first index the module refuses ends the list. The upper bound stops a module
                // that never refuses.
                for (int32_t i = 0; i < 100000; ++i) {
                    PropertyEntry e;
                    std::memset(&e, 0, sizeof e);
                    if (!ri.UserProperty(ctx, i, &e)) break;
                    std::string name = e.name ? Utf16Text(e.name, "user name", &r) : "";
                    std::string value;
                    // The type decides how to read e.value: INT and BOOL hold the number itself,
                    // the other types hold an address.
                    switch (e.type) {
                    case PROPTYPE_TEXT:
                        value = Utf16Text(reinterpret_cast<const char *>(e.value), name, &r);
                        break;
                    case PROPTYPE_INT:
                    case PROPTYPE_BOOL:
                        value = std::to_string(int32_t(e.value));
                        break;
                    case PROPTYPE_DOUBLE: {
                        double d;
                        // Copied bytewise, so the address need not be aligned for a double.
                        // std::to_string then gives six decimals: 2.5 becomes "2.500000".
                        std::memcpy(&d, reinterpret_cast<const void *>(e.value), sizeof d);
                        value = std::to_string(d);
                        break;
                    }
                    case PROPTYPE_TIME:
                        value = std::to_string(Time(reinterpret_cast<const uint8_t *>(e.value)));
                        break;
                    default:
                        r.problems.push_back("user property of type " + std::to_string(e.type));
                    }
                    if (e.present != 1) r.problems.push_back("user property not present");
                    // Keyed by name, so a later property with the same name replaces the earlier
                    // one.
                    r.user[name] = value;
                }
            }
        }
        // Mode 1 must release the texts and null their pointers, even when mode 0 failed.
        // Everything wanted from them has been copied by now.
        ri.Summary(ctx, &s, 1);
        const char *texts[] = {s.Title,    s.Subject,    s.Author,    s.Keywords, s.Comments,
                               s.Template, s.LastAuthor, s.RevNumber, s.AppName};
        for (const char *p : texts)
            if (p) r.problems.push_back("a text left in the record after Summary mode 1");
    } else if (status != 1) {
        r.problems.push_back("status not 1 after a failed Open");
    }
    // Also runs after a failed Open: every context that Create returns is closed once.
    ri.Close(ctx);
    return r;
}

Result RunBytes(ZAPIServices *t, ZTGetReaderInterface entry, const std::string &bytes) {
    zttest::MemStream m(bytes);
    return Run(t, entry, m.io());
}

bool HaveExiftool() { return std::system("exiftool -ver > /dev/null 2>&1") == 0; }

// Keys carry the group, as in "-PDF:Title=Report", which gives "PDF:Title" and "Report". A
// multimap keeps the repeated tags that -a asks for. The result is empty when the command cannot
// be started.
std::multimap<std::string, std::string> Exiftool(const std::string &path) {
    std::multimap<std::string, std::string> out;
    std::string cmd = "exiftool -args -a -G1 -charset UTF8 '" + path + "' 2>/dev/null";
    FILE *f = popen(cmd.c_str(), "r");
    if (!f) return out;
    char line[65536];
    while (std::fgets(line, sizeof line, f)) {
        std::string s = line;
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        if (s.size() < 2 || s[0] != '-') continue;
        // Splits at the first equals sign, so a value may contain others.
        size_t eq = s.find('=');
        if (eq == std::string::npos) continue;
        out.emplace(s.substr(1, eq - 1), s.substr(eq + 1));
    }
    pclose(f);
    return out;
}

// Rewrites exiftool's date form for ParseIsoTime: "2024:05:06 07:08:09" becomes
// "2024-05-06T07:08:09", and anything after the 19th character, such as a zone, is passed on. Text
// of another shape gives false and leaves fileTime alone.
bool ExifTime(const std::string &s, uint64_t *fileTime) {
    if (s.size() < 19 || s[4] != ':' || s[7] != ':') return false;
    std::string iso = s;
    iso[4] = '-';
    iso[7] = '-';
    iso[10] = 'T';
    return ztsk::ParseIsoTime(iso, fileTime);
}

std::string SamplePath(const std::string &name) {
    // No separator is added here, so ZT_SOURCE_DIR has to end in a slash.
    return std::string(ZT_SOURCE_DIR) + "samples/writers/" + name;
}
std::string ReadSample(const std::string &name) { return zttest::ReadFile(SamplePath(name)); }

} // namespace sumtest
