// Small services of the table: access test, date and time stamps, host values and the
// graphics pass-throughs.
#include <cstdio>
#include <ctime>

#include "core/state.h"
#include "platform/files.h"
#include "platform/gdi/gdi.h"

namespace zt {

// The stamps take no buffer size: "%2d" fields keep them at nine characters until 2899, so the
// caller's buffer must hold ten bytes. Years since 1900 give three digits from 2000 on.
char *FormatDateStamp(const std::tm &tm, char *buf) {
    // tm_mon counts from 0, hence the + 1. 5 January 2024 gives " 1/ 5/124", nine characters and
    // the terminator; 1999 would end in "99".
    std::sprintf(buf, "%2d/%2d/%2d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year);
    return buf;
}

char *FormatTimeStamp(const std::tm &tm, char *buf) {
    // Fields are padded with blanks, not zeros: 09:05:07 becomes " 9: 5: 7", eight characters and
    // the terminator.
    std::sprintf(buf, "%2d:%2d:%2d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

namespace {

// Works without a table, passing 0 as the context. FileAccess clears the lowest mode bit, so mode
// 1 is tested as mode 0.
int32_t ZT_CALL CheckFileAccess(ZAPIServices *t, const char *path, int32_t mode) {
    return FileAccess(path, mode, t ? t->FileContext : 0);
}

// Formats the current local date into the caller's buffer and returns that same buffer, so nothing
// is allocated and there is nothing to free. The table is not used.
char *ZT_CALL GetDateStamp(ZAPIServices *t, char *buf) {
    std::tm tm{};
    ztp::LocalTime(std::time(nullptr), &tm);
    return FormatDateStamp(tm, buf);
}

// Reads the clock itself, separately from GetDateStamp, so a date and a time fetched around
// midnight can belong to different days.
char *ZT_CALL GetTimeStamp(ZAPIServices *t, char *buf) {
    std::tm tm{};
    ztp::LocalTime(std::time(nullptr), &tm);
    return FormatTimeStamp(tm, buf);
}

// Stores both words as they come and returns the table it was given, which must not be null.
ZAPIServices *ZT_CALL SetHostValues(ZAPIServices *t, ZTWord a, ZTWord b) {
    t->HostValueA = a;
    t->HostValueB = b;
    return t;
}

// This and the wrappers below ignore their table argument, which is there to fit the slot
// signature, and hand back the graphics layer's result unchanged.
ZTHDC ZT_CALL PassGetDC(ZAPIServices *, ZTHWND wnd) { return ztp::gdi::GetDC(wnd); }
int32_t ZT_CALL PassReleaseDC(ZAPIServices *, ZTHWND wnd, ZTHDC dc) {
    return ztp::gdi::ReleaseDC(wnd, dc);
}
ZTHGDIOBJ ZT_CALL PassSelectObject(ZAPIServices *, ZTHDC dc, ZTHGDIOBJ obj) {
    return ztp::gdi::SelectObject(dc, obj);
}
int32_t ZT_CALL PassDeleteObject(ZAPIServices *, ZTHGDIOBJ obj) {
    return ztp::gdi::DeleteObject(obj);
}
ZTHFONT ZT_CALL PassCreateFontIndirect(ZAPIServices *, const LOGFONTA *lf) {
    return ztp::gdi::CreateFontIndirectA(lf);
}
int32_t ZT_CALL PassGetTextFace(ZAPIServices *, ZTHDC dc, int32_t size, char *buf) {
    return ztp::gdi::GetTextFaceA(dc, size, buf);
}
int32_t ZT_CALL PassGetTextMetrics(ZAPIServices *, ZTHDC dc, TEXTMETRICA *tm) {
    return ztp::gdi::GetTextMetricsA(dc, tm);
}
int32_t ZT_CALL PassGetTextExtentPoint32(ZAPIServices *, ZTHDC dc, const char *text, int32_t len,
                                         ZTSIZE *size) {
    return ztp::gdi::GetTextExtentPoint32A(dc, text, len, size);
}

} // namespace

// Creation calls this after clearing the table and loading the detector module, so until then
// these slots are null and creation calls the functions directly.
void FillCoreSlots(ZAPIServices *t) {
    t->ZTSALoadLibrary = ZTSALoadLibrary;
    t->ZTSAGetProcAddress = ZTSAGetProcAddress;
    t->ZTSAFreeLibrary = ZTSAFreeLibrary;
    t->ZTSAFilterMemToInternal = ZTSAFilterMemToInternal;
    t->ZTSADestroyZAPIServices = ZTSADestroyZAPIServices;
    t->CheckFileAccess = CheckFileAccess;
    t->DuplicateString = DuplicateString;
    t->GetDateStamp = GetDateStamp;
    t->GetTimeStamp = GetTimeStamp;
    t->ErrorLog2 = ErrorLog2;
    t->SetHostValues = SetHostValues;
    t->GetDC = PassGetDC;
    t->ReleaseDC = PassReleaseDC;
    t->SelectObject = PassSelectObject;
    t->DeleteObject = PassDeleteObject;
    t->CreateFontIndirect = PassCreateFontIndirect;
    t->GetTextFace = PassGetTextFace;
    t->GetTextMetrics = PassGetTextMetrics;
    t->GetTextExtentPoint32 = PassGetTextExtentPoint32;
}

} // namespace zt
