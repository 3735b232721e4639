// The GL driver of the X display, loaded ahead of the first web page on the
// thread that asks (a worker). The main thread makes the GL context the web
// engine reads as its first page comes; made cold, that context loads the
// driver first: a hundred megabytes of libraries (the DRI driver, LLVM)
// relocated and set up on the main thread, most of the context's cost.
//
// The driver is found as the context will find it, by asking the display
// over a connection of this thread's own: GLX picks the vendor library and
// the DRI driver the display needs and sets them up. Every library that
// brought in is then kept loaded for the rest of the run (closing the
// connection would unload the driver again), and nothing else of the
// connection is kept. Nothing is written: the driver's shader cache is off
// for the app (see Profile::keepLibraryCachesIn).
//
// libX11 and libGLX are Qt's own on X (Qt GUI links them); they are looked
// up by name, so that the module takes no link to them.
#include <QtGlobal>

#include <dlfcn.h>
#include <link.h>

#include <set>
#include <string>

namespace {

std::set<std::string> loadedLibraries()
{
    std::set<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *out) {
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<std::set<std::string> *>(out)->insert(info->dlpi_name);
            return 0;
        },
        &names);
    return names;
}

} // namespace

// True when the display's GL driver is loaded and stays so. Any thread; one
// at a time (the caller's worker).
extern "C" Q_DECL_EXPORT bool qh_web_engine_preload_gl()
{
    void *x11 = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    void *glx = ::dlopen("libGLX.so.0", RTLD_LAZY | RTLD_LOCAL);
    using OpenDisplay = void *(*)(const char *);
    using CloseDisplay = int (*)(void *);
    using DefaultScreen = int (*)(void *);
    using QueryExtensions = const char *(*)(void *, int);
    const auto open = x11 ? reinterpret_cast<OpenDisplay>(::dlsym(x11, "XOpenDisplay")) : nullptr;
    const auto close = x11 ? reinterpret_cast<CloseDisplay>(::dlsym(x11, "XCloseDisplay")) : nullptr;
    const auto screen = x11 ? reinterpret_cast<DefaultScreen>(::dlsym(x11, "XDefaultScreen")) : nullptr;
    const auto query = glx ? reinterpret_cast<QueryExtensions>(::dlsym(glx, "glXQueryExtensionsString")) : nullptr;
    if (!open || !close || !screen || !query)
        return false;
    // The display DISPLAY names, as Qt's own connection.
    void *display = open(nullptr);
    if (!display)
        return false;
    const std::set<std::string> before = loadedLibraries();
    const bool answered = query(display, screen(display)) != nullptr;
    for (const std::string &name : loadedLibraries()) {
        // A second hold on what is loaded already; never let go.
        if (!before.count(name))
            (void)::dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    }
    close(display);
    return answered;
}
