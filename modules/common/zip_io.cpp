// libzip over an IOObj; see zip_io.h. libzip is loaded on first use (lazy_lib.h): a process
// that never opens a package does not map it, nor libcrypto and the compressors behind it.
#include "modules/common/zip_io.h"

#include "modules/common/bytes.h"
#include "modules/common/lazy_lib.h"

#include <zip.h>

#include <cstring>
#include <iterator>
#include <new>

#ifndef ZT_LIBZIP_SONAME
#error "ZT_LIBZIP_SONAME names the libzip this build was made against"
#endif

namespace ztc {

namespace {

#define ZT_ZIP_FUNCTIONS(X) \
    X(zip_error_set) \
    X(zip_stat_init) \
    X(zip_error_to_data) \
    X(zip_source_seek_compute_offset) \
    X(zip_error_init) \
    X(zip_source_function_create) \
    X(zip_open_from_source) \
    X(zip_source_free) \
    X(zip_error_fini) \
    X(zip_discard) \
    X(zip_get_num_entries) \
    X(zip_get_name) \
    X(zip_stat_index) \
    X(zip_name_locate) \
    X(zip_fopen_index) \
    X(zip_fread) \
    X(zip_fclose)

struct ZipApi {
#define ZT_ZIP_SLOT(f) decltype(&::f) f;
    ZT_ZIP_FUNCTIONS(ZT_ZIP_SLOT)
#undef ZT_ZIP_SLOT
};
#define ZT_ZIP_NAME(f) #f,
constexpr const char *kZipNames[] = {ZT_ZIP_FUNCTIONS(ZT_ZIP_NAME)};
#undef ZT_ZIP_NAME

LazyLibrary<ZipApi, std::size(kZipNames)> gZipLib(ZT_LIBZIP_SONAME, kZipNames);

// The table once loaded. Only Open asks whether it could be; every other use follows an open
// archive, so the table is there.
const ZipApi &Z() { return *gZipLib.Get(); }

} // namespace

struct ZipReader::Source {
    IOObj *io;
    zip_uint64_t size;
    zip_uint64_t pos;
    zip_error_t error;
};

namespace {

using Source = ZipReader::Source;

zip_int64_t SourceCallback(void *user, void *data, zip_uint64_t len, zip_source_cmd_t cmd) {
    Source *s = static_cast<Source *>(user);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        s->pos = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        if (s->pos >= s->size || len == 0) return 0;
        // Never ask the stream for more than it holds, whatever libzip asks for.
        zip_uint64_t want = len < s->size - s->pos ? len : s->size - s->pos;
        if (want > 0x7FFFFFFF) want = 0x7FFFFFFF;
        if (!s->io->Seek(s->io, static_cast<int32_t>(s->pos), IO_SEEK_SET)) {
            Z().zip_error_set(&s->error, ZIP_ER_SEEK, 0);
            return -1;
        }
        int32_t n = s->io->Read(s->io, data, static_cast<int32_t>(want));
        if (n < 0 || zip_uint64_t(n) > want) {
            Z().zip_error_set(&s->error, ZIP_ER_READ, 0);
            return -1;
        }
        s->pos += zip_uint64_t(n);
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        if (len < sizeof(zip_stat_t)) {
            Z().zip_error_set(&s->error, ZIP_ER_INVAL, 0);
            return -1;
        }
        zip_stat_t *st = static_cast<zip_stat_t *>(data);
        Z().zip_stat_init(st);
        st->size = s->size;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
        return Z().zip_error_to_data(&s->error, data, len);
    case ZIP_SOURCE_SEEK: {
        zip_int64_t to = Z().zip_source_seek_compute_offset(s->pos, s->size, data, len, &s->error);
        if (to < 0) return -1;
        s->pos = zip_uint64_t(to);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return zip_int64_t(s->pos);
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_SEEKABLE;
    case ZIP_SOURCE_FREE:
        return 0;
    default:
        Z().zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

bool AsciiCaseEqual(const char *a, const char *b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
        if (!x) return true;
    }
}

zip_t *Zip(void *z) { return static_cast<zip_t *>(z); }

} // namespace

void ZipBuffer::Reset() {
    if (data_ && mem_) mem_->Free(mem_, data_);
    data_ = nullptr;
    size_ = 0;
}

bool ZipReader::Open(IOObj *stream) {
    Close();
    if (!mem_ || !stream || !stream->Read || !stream->Seek) return false;
    // Without libzip no package can be read: refused like one that cannot be opened.
    if (!gZipLib.Get()) return false;
    int64_t end = MeasureStream(stream);
    if (end <= 0 || end >= 0x7FFFFFFF) return false;
    void *mem = mem_->Alloc(mem_, sizeof(Source));
    if (!mem) return false;
    source_ = new (mem) Source{stream, zip_uint64_t(end), 0, {}};
    Z().zip_error_init(&source_->error);
    zip_error_t err;
    Z().zip_error_init(&err);
    zip_source_t *zs = Z().zip_source_function_create(SourceCallback, source_, &err);
    if (zs) {
        // ZIP_CHECKCONS compares every local header with its central-directory entry (one
        // header read per entry, so the cost stays linear in the archive).
        zip_ = Z().zip_open_from_source(zs, ZIP_RDONLY | ZIP_CHECKCONS, &err);
        if (!zip_) Z().zip_source_free(zs);
    }
    Z().zip_error_fini(&err);
    if (!zip_) Close();
    return zip_ != nullptr;
}

void ZipReader::Close() {
    if (zip_) Z().zip_discard(Zip(zip_));
    zip_ = nullptr;
    if (source_) {
        Z().zip_error_fini(&source_->error);
        source_->~Source();
        mem_->Free(mem_, source_);
        source_ = nullptr;
    }
}

uint64_t ZipReader::Count() const {
    if (!zip_) return 0;
    zip_int64_t n = Z().zip_get_num_entries(Zip(zip_), 0);
    return n > 0 ? uint64_t(n) : 0;
}

const char *ZipReader::Name(uint64_t index) const {
    return zip_ ? Z().zip_get_name(Zip(zip_), index, 0) : nullptr;
}

int32_t ZipReader::Method(uint64_t index) const {
    zip_stat_t st;
    if (!zip_ || Z().zip_stat_index(Zip(zip_), index, 0, &st) != 0 || !(st.valid & ZIP_STAT_COMP_METHOD))
        return -1;
    return int32_t(st.comp_method);
}

bool ZipReader::Find(const char *name, uint64_t *index, uint64_t *size) const {
    if (!zip_ || !name) return false;
    zip_int64_t at = Z().zip_name_locate(Zip(zip_), name, 0);
    if (at < 0) {
        // libzip's own case folding follows the C locale of the moment; compare ASCII here.
        uint64_t n = Count();
        for (uint64_t i = 0; i < n && at < 0; ++i) {
            const char *other = Name(i);
            if (other && AsciiCaseEqual(other, name)) at = zip_int64_t(i);
        }
        if (at < 0) return false;
    }
    zip_stat_t st;
    if (Z().zip_stat_index(Zip(zip_), zip_uint64_t(at), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return false;
    if (index) *index = uint64_t(at);
    if (size) *size = st.size;
    return true;
}

ZipStatus ZipReader::Read(const char *name, uint64_t maxSize, ZipBuffer *out) {
    uint64_t index, declared;
    if (!out) return ZipStatus::Broken;
    out->Reset();
    if (!Find(name, &index, &declared)) return ZipStatus::NotFound;
    if (declared > maxSize) return ZipStatus::TooLarge;
    return ReadIndex(index, declared, declared, true, out);
}

ZipStatus ZipReader::ReadHead(const char *name, uint64_t maxBytes, ZipBuffer *out) {
    uint64_t index, declared;
    if (!out) return ZipStatus::Broken;
    out->Reset();
    if (!Find(name, &index, &declared)) return ZipStatus::NotFound;
    bool whole = declared <= maxBytes;
    return ReadIndex(index, declared, whole ? declared : maxBytes, whole, out);
}

ZipStatus ZipReader::ReadIndex(uint64_t index, uint64_t declared, uint64_t want, bool whole,
                               ZipBuffer *out) {
    if (want >= 0x7FFFFFFF) return ZipStatus::TooLarge;
    char *buf = static_cast<char *>(mem_->Alloc(mem_, static_cast<int32_t>(want + 1)));
    if (!buf) return ZipStatus::NoMemory;
    out->mem_ = mem_;
    out->data_ = buf;
    zip_file_t *f = Z().zip_fopen_index(Zip(zip_), index, 0);
    if (!f) {
        out->Reset();
        return ZipStatus::Broken;
    }
    uint64_t got = 0;
    bool failed = false;
    while (got < want) {
        zip_int64_t n = Z().zip_fread(f, buf + got, want - got);
        if (n < 0) failed = true;
        if (n <= 0) break;
        got += uint64_t(n);
    }
    if (!failed && whole) {
        // The entry must end where the directory says: one byte more is an entry that inflates
        // past its declared size, one less an entry cut short. Reading on to the end also lets
        // libzip compare the checksum.
        char extra;
        zip_int64_t n = Z().zip_fread(f, &extra, 1);
        if (n != 0 || got != declared) failed = true;
    }
    Z().zip_fclose(f);
    if (failed) {
        out->Reset();
        return ZipStatus::Broken;
    }
    buf[got] = '\0';
    out->size_ = size_t(got);
    return ZipStatus::Ok;
}

} // namespace ztc
