#include "platform/profile.h"

#include <cstdio>
#include <cstring>

#include "core/bytes.h"
#include "platform/files.h"

namespace ztp {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
constexpr char kBom[] = "\xEF\xBB\xBF";

using ztb::AsciiLower;

// Compares a name arriving one character at a time with a target name, ignoring ASCII case and
// blanks around either. Blanks after the last non-blank character are held back: they belong
// to the name only if another non-blank character follows.
class NameMatch {
public:
    void SetTarget(const char *name) {
        if (!name) name = "";
        while (IsBlank(*name)) ++name;
        size_t n = std::strlen(name);
        while (n > 0 && IsBlank(name[n - 1])) --n;
        target_ = name;
        len_ = n;
    }
    void Reset() {
        matched_ = 0;
        pending_ = 0;
        pendingOk_ = true;
        failed_ = false;
        started_ = false;
    }
    void Feed(char c) {
        if (failed_) return;
        if (IsBlank(c)) {
            if (!started_) return;
            if (pending_ == 0) pendingOk_ = true;
            size_t at = matched_ + pending_;
            if (!(pendingOk_ && at < len_ && target_[at] == c)) pendingOk_ = false;
            ++pending_;
            return;
        }
        if (pending_ > 0) {
            if (!pendingOk_) {
                failed_ = true;
                return;
            }
            matched_ += pending_;
            pending_ = 0;
        }
        started_ = true;
        if (matched_ >= len_ || AsciiLower(target_[matched_]) != AsciiLower(c)) {
            failed_ = true;
            return;
        }
        ++matched_;
    }
    bool Matches() const { return !failed_ && matched_ == len_; }
    bool Failed() const { return failed_; }

private:
    const char *target_ = "";
    size_t len_ = 0;
    size_t matched_ = 0;
    size_t pending_ = 0;
    bool pendingOk_ = true;
    bool failed_ = false;
    bool started_ = false;
};

// Scans a profile text fed in pieces for one key of one section.
class ProfileScanner {
public:
    ProfileScanner(const char *section, const char *key, char *out, int32_t size)
        : out_(out), cap_(size - 1), usable_(section && key) {
        section_.SetTarget(section);
        key_.SetTarget(key);
    }

    // Returns true once the answer is known; nothing more needs to be fed then.
    bool Feed(const char *p, size_t n) {
        for (size_t i = 0; i < n && !done_; ++i) {
            // Most of a file is lines that cannot matter: run to their end without the state
            // machine.
            if (state_ == State::Skip) {
                while (i < n && !IsLineEnd(p[i])) ++i;
                if (i == n) break;
            }
            Step(p[i]);
        }
        return done_;
    }

    // Ends the text; copies the default unless the key was found. The count copied.
    int32_t Finish(const char *def) {
        if (!done_) EndOfLine();
        if (found_) {
            int64_t len = trimmedLen_;
            const char *from = out_;
            // One pair of matching quotes around the whole value is discarded; they are how a
            // value keeps blanks at its ends.
            if (len >= 2 && (firstChar_ == '"' || firstChar_ == '\'') && lastChar_ == firstChar_) {
                len -= 2;
                ++from;
            }
            int64_t n = len < cap_ ? len : cap_;
            std::memmove(out_, from, static_cast<size_t>(n));
            out_[n] = '\0';
            return static_cast<int32_t>(n);
        }
        if (!def) def = "";
        size_t n = std::strlen(def);
        while (n > 0 && IsBlank(def[n - 1])) --n; // the default loses its trailing blanks too
        if (n > static_cast<size_t>(cap_)) n = static_cast<size_t>(cap_);
        std::memmove(out_, def, n);
        out_[n] = '\0';
        return static_cast<int32_t>(n);
    }

private:
    enum class State { Bom, LineStart, Skip, Section, Key, Value };

    static bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

