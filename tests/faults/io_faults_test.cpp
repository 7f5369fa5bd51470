// I/O faults: a stream that fails its Nth Read, Seek or Tell, for every N up to the number of
// such calls a clean run makes, under the property reader (compound documents and packages),
// the detector, support files and WriteTempFile. Each run must end without a crash and with
// nothing left allocated, and report either the clean result or a failure: never a different
// answer presented as success.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unistd.h>

#include "counting_host.h"
#include "test_support.h"
#include "ztutil.h"

namespace {

enum Op { kRead, kSeek, kTell, kOps };
const char *const kOpNames[kOps] = {"Read", "Seek", "Tell"};

// Which call fails and how. A failing Read either reports an error (-1) or ends the data early
// (0, which is how a failing fread answers).
struct Fault {
    Op op = kRead;
    long at = 0; // 1-based; 0: nothing fails
    int32_t readResult = -1;
};

// The operations of a stream, counted, with one of them made to fail. Over either bytes in
// memory or another IOObj (a support file), whose operations it then calls.
class FaultInjector {
public:
    void Arm(const Fault &f) {
        fault_ = f;
        for (long &c : calls_) c = 0;
    }
    long Calls(Op op) const { return calls_[op]; }
    // True when this call is the one to fail.
    bool Fails(Op op) { return ++calls_[op] == fault_.at && fault_.op == op; }
    int32_t ReadFailure() const { return fault_.readResult; }

private:
    Fault fault_;
    long calls_[kOps] = {};
};

struct MemStream {
    IOObj obj{}; // first: the IOObj pointer is the MemStream pointer
    std::string data;
    int64_t pos = 0;
    FaultInjector faults;

