#include "FontWarmUp.h"

#include <system_error>

#if defined(__unix__) && !defined(__APPLE__)
#include <dlfcn.h>
#endif

FontWarmUp::FontWarmUp()
{
#if defined(__unix__) && !defined(__APPLE__)
    // The toolkit's own fontconfig, already loaded with it: no library of ours to link, and the
    // same configuration the toolkit then finds made (FcInit is thread-safe and keeps the first).
    using Init = int (*)();
    if (const auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"))) {
        try {
            thread_ = std::thread([init] { init(); });
        } catch (const std::system_error&) {
            // No thread to be had: the toolkit reads the configuration itself, as it always can.
        }
    }
#endif
}

void FontWarmUp::wait()
{
    if (thread_.joinable())
        thread_.join();
}
