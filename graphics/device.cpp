// The device-context and font-object pass-throughs of the table: each hands its arguments to
// the platform's graphics layer unchanged.
#include "graphics/graphics.h"
#include "platform/gdi/gdi.h"

namespace zt {
namespace {

// The adapters take the services table only to fit the slot signature and ignore it; arguments are
// not checked, and the platform's result, failures included, goes straight back to the caller.
ZTHDC ZT_CALL PassGetDC(ZAPIServices *, ZTHWND wnd) { return ztp::gdi::GetDC(wnd); }
int32_t ZT_CALL PassReleaseDC(ZAPIServices *, ZTHWND wnd, ZTHDC dc) {
    return ztp::gdi::ReleaseDC(wnd, dc);
}
// By GDI's rules the result is the object selected before; the caller selects it back before
// passing its own object to PassDeleteObject.
ZTHGDIOBJ ZT_CALL PassSelectObject(ZAPIServices *, ZTHDC dc, ZTHGDIOBJ obj) {
    return ztp::gdi::SelectObject(dc, obj);
}
int32_t ZT_CALL PassDeleteObject(ZAPIServices *, ZTHGDIOBJ obj) {
    return ztp::gdi::DeleteObject(obj);
}
// The caller owns the new font and gives it back through PassDeleteObject.
ZTHFONT ZT_CALL PassCreateFontIndirect(ZAPIServices *, const LOGFONTA *lf) {
    return ztp::gdi::CreateFontIndirectA(lf);
}
int32_t ZT_CALL PassGetTextFace(ZAPIServices *, ZTHDC dc, int32_t size, char *buf) {
    return ztp::gdi::GetTextFaceA(dc, size, buf);
}
int32_t ZT_CALL PassGetTextMetrics(ZAPIServices *, ZTHDC dc, TEXTMETRICA *tm) {
    return ztp::gdi::GetTextMetricsA(dc, tm);
}
// The length is passed explicitly, so the text needs no terminating zero.
int32_t ZT_CALL PassGetTextExtentPoint32(ZAPIServices *, ZTHDC dc, const char *text, int32_t len,
                                         ZTSIZE *size) {
    return ztp::gdi::GetTextExtentPoint32A(dc, text, len, size);
}

} // namespace

// FillGraphicsSlots calls this while filling a table; it dereferences `t` unchecked and touches no
// other slots.
void FillDeviceSlots(ZAPIServices *t) {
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