    explicit MemStream(std::string bytes) : data(std::move(bytes)) {
        obj.kind = IOOBJ_KIND_LIVE;
        obj.mode = IO_MODE_INPUT_STREAM;
        obj.size = -1;
        obj.Read = &Read;
        obj.Seek = &Seek;
        obj.Tell = &Tell;
    }
    static MemStream *Of(IOObj *o) { return reinterpret_cast<MemStream *>(o); }
    static int32_t ZT_CALL Read(IOObj *o, void *buf, int32_t n) {
        MemStream *m = Of(o);
        if (m->faults.Fails(kRead)) return m->faults.ReadFailure();
        if (n <= 0 || m->pos >= static_cast<int64_t>(m->data.size())) return 0;
        int64_t k = std::min<int64_t>(n, static_cast<int64_t>(m->data.size()) - m->pos);
        std::memcpy(buf, m->data.data() + m->pos, static_cast<size_t>(k));
        m->pos += k;
        return static_cast<int32_t>(k);
    }
    static int32_t ZT_CALL Seek(IOObj *o, int32_t off, int32_t origin) {
        MemStream *m = Of(o);
        if (m->faults.Fails(kSeek)) return 0;
        int64_t base = origin == IO_SEEK_SET ? 0
                       : origin == IO_SEEK_CUR ? m->pos
                       : origin == IO_SEEK_END ? static_cast<int64_t>(m->data.size())
                                               : -1;
        if (base < 0 || base + off < 0) return 0;
        m->pos = base + off;
        return 1;
    }
    static int32_t ZT_CALL Tell(IOObj *o) {
        MemStream *m = Of(o);
        if (m->faults.Fails(kTell)) return -1;
        return static_cast<int32_t>(m->pos);
    }
};

// A support-file object whose operations, once its Open installed them, go through the
// injector. The object stays the library's: its own operations do the work.
class FaultySupportFile {
public:
    FaultySupportFile(ZAPIServices *t, const std::string &path) {
        obj_ = t->OpenSupportFile(t, path.c_str(), "rb");
        if (!obj_ || obj_->Open(obj_) != 1) return;
        read_ = obj_->Read;
        seek_ = obj_->Seek;
        tell_ = obj_->Tell;
        obj_->Read = &Read;
        obj_->Seek = &Seek;
        obj_->Tell = &Tell;
        Registry()[obj_] = this;
    }
    ~FaultySupportFile() {
        if (!obj_) return;
        Registry().erase(obj_);
        obj_->Destroy(obj_);
    }
    IOObj *io() { return obj_; }
    FaultInjector faults;

private:
    static std::map<IOObj *, FaultySupportFile *> &Registry() {
        static std::map<IOObj *, FaultySupportFile *> r;
        return r;
    }
    static FaultySupportFile *Of(IOObj *o) { return Registry().at(o); }
    static int32_t ZT_CALL Read(IOObj *o, void *buf, int32_t n) {
        FaultySupportFile *f = Of(o);
        return f->faults.Fails(kRead) ? f->faults.ReadFailure() : f->read_(o, buf, n);
    }
    static int32_t ZT_CALL Seek(IOObj *o, int32_t off, int32_t origin) {
        FaultySupportFile *f = Of(o);
        return f->faults.Fails(kSeek) ? 0 : f->seek_(o, off, origin);
    }
    static int32_t ZT_CALL Tell(IOObj *o) {
        FaultySupportFile *f = Of(o);
        return f->faults.Fails(kTell) ? -1 : f->tell_(o);
    }
    IOObj *obj_ = nullptr;
    int32_t(ZT_CALL *read_)(IOObj *, void *, int32_t) = nullptr;
    int32_t(ZT_CALL *seek_)(IOObj *, int32_t, int32_t) = nullptr;
    int32_t(ZT_CALL *tell_)(IOObj *) = nullptr;
};

std::string SamplePath(const std::string &name) {
    return std::string(ZT_SOURCE_DIR) + "samples/" + name;
}

// The entries of a list, each as one comparable line.
std::set<std::string> Entries(const PropertyList &list) {
    std::set<std::string> out;
    for (int32_t i = 0; i < list.count; ++i) {
        const PropertyEntry &e = list.entries[i];
        if (!e.present) continue;
        std::string line = std::to_string(i) + " " + (e.name ? e.name : "(no name)") + " " +
                           std::to_string(e.type) + " ";
        const char *p = reinterpret_cast<const char *>(e.value);
        switch (e.type) {
        case PROPTYPE_TEXT: line += p ? p : "(null)"; break;
        case PROPTYPE_TIME:
        case PROPTYPE_DOUBLE: line += p ? std::string(p, 8) : "(null)"; break;
        default: line += std::to_string(e.value); break;
        }
        out.insert(line);
    }
    return out;
}

struct Outcome {
    int32_t result = 0;
    std::set<std::string> entries;
    bool emptyList = true;
};

Outcome Properties(ZAPIServices *t, IOObj *stream) {
    Outcome o;
    PropertyList list{};
    o.result = t->GetSummaryProperties(t, stream, &list, 0);
    o.emptyList = list.count == 0 && list.entries == nullptr;
    o.entries = Entries(list);
    t->GetSummaryProperties(t, stream, &list, 1);
    return o;
}

// The detector's answer as one line: its result and the words the library reads.
std::string Detect(ZAPIServices *t, IOObj *stream) {
    DetectInfo info;
    std::memset(&info, 0, sizeof info);
    info.state = -1;
    info.stream = stream;
    info.services = t;
    int32_t r = t->ZTSAAutoDetect(t, &info);
    return std::to_string(r) + " format " + std::to_string(info.format) + " kind " +
           std::to_string(info.readerKind) + " " + std::to_string(info.refinement1) + "." +
           std::to_string(info.refinement2) + "." + std::to_string(info.refinement3);
}

// Runs `run` once clean, then with every Read, Seek and Tell failing in turn (a Read both ways);
// `check` judges each faulty run against the clean one. Leaks are checked after every run.
template <class Run, class Check>
void Sweep(zttest::CountingHost &host, FaultInjector &faults, const std::string &what, Run run,
           Check check) {
    faults.Arm({});
    auto clean = run();
    long calls[kOps];
    for (int op = 0; op < kOps; ++op) calls[op] = faults.Calls(static_cast<Op>(op));
    ASSERT_GT(calls[kRead], 0) << what << " reads nothing";
    const long base = host.liveBlocks();
    for (int op = 0; op < kOps; ++op) {
        for (int32_t readResult : {-1, 0}) {
            if (op != kRead && readResult == 0) continue;
            for (long n = 1; n <= calls[op]; ++n) {
                faults.Arm({static_cast<Op>(op), n, readResult});
                auto got = run();
                std::string where = what + ": " + kOpNames[op] + " #" + std::to_string(n) +
                                    (op == kRead ? " gives " + std::to_string(readResult) : "");
                check(clean, got, where);
                ASSERT_EQ(host.liveBlocks(), base) << where << "\n" << host.report();
                if (::testing::Test::HasFailure()) return; // one finding per sample is enough
            }
        }
    }
}

class IoFaults : public ::testing::Test {
protected:
    void SetUp() override {
        t = zttest::MakeTable(host.ops());
        ASSERT_TRUE(t);
        t->CharsetInUse = CHARSET_CP1252;
    }
    zttest::CountingHost host;
    zttest::TablePtr t;
};

// A property list either is the clean one or is a failure with an empty list; with a fault the
// reader may also deliver fewer entries, but never one the document does not hold.
void CheckProperties(const Outcome &clean, const Outcome &got, const std::string &where) {
    if (got.result == 0) {
        EXPECT_TRUE(got.emptyList) << where << ": a failure leaves the list empty";
        return;
    }
    EXPECT_EQ(got.result, 1) << where;
    // The document's character set is its CodePage entry: when the fault took that entry, the
    // texts read stay as stored, unconverted, so only their place, name and type are compared.
    auto isCodePage = [](const std::string &e) { return e.rfind("0 CodePage ", 0) == 0; };
    bool setLost = std::none_of(got.entries.begin(), got.entries.end(), isCodePage) &&
                   std::any_of(clean.entries.begin(), clean.entries.end(), isCodePage);
    auto head = [](const std::string &e) { // "index name type "
        size_t a = e.find(' '), b = e.find(' ', a + 1), c = e.find(' ', b + 1);
        return e.substr(0, c + 1);
    };
    for (const std::string &e : got.entries) {
        if (clean.entries.count(e)) continue;
        bool sameEntry = false;
        if (setLost && head(e).ends_with(" 1 "))
            for (const std::string &c : clean.entries) sameEntry |= head(c) == head(e);
        EXPECT_TRUE(sameEntry) << where << ": an entry the document lacks: " << e;
    }
}

const char *const kPropertySamples[] = {"letter.doc", "budget.xls", "slides.ppt", "japanese.doc",
                                        "letter.docx", "budget.xlsx", "letter.odt", "budget.ods"};

TEST_F(IoFaults, PropertyReaderOverAStream) {
    for (const char *name : kPropertySamples) {
        MemStream s(zttest::ReadFile(SamplePath(name)));
        ASSERT_FALSE(s.data.empty()) << name;
        Outcome first = Properties(t.get(), &s.obj); // loads the modules the table keeps
        ASSERT_EQ(first.result, 1) << name;
        ASSERT_FALSE(first.entries.empty()) << name;
        Sweep(host, s.faults, name, [&] {
            s.pos = 0;
            return Properties(t.get(), &s.obj);
        }, CheckProperties);
    }
}

TEST_F(IoFaults, PropertyReaderOverASupportFile) {
    for (const char *name : {"letter.doc", "letter.docx"}) {
        // Memory-backed by default; with a limit of 0 the same file is read from disk.
        for (const char *limit : {"65535", "0"}) {
            setenv("ZPIFMAXINMEMSIZE", limit, 1);
            FaultySupportFile f(t.get(), SamplePath(name));
            unsetenv("ZPIFMAXINMEMSIZE");
            ASSERT_NE(f.io(), nullptr) << name;
            ASSERT_EQ(Properties(t.get(), f.io()).result, 1) << name;
            Sweep(host, f.faults, std::string(name) + " limit " + limit, [&] {
                f.io()->Open(f.io()); // rewinds
                return Properties(t.get(), f.io());
            }, CheckProperties);
        }
    }
}

// The detector either gives the clean answer or says it does not know the document. With a
// fault it may also settle on a less specific answer; it must never name another format.
TEST_F(IoFaults, Detector) {
    for (const char *name : {"letter.doc", "budget.xls", "slides.ppt", "letter.docx",
                             "budget.ods", "report.pdf", "memo.rtf", "page.html", "logo.png"}) {
        MemStream s(zttest::ReadFile(SamplePath(name)));
        const std::string clean = Detect(t.get(), &s.obj);
        ASSERT_EQ(clean.find("format 0 "), std::string::npos) << name << ": " << clean;
        Sweep(host, s.faults, name, [&] {
            s.pos = 0;
            return Detect(t.get(), &s.obj);
        }, [](const std::string &c, const std::string &got, const std::string &where) {
            // "R format F kind K r1.r2.r3": the format and kind agree, or there is no format.
            auto format = [](const std::string &x) {
                size_t a = x.find("format ");
                return x.substr(a, x.find(' ', x.find("kind ") + 5) - a);
            };
            if (got.find("format 0 ") != std::string::npos) return;
            EXPECT_EQ(format(got), format(c)) << where << ": " << got << " instead of " << c;
        });
    }
}

// WriteTempFile: a failing Read (-1) is a failed copy that leaves no file behind; a Read that
// ends early gives a file holding what came before it. Seek and Tell are never needed.
TEST_F(IoFaults, WriteTempFile) {
    zttest::TempDir area;
    setenv("TMPDIR", area.path().c_str(), 1);
    const std::string data = zttest::ReadFile(SamplePath("letter.doc"));
    MemStream s(data);
    FaultySupportFile f(t.get(), SamplePath("letter.docx"));
    ASSERT_NE(f.io(), nullptr);
    const std::string docx = zttest::ReadFile(SamplePath("letter.docx"));
    struct Source {
        const char *what;
        FaultInjector *faults;
        IOObj *obj;
        const std::string *bytes;
        std::function<void()> rewind;
    } sources[] = {
        {"stream", &s.faults, &s.obj, &data, [&] { s.pos = 0; }},
        {"support file", &f.faults, f.io(), &docx, [&] {}},
    };
    for (const Source &src : sources) {
        Sweep(host, *src.faults, src.what, [&] {
            src.rewind();
            char name[260];
            int32_t r = t->WriteTempFile(t.get(), src.obj, name, sizeof name);
            std::string content = r ? zttest::ReadFile(name) : "";
            if (r) unlink(name);
            return std::make_pair(r, content);
        }, [&](const std::pair<int32_t, std::string> &clean,
               const std::pair<int32_t, std::string> &got, const std::string &where) {
            ASSERT_EQ(clean.first, 1);
            ASSERT_EQ(clean.second, *src.bytes);
            bool failedRead = where.find("gives -1") != std::string::npos;
            if (failedRead) {
                EXPECT_EQ(got.first, 0) << where;
            } else {
                EXPECT_EQ(got.first, 1) << where;
                EXPECT_EQ(src.bytes->compare(0, got.second.size(), got.second), 0) << where;
            }
            EXPECT_TRUE(std::filesystem::is_empty(area.path())) << where << ": a file left";
        });
    }
    unsetenv("TMPDIR");
}

} // namespace
