#include "OutputDrain.h"

#include <algorithm>
#include <thread>

#include "core/DMXError.h"

namespace {

// A byte at 250000 baud, 8N2, takes 44 µs; looking again when about that many bytes should have
// gone keeps the looks few without making a frame wait much longer than its own time.
constexpr std::chrono::microseconds PER_BYTE{40};
constexpr std::chrono::microseconds SHORTEST_LOOK{200};
constexpr std::chrono::microseconds LONGEST_LOOK{10'000};

} // namespace

void drain_within(const OutputQueue& queue, std::chrono::milliseconds limit)
{
    const auto give_up = queue.now() + limit;
    for (;;) {
        const long left = queue.queued();
        if (left <= 0)
            return;
        const auto now = queue.now();
        if (now >= give_up) {
            queue.discard();
            throw DMXError("Operation timed out");
        }
        auto look = std::clamp<std::chrono::microseconds>(PER_BYTE * left, SHORTEST_LOOK, LONGEST_LOOK);
        look = std::min(look, std::chrono::ceil<std::chrono::microseconds>(give_up - now));
        if (queue.sleep)
            queue.sleep(look);
        else
            std::this_thread::sleep_for(look);
    }
}
