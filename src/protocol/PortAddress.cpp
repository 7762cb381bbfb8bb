/*
 * Turns universe numbers into Port-Addresses; nearest() clamps first, so the optional it
 * dereferences always holds a value.
 */
#include "PortAddress.h"

#include <algorithm>

std::optional<PortAddress> PortAddress::of_universe(long long universe)
{
    if (universe < ARTNET_MIN_UNIVERSE || universe > ARTNET_MAX_UNIVERSE)
        return std::nullopt;
    return from_bits(unsigned(universe - 1));
}

PortAddress PortAddress::nearest(long long universe)
{
    return *of_universe(std::clamp<long long>(universe, ARTNET_MIN_UNIVERSE, ARTNET_MAX_UNIVERSE));
}
