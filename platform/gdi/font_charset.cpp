// The code pages behind the character-set bytes of font records, and decoding through iconv.
#include <cerrno>
#include <cstring>
#include <iconv.h>

#include "platform/gdi/font.h"

namespace ztp::gdi {

namespace {

constexpr uint32_t kLatin[] = {0x41, 0xE9, 0};
constexpr uint32_t kJapanese[] = {0x3042, 0x30A2, 0x65E5, 0};
constexpr uint32_t kKorean[] = {0xD55C, 0xAE00, 0};
constexpr uint32_t kSimplified[] = {0x4E2D, 0x6587, 0x4EEC, 0};
constexpr uint32_t kTraditional[] = {0x4E2D, 0x7E41, 0x9AD4, 0};
constexpr uint32_t kGreek[] = {0x03A9, 0x03B1, 0};
constexpr uint32_t kTurkish[] = {0x011F, 0x0130, 0};
constexpr uint32_t kVietnamese[] = {0x01B0, 0x0103, 0};
constexpr uint32_t kHebrew[] = {0x05D0, 0};
constexpr uint32_t kArabic[] = {0x0627, 0};
constexpr uint32_t kBaltic[] = {0x0105, 0x0117, 0};
constexpr uint32_t kCyrillic[] = {0x0416, 0x044F, 0};
constexpr uint32_t kThai[] = {0x0E01, 0};
constexpr uint32_t kCentral[] = {0x0158, 0x0151, 0};
constexpr uint32_t kNone[] = {0};

// The platform's ANSI code page is Western European (the C locale and most others give 1252),
// so the ANSI and the default set both decode as cp1252.
constexpr CharsetInfo kAnsi = {0, "CP1252", nullptr, kLatin, false};

constexpr CharsetInfo kCharsets[] = {
    kAnsi,
    {1, "CP1252", nullptr, kLatin, false},
    {2, nullptr, nullptr, kNone, false}, // symbol: bytes index the face's own symbol map
    {77, "MACINTOSH", nullptr, kLatin, false},
    {128, "CP932", "ja", kJapanese, true},
    {129, "CP949", "ko", kKorean, true},
    {130, "JOHAB", "ko", kKorean, true},
    {134, "CP936", "zh-cn", kSimplified, true},
    {136, "CP950", "zh-tw", kTraditional, true},
    {161, "CP1253", "el", kGreek, false},
    {162, "CP1254", "tr", kTurkish, false},
    {163, "CP1258", "vi", kVietnamese, false},
    {177, "CP1255", "he", kHebrew, false},
    {178, "CP1256", "ar", kArabic, false},
    {186, "CP1257", "lt", kBaltic, false},
    {204, "CP1251", "ru", kCyrillic, false},
    {222, "CP874", "th", kThai, false},
    {238, "CP1250", "cs", kCentral, false},
    {255, "CP437", nullptr, kLatin, false},
};

iconv_t Cd(void *p) { return static_cast<iconv_t>(p); }

} // namespace

const CharsetInfo &CharsetFor(uint8_t charset) {
    for (const CharsetInfo &c : kCharsets)
        if (c.charset == charset) return c;
    return kAnsi;
}

Decoder::~Decoder() { Close(); }

void Decoder::Close() {
    if (cd_) iconv_close(Cd(cd_));
    cd_ = nullptr;
}

bool Decoder::Open(const char *codePage) {
    Close();
    if (!codePage) return false;
    // wchar_t is UCS-4 on the platforms this layer serves.
    static_assert(sizeof(wchar_t) == 4, "wchar_t must hold a Unicode scalar value");
    iconv_t cd = iconv_open("WCHAR_T", codePage);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    cd_ = cd;
    return true;
}

uint32_t Decoder::DecodeByte(uint8_t b) {
    if (!cd_) return kNoChar;
    iconv(Cd(cd_), nullptr, nullptr, nullptr, nullptr);
    char in[1] = {static_cast<char>(b)};
    char *ip = in;
    size_t il = 1;
    wchar_t out[4];
    char *op = reinterpret_cast<char *>(out);
    size_t ol = sizeof out;
    if (iconv(Cd(cd_), &ip, &il, &op, &ol) == static_cast<size_t>(-1)) return kNoChar;
    // Code pages with combining marks (cp1258) hold a base letter back until they know what
    // follows; flushing gives it out.
    if (iconv(Cd(cd_), nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1)) return kNoChar;
    size_t n = (sizeof out - ol) / sizeof(wchar_t);
    return n == 1 ? static_cast<uint32_t>(out[0]) : kNoChar;
}

bool Decoder::Decode(const char *text, int32_t len, void (*sink)(void *ctx, uint32_t ch),
                     void *ctx) {
    if (!cd_) return false;
    iconv_t cd = Cd(cd_);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *ip = const_cast<char *>(text);
    size_t il = static_cast<size_t>(len);
    wchar_t out[256];
    char *op = nullptr;
    size_t ol = 0;
    auto drain = [&](char *end) {
        size_t n = static_cast<size_t>(end - reinterpret_cast<char *>(out)) / sizeof(wchar_t);
        for (size_t i = 0; i < n; ++i) sink(ctx, static_cast<uint32_t>(out[i]));
    };
    while (il > 0) {
        op = reinterpret_cast<char *>(out);
        ol = sizeof out;
        size_t r = iconv(cd, &ip, &il, &op, &ol);
        int err = errno;
        drain(op);
        if (r != static_cast<size_t>(-1)) break;
        if (err == E2BIG) continue;
        if (err == EILSEQ || err == EINVAL) {
            // An invalid byte, or a lead byte cut off at the end: it stands for one character
            // the face cannot show, and the rest is read after it. What the converter held
            // back comes out first.
            op = reinterpret_cast<char *>(out);
            ol = sizeof out;
            if (iconv(cd, nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1)) return false;
            drain(op);
            sink(ctx, kNoChar);
            ++ip;
            --il;
            continue;
        }
        return false;
    }
    op = reinterpret_cast<char *>(out);
    ol = sizeof out;
    if (iconv(cd, nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1)) return false;
    drain(op);
    return true;
}

} // namespace ztp::gdi
