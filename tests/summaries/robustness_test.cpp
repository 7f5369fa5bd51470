// The PDF, RTF and HTML summary readers under failing allocations, on documents cut short and on
// mutated documents: they either give what the whole document says or nothing, never crash or
// hang, and leave nothing allocated.
#include <gtest/gtest.h>

#include <random>

#include "counting_host.h"
#include "runner.h"
#include "test_support.h"
#include "mem_stream.h"

using namespace sumtest;

namespace {

const char *const kSamples[] = {"lo-ja.pdf",  "lo-ar.pdf",      "lo-ru.pdf",         "gs-pdfmark.pdf",
                                "gs-owner-only.pdf", "lo-ja.rtf", "lo-ar.rtf",     "lo-ru.rtf",
                                "lo-ja.html", "lo-ar.html",     "lo-ru.html"};

const char *ModuleOf(const std::string &file) {
    std::string ext = file.substr(file.rfind('.'));
    return ext == ".pdf" ? "ztpdfsa.dll" : ext == ".rtf" ? "ztrtfsa.dll" : "zthtmsa.dll";
}

// Every field a partial result gives is the whole document's value of that field.
void ExpectPartOf(const Result &part, const Result &whole, const std::string &what) {
    EXPECT_TRUE(part.problems.empty()) << what << ": " << part.problems.front();
    if (!part.summarised) return;
    for (auto &[k, v] : part.text) EXPECT_EQ(v, whole.text.count(k) ? whole.text.at(k) : "(absent)") << what << " " << k;
    for (auto &[k, v] : part.time) EXPECT_EQ(v, whole.time.count(k) ? whole.time.at(k) : 0) << what << " " << k;
    for (auto &[k, v] : part.count) EXPECT_EQ(v, whole.count.count(k) ? whole.count.at(k) : 0) << what << " " << k;
    for (auto &[k, v] : part.user) EXPECT_EQ(v, whole.user.count(k) ? whole.user.at(k) : "(absent)") << what << " " << k;
}

TEST(Robustness, AllocationFailuresLeaveNothingBehind) {
    zttest::CountingHost host;
    auto t = zttest::MakeTable(host.ops());
    ASSERT_TRUE(t);
    for (const char *file : kSamples) {
        SCOPED_TRACE(file);
        auto entry = Entry(t.get(), ModuleOf(file));
        ASSERT_NE(entry, nullptr);
        std::string bytes = ReadSample(file);
        // A first run loads the translation tables the document needs into the table, where
        // they stay; the sweep then fails the reader's own allocations one by one.
        Result whole = RunBytes(t.get(), entry, bytes);
        ASSERT_TRUE(whole.summarised);
        long base = host.liveBlocks();
        long failed = zttest::ForEachAllocationFailure(
            host,
            [&] {
                Result r = RunBytes(t.get(), entry, bytes);
                // Out of memory the reader fails; when it succeeds, it says everything.
                if (r.summarised) {
                    EXPECT_EQ(r.text, whole.text);
                    EXPECT_EQ(r.time, whole.time);
                    EXPECT_EQ(r.count, whole.count);
                    EXPECT_EQ(r.user, whole.user);
                }
                EXPECT_TRUE(r.problems.empty());
            },
            [&](long n) {
                EXPECT_EQ(host.liveBlocks(), base) << "allocation " << n << " failing left:\n"
                                                   << host.report();
                EXPECT_EQ(host.badFrees(), 0);
            });
        EXPECT_GT(failed, 3) << "the sweep reached the reader's allocations";
    }
}

TEST(Robustness, CutShortGivesWhatTheWholeSaysOrNothing) {
    auto t = zttest::MakeTable();
    for (const char *file : kSamples) {
        auto entry = Entry(t.get(), ModuleOf(file));
        std::string bytes = ReadSample(file);
        Result whole = RunBytes(t.get(), entry, bytes);
        size_t step = std::max<size_t>(1, bytes.size() / 60);
        for (size_t len = 0; len < bytes.size(); len += step) {
            Result part = RunBytes(t.get(), entry, bytes.substr(0, len));
            ExpectPartOf(part, whole, std::string(file) + " cut to " + std::to_string(len));
        }
    }
    // RTF and HTML cut inside their metadata say nothing of it.
    auto rtf = Entry(t.get(), "ztrtfsa.dll");
    std::string ja = ReadSample("lo-ja.rtf");
    size_t info = ja.find("{\\info");
    ASSERT_NE(info, std::string::npos);
    EXPECT_FALSE(RunBytes(t.get(), rtf, ja.substr(0, info + 40)).opened);
    auto html = Entry(t.get(), "zthtmsa.dll");
    std::string ru = ReadSample("lo-ru.html");
    size_t title = ru.find("<title>");
    Result cut = RunBytes(t.get(), html, ru.substr(0, title + 12));
    EXPECT_EQ(cut.text.count("Title"), 0u);
}

TEST(Robustness, MutatedDocumentsEndCleanly) {
    auto t = zttest::MakeTable();
    std::mt19937 rng(20240506);
    for (const char *file : kSamples) {
        auto entry = Entry(t.get(), ModuleOf(file));
        std::string bytes = ReadSample(file);
        for (int round = 0; round < 60; ++round) {
            std::string m = bytes;
            int flips = 1 + int(rng() % 8);
            for (int i = 0; i < flips; ++i) {
                size_t at = rng() % m.size();
                switch (rng() % 4) {
                case 0: m[at] = char(rng()); break;                       // a byte changed
                case 1: m.erase(at, 1 + rng() % 16); break;               // bytes lost
                case 2: m.insert(at, std::string(1 + rng() % 8, "{}\\<>()"[rng() % 7])); break;
                default: m[at] = "{}\\'<>/()"[rng() % 9]; break;           // syntax where it was not
                }
                if (m.empty()) m = "x";
            }
            Result r = RunBytes(t.get(), entry, m);
            EXPECT_TRUE(r.problems.empty()) << file << " round " << round;
        }
    }
}

TEST(Robustness, ReadFailuresGiveNothing) {
    auto t = zttest::MakeTable();
    for (const char *file : kSamples) {
        auto entry = Entry(t.get(), ModuleOf(file));
        std::string bytes = ReadSample(file);
        for (long from : {1L, 2L, 3L}) {
            zttest::MemStream m(bytes);
            m.failReadsFrom = from;
            m.chunk = 512;
            Result r = sumtest::Run(t.get(), entry, m.io());
            EXPECT_TRUE(r.problems.empty()) << file;
        }
        zttest::MemStream failing(bytes);
        failing.failReads = true;
        EXPECT_FALSE(sumtest::Run(t.get(), entry, failing.io()).opened) << file;
        // Small reads give the same answer as large ones.
        zttest::MemStream trickle(bytes);
        trickle.chunk = 7;
        Result slow = sumtest::Run(t.get(), entry, trickle.io());
        Result fast = RunBytes(t.get(), entry, bytes);
        EXPECT_EQ(slow.text, fast.text) << file;
        EXPECT_EQ(slow.user, fast.user) << file;
    }
}

} // namespace
