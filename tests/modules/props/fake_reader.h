// Control of the fake summary reader module (tests/modules/props/fake_reader.cpp).
#ifndef ZT_TESTS_FAKE_READER_H
#define ZT_TESTS_FAKE_READER_H

#include <cstdint>

struct FakeReaderConfig {
    int createFails;
    int openFails;
    int summaryFails;
    int charsetNull;  // leave the Charset slot null
    int32_t charset;  // what Charset reports
    const char *texts[9]; // Title Subject Author Keywords Comments Template LastAuthor RevNumber AppName
    uint64_t times[4];    // EditTime LastPrinted Create_DTM LastSave_DTM
    int32_t counts[4];    // PageCount WordCount CharCount Security
};

// Exported by the module: set the behaviour, read the call log ("create open(3,0,0) ...").
typedef void (*FakeReaderSetFn)(const FakeReaderConfig *config);
typedef const char *(*FakeReaderLogFn)(void);
typedef int (*FakeReaderLiveFn)(void); // blocks the module allocated and has not freed

#endif
