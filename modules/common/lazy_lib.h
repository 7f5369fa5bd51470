// A shared library that a module loads on first use instead of linking it.
//
// The detector needs libmagic only for data without a signature of its own, and the ZIP reader
// needs libzip only for packages; linking them would make every process that loads the module
// map them (and libcrypto, liblzma, libbz2 and libz behind them), compound documents included.
// A LazyLibrary opens the library by its soname the first time a function table is asked for,
// resolves every function of the table at once and keeps the result: the table, or null for
// good when the library or one of its functions is missing, so that the caller fails the one
// operation that needed it and nothing else.
//
// Api is a struct of function pointers only; `names` lists their symbol names in the same
// order. Get() is safe to call from several threads; the library stays open until the object
// is destroyed (when the module that holds it is unloaded).
#ifndef ZT_MODULES_COMMON_LAZY_LIB_H
#define ZT_MODULES_COMMON_LAZY_LIB_H

#include <dlfcn.h>

#include <cstddef>
#include <cstring>
#include <mutex>

namespace ztc {

template <class Api, size_t N> class LazyLibrary {
    static_assert(sizeof(Api) == N * sizeof(void *), "one name per function of the table");

public:
    constexpr LazyLibrary(const char *soname, const char *const (&names)[N])
        : soname_(soname), names_(names) {}
    ~LazyLibrary() {
        if (handle_) dlclose(handle_);
    }
    LazyLibrary(const LazyLibrary &) = delete;
    LazyLibrary &operator=(const LazyLibrary &) = delete;

    const Api *Get() {
        std::call_once(once_, [this] { Load(); });
        return handle_ ? &api_ : nullptr;
    }

private:
    void Load() {
        // RTLD_LOCAL: the host's own use of the library, if any, sees no change.
        void *h = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
        if (!h) return;
        for (size_t i = 0; i < N; ++i) {
            void *f = dlsym(h, names_[i]);
            if (!f) {
                dlclose(h);
                api_ = Api{};
                return;
            }
            // POSIX makes a function's address from dlsym usable as a function pointer.
            std::memcpy(reinterpret_cast<char *>(&api_) + i * sizeof(void *), &f, sizeof f);
        }
        handle_ = h;
    }

    const char *soname_;
    const char *const *names_;
    std::once_flag once_;
    void *handle_ = nullptr;
    Api api_{};
};

} // namespace ztc

#endif
