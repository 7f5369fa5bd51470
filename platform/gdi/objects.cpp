/*
 * Keeps a process-wide set of live drawing objects; a handle is the object's address and counts as
 * valid while it is in that set. Creators pass a new object to Register with its kind and a
 * destroy callback, and later calls go through Lookup or LookupAny before touching it. ReleaseDC
 * and DeleteObject take the object out of the set, then run its callback. The lock is recursive
 * because functions holding it call the lookups, which lock again.
 */
#include "platform/gdi/gdi.h"

#include <mutex>
#include <new>
#include <unordered_set>

namespace ztp::gdi {

namespace {

constexpr uint32_t kMagic = 0x47444930u; // "GDI0"

// The object table is process-wide, as the original's is.
std::recursive_mutex gLock;
std::unordered_set<Object *> &Live() {
    static std::unordered_set<Object *> live;
    return live;
}

void DestroyDC(Object *o) { delete static_cast<DC *>(o); }

} // namespace

// On false the object is not in the set and still belongs to the caller, which must free it, as
// GetDC does.
bool Register(Object *obj, Kind kind, void (*destroy)(Object *)) {
    obj->magic = kMagic;
    obj->kind = kind;
    obj->destroy = destroy;
    std::lock_guard<std::recursive_mutex> g(gLock);
    try {
        Live().insert(obj);
    } catch (...) {
        return false;
    }
    return true;
}

Object *Lookup(const void *handle, Kind kind) {
    std::lock_guard<std::recursive_mutex> g(gLock);
    Object *o = static_cast<Object *>(const_cast<void *>(handle));
    // Membership is tested before the kind is read, so a stale pointer is only compared, not
    // dereferenced.
    return (o && Live().count(o) && o->kind == kind) ? o : nullptr;
}

Object *LookupAny(const void *handle) {
    std::lock_guard<std::recursive_mutex> g(gLock);
    Object *o = static_cast<Object *>(const_cast<void *>(handle));
    if (!o || !Live().count(o) || o->kind == Kind::DC) return nullptr;
    return o;
}

int LiveCount(Kind kind) {
    std::lock_guard<std::recursive_mutex> g(gLock);
    int n = 0;
    for (Object *o : Live()) n += (o->kind == kind);
    return n;
}

ZTHDC GetDC(ZTHWND wnd) {
    DC *dc = new (std::nothrow) DC();
    if (!dc) return nullptr;
    dc->wnd = wnd;
    dc->dpi = 96;
    if (!Register(dc, Kind::DC, DestroyDC)) {
        delete dc;
        return nullptr;
    }
    return dc;
}

int32_t ReleaseDC(ZTHWND wnd, ZTHDC handle) {
    std::lock_guard<std::recursive_mutex> g(gLock);
    Object *o = Lookup(handle, Kind::DC);
    if (!o) return 0;
    Live().erase(o);
    o->magic = 0;
    o->destroy(o);
    return 1;
}

ZTHGDIOBJ SelectObject(ZTHDC handle, ZTHGDIOBJ obj) {
    std::lock_guard<std::recursive_mutex> g(gLock);
    DC *dc = static_cast<DC *>(Lookup(handle, Kind::DC));
    Object *o = LookupAny(obj);
    if (!dc || !o) return nullptr;
    int k = static_cast<int>(o->kind);
    // The kind is the slot index, so selecting a brush displaces only the previous brush.
    Object *previous = dc->selected[k];
    dc->selected[k] = o;
    return previous;
}

Object *Selected(ZTHDC handle, Kind kind) {
    std::lock_guard<std::recursive_mutex> g(gLock);
    DC *dc = static_cast<DC *>(Lookup(handle, Kind::DC));
    return dc ? dc->selected[static_cast<int>(kind)] : nullptr;
}

int32_t DeleteObject(ZTHGDIOBJ obj) {
    std::lock_guard<std::recursive_mutex> g(gLock);
    Object *o = LookupAny(obj);
    if (!o) return 0;
    // Empties the slots of every live DC that hold this object, so that Selected cannot return it
    // once it is freed.
    for (Object *other : Live()) {
        if (other->kind != Kind::DC) continue;
        DC *dc = static_cast<DC *>(other);
        for (Object *&sel : dc->selected)
            if (sel == o) sel = nullptr;
    }
    Live().erase(o);
    o->magic = 0;
    o->destroy(o);
    return 1;
}

} // namespace ztp::gdi
