// Tables and fixtures shared by the property tests.
#ifndef ZT_TESTS_PROPS_FIXTURE_H
#define ZT_TESTS_PROPS_FIXTURE_H

#include <gtest/gtest.h>

#include "counting_host.h"
#include "fake_reader.h"
#include "support.h"
#include "test_support.h"

namespace proptest {

// A table over a fixture module set (testmods/SET/), with the stand-in conversions.
inline zttest::TablePtr PropsTable(HostMemoryOps *host = nullptr, const std::string &set = "props",
                                   bool fakeConversions = true) {
    zttest::TablePtr t = zttest::MakeTable(host, zttest::TestModuleDir(set));
    if (t && fakeConversions) {
        t->ConvertCharset = FakeConvert;
        t->UnicodeToCharset = FakeUnicodeToCharset;
    }
    gFakeConvertCalls = 0;
    gFakeConvertFailAt = 0;
    return t;
}

template <typename F> F ModuleFn(ZAPIServices *t, const char *module, const char *name) {
    ZTHMODULE h = nullptr;
    if (!t->ZTSALoadLibrary(t, module, &h)) return nullptr;
    return reinterpret_cast<F>(t->ZTSAGetProcAddress(t, h, name));
}

// Sets the test detector's answer.
inline void SetDetector(ZAPIServices *t, int32_t result, int32_t readerKind) {
    using SetFn = void (*)(int32_t, const DetectInfo *);
    DetectInfo fill{};
    fill.readerKind = readerKind;
    fill.format = 100;
    ModuleFn<SetFn>(t, "jxad.dll", "TestDetectorSet")(result, &fill);
}

// A typical summary stream and document summary stream with a user-defined section.
Bytes SampleSummary(uint16_t codePage = 1252);
Bytes SampleDocSummary(uint16_t codePage = 1252);

} // namespace proptest

#endif
