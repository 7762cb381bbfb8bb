#pragma once
// A table of numbers a standard names, and the name of one (none for a number it does not give).

#include <algorithm>
#include <iterator>

struct NamedNumber {
    unsigned number;
    const char* name;
};

template <std::size_t N>
const char* name_of(const NamedNumber (&table)[N], unsigned number)
{
    const auto found = std::find_if(std::begin(table), std::end(table), [number](const NamedNumber& row) { return row.number == number; });
    return found == std::end(table) ? nullptr : found->name;
}
