// A summary reader module for tests: it fills the summary record from what the test set, logs
// every call and counts what it allocated.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fake_reader.h"
#include "ztutil.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

FakeReaderConfig gConfig{};
std::string gLog;
int gLive = 0;
int gContext = 0;

char *Copy(const char *s) {
    size_t n = std::strlen(s) + 1;
    if (gConfig.textsUtf16) {
        n = 0;
        while (s[n] || s[n + 1]) n += 2;
        n += 2;
    }
    char *p = static_cast<char *>(std::malloc(n));
    std::memcpy(p, s, n);
    ++gLive;
    return p;
}

void *ZT_CALL Create(ZTWord zero, void *servicesRec, int32_t *status, ZTWord zero2) {
    ZTWord *rec = static_cast<ZTWord *>(servicesRec);
    gLog += "create(" + std::to_string(zero) + "," + (rec && rec[0] ? "T" : "-") + "," +
            std::to_string(rec ? rec[1] : -1) + "," + std::to_string(zero2) + ") ";
    if (status) *status = 77;
    return gConfig.createFails ? nullptr : &gContext;
}
int32_t ZT_CALL Close(void *context) {
    gLog += "close ";
    return 1;
}
int32_t ZT_CALL Open(void *context, IOObj *stream, DetectInfo *info, int32_t a, int32_t b,
                     int32_t c, int32_t *status) {
    gLog += "open(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) +
            (info && info->stream == stream ? ",info" : ",noinfo") +
            (status && *status == 77 ? ",status" : ",nostatus") + ") ";
    return gConfig.openFails ? 0 : 1;
}
int32_t ZT_CALL Summary(void *context, SummaryInfo *s, int32_t mode) {
    gLog += "summary" + std::to_string(mode) + " ";
    char **texts[9] = {&s->Title,    &s->Subject,  &s->Author,     &s->Keywords, &s->Comments,
                       &s->Template, &s->LastAuthor, &s->RevNumber, &s->AppName};
    if (mode == 1) {
        for (char **t : texts)
            if (*t) {
                std::free(*t);
                *t = nullptr;
                --gLive;
            }
        return 1;
    }
    if (gConfig.summaryFails) return 0;
    for (int i = 0; i < 9; ++i)
        if (gConfig.texts[i]) *texts[i] = Copy(gConfig.texts[i]);
    uint8_t(*times[4])[8] = {&s->EditTime, &s->LastPrinted, &s->Create_DTM, &s->LastSave_DTM};
    for (int i = 0; i < 4; ++i) std::memcpy(*times[i], &gConfig.times[i], 8);
    s->PageCount = gConfig.counts[0];
    s->WordCount = gConfig.counts[1];
    s->CharCount = gConfig.counts[2];
    s->Security = gConfig.counts[3];
    return 1;
}
int32_t ZT_CALL Charset(void *context) {
    gLog += "charset ";
    return gConfig.charset;
}
int32_t ZT_CALL UserProperty(void *context, int32_t index, PropertyEntry *entry) {
    if (index < 3 || index + 1 == gConfig.userCount) gLog += "user" + std::to_string(index) + " ";
    if (gConfig.neverEnds) {
        entry->type = 4; // no type the list takes: skipped, and asked again
        return 1;
    }
    if (index < 0 || index >= gConfig.userCount) return 0;
    *entry = gConfig.user[index];
    return 1;
}

} // namespace

// Without NO_ORDINAL the entry is ordinal 17; with it the module offers only ordinal 18, which
// the library never asks for.
#ifndef NO_ORDINAL
EXPORT void ZT_CALL zt_ordinal_17(ReaderInterface *r) {
#else
EXPORT void ZT_CALL zt_ordinal_18(ReaderInterface *r) {
#endif
    gLog += "entry ";
    int null = gConfig.nullSlots;
    r->Create = null & FAKE_NULL_CREATE ? nullptr : Create;
    r->Close = null & FAKE_NULL_CLOSE ? nullptr : Close;
    r->Open = null & FAKE_NULL_OPEN ? nullptr : Open;
    r->Summary = null & FAKE_NULL_SUMMARY ? nullptr : Summary;
    r->Charset = gConfig.charsetNull ? nullptr : Charset;
    r->UserProperty = gConfig.withUser ? UserProperty : nullptr;
}

EXPORT void TestReaderSet(const FakeReaderConfig *c) {
    gConfig = *c;
    gLog.clear();
}
EXPORT const char *TestReaderLog(void) { return gLog.c_str(); }
EXPORT int TestReaderLive(void) { return gLive; }
EXPORT int TestReaderKind(void) { return READER_KIND; }
