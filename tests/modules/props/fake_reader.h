// Control of the fake summary reader module (tests/modules/props/fake_reader.cpp).
#ifndef ZT_TESTS_FAKE_READER_H
#define ZT_TESTS_FAKE_READER_H

#include <cstdint>

#include "ztutil.h"

// Bits of FakeReaderConfig.nullSlots: ReaderInterface slots the entry leaves null.
enum {
    FAKE_NULL_CREATE = 1 << 0,
    FAKE_NULL_CLOSE = 1 << 1,
    FAKE_NULL_OPEN = 1 << 2,
    FAKE_NULL_SUMMARY = 1 << 3,
};

struct FakeReaderConfig {
    int createFails;
    int openFails;
    int summaryFails;
    int charsetNull;  // leave the Charset slot null
    int32_t charset;  // what Charset reports
    const char *texts[9]; // Title Subject Author Keywords Comments Template LastAuthor RevNumber AppName
    uint64_t times[4];    // EditTime LastPrinted Create_DTM LastSave_DTM
    int32_t counts[4];    // PageCount WordCount CharCount Security
    int nullSlots;        // FAKE_NULL_* bits
    int textsUtf16;       // the texts are UTF-16LE ending in a 16-bit zero
    // User-defined entries: with withUser the UserProperty slot is set and hands out these
    // userCount entries (then 0); neverEnds makes it answer 1 for every index.
    int withUser;
    int userCount;
    const PropertyEntry *user;
    int neverEnds;
};

// Exported by the module: set the behaviour, read the call log ("create open(3,0,0) ...").
typedef void (*FakeReaderSetFn)(const FakeReaderConfig *config);
typedef const char *(*FakeReaderLogFn)(void);
typedef int (*FakeReaderLiveFn)(void); // blocks the module allocated and has not freed

#endif
