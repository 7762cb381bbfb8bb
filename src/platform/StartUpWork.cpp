#include "StartUpWork.h"

#include <system_error>

#if defined(__unix__) && !defined(__APPLE__)
#include <dlfcn.h>
#endif
#ifdef TESTER_DMX_HAS_USB
#include "LibUsbBus.h"
#endif

StartUpWork::StartUpWork()
{
    using Init = int (*)();
    Init read_fonts = nullptr;
#if defined(__unix__) && !defined(__APPLE__)
    // The toolkit's own fontconfig, already loaded with it: no library of ours to link, and the
    // same configuration the toolkit then finds made (FcInit is thread-safe and keeps the first).
    read_fonts = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"));
#endif
    try {
        thread_ = std::thread([this, read_fonts] {
            if (read_fonts)
                read_fonts();
#ifdef TESTER_DMX_HAS_USB
            try {
                usb_ = usb_context();
            } catch (const std::exception&) {
                // Reported by the first search, which tries again.
            }
#endif
        });
    } catch (const std::system_error&) {
        // No thread to be had: the toolkit reads the configuration itself, as it always can, and
        // the USB library starts at the first search.
    }
}

void StartUpWork::wait()
{
    if (thread_.joinable())
        thread_.join();
}