    void Step(char c) {
        switch (state_) {
        case State::Bom:
            // Up to three bytes of a UTF-8 byte-order mark at the very start.
            if (bomSeen_ < 3 && c == kBom[bomSeen_]) {
                if (++bomSeen_ == 3) state_ = State::LineStart;
                return;
            }
            // Not a mark after all: the bytes taken so far are ordinary text of the first line.
            state_ = State::LineStart;
            for (int k = 0; k < bomSeen_; ++k) Step(kBom[k]);
            Step(c);
            return;
        case State::LineStart:
            if (IsBlank(c) || IsLineEnd(c)) return;
            if (c == '\0' || c == ';') {
                state_ = State::Skip;
            } else if (c == '[') {
                state_ = State::Section;
                section_.Reset();
                bracketSeen_ = false;
                matchAtBracket_ = false;
            } else if (inTarget_ && usable_) {
                state_ = State::Key;
                key_.Reset();
                Step(c); // may already be the '=' of an empty key
            } else {
                state_ = State::Skip;
            }
            return;
        case State::Skip:
            if (IsLineEnd(c)) state_ = State::LineStart;
            return;
        case State::Section:
            if (IsLineEnd(c) || c == '\0') {
                EndHeader();
                state_ = c == '\0' ? State::Skip : State::LineStart;
                return;
            }
            if (c == ']') {
                matchAtBracket_ = section_.Matches();
                bracketSeen_ = true;
            }
            section_.Feed(c);
            return;
        case State::Key:
            if (IsLineEnd(c)) {
                state_ = State::LineStart; // no '=': not a key line
            } else if (c == '\0') {
                state_ = State::Skip;
            } else if (c == '=') {
                if (key_.Matches()) {
                    state_ = State::Value;
                } else {
                    state_ = State::Skip;
                }
            } else {
                key_.Feed(c);
                if (key_.Failed()) state_ = State::Skip; // another key: the rest cannot matter
            }
            return;
        case State::Value:
            if (IsLineEnd(c) || c == '\0') {
                found_ = true;
                done_ = true;
                return;
            }
            if (!valueStarted_) {
                if (IsBlank(c)) return;
                firstChar_ = c;
            }
            valueStarted_ = true;
            ++valueLen_;
            if (!IsBlank(c)) {
                trimmedLen_ = valueLen_;
                lastChar_ = c;
            }
            // One character more than fits is kept in the terminator's place, for a value
            // whose opening quote is dropped.
            if (written_ <= cap_) out_[written_++] = c;
            return;
        }
    }

    void EndHeader() {
        if (!bracketSeen_) return; // not a header: the current section goes on
        if (inTarget_) {
            // Leaving the first section of the wanted name: the key is not there.
            done_ = true;
            return;
        }
        inTarget_ = matchAtBracket_;
    }

    void EndOfLine() {
        if (state_ == State::Section) EndHeader();
        if (state_ == State::Value) found_ = true;
        done_ = true;
    }

    char *out_;
    int64_t cap_;
    bool usable_;
    NameMatch section_;
    NameMatch key_;
    State state_ = State::Bom;
    int bomSeen_ = 0;
    bool inTarget_ = false;
    bool bracketSeen_ = false;
    bool matchAtBracket_ = false;
    bool valueStarted_ = false;
    int64_t valueLen_ = 0;
    int64_t trimmedLen_ = 0;
    char firstChar_ = 0; // first and last non-blank characters of the value
    char lastChar_ = 0;
    int64_t written_ = 0;
    bool found_ = false;
    bool done_ = false;
};

} // namespace

int32_t GetProfileStringFromText(const char *section, const char *key, const char *def,
                                 char *out, int32_t size, const char *text, size_t n) {
    if (!out || size < 1) return 0;
    ProfileScanner scan(section, key, out, size);
    if (text) scan.Feed(text, n);
    return scan.Finish(def);
}

int32_t GetProfileString(const char *section, const char *key, const char *def, char *out,
                         int32_t size, const char *path) {
    if (!out || size < 1) return 0;
    ProfileScanner scan(section, key, out, size);
    int64_t length = 0;
    int fd = path ? OpenRegularFile(path, "rb", &length) : -1;
    if (fd >= 0) {
        // Only what the file held when it was opened is read, and never more than a formats
        // file could sensibly hold: a file that keeps growing, or a huge one of zero bytes, ends
        // the text there instead of being read for ever.
        int64_t limit = length < kMaxProfileBytes ? length : kMaxProfileBytes;
        char buf[4096];
        int64_t at = 0;
        while (at < limit) {
            size_t want = static_cast<size_t>(limit - at < int64_t{sizeof buf} ? limit - at
                                                                              : int64_t{sizeof buf});
            int64_t got = ReadAt(fd, buf, want, at);
            if (got <= 0) break;
            at += got;
            if (scan.Feed(buf, static_cast<size_t>(got))) break;
        }
        CloseFile(fd);
    }
    return scan.Finish(def);
}

} // namespace ztp
