#pragma once
// Bytes as QtTest shows them best: a QByteArray, which a failed comparison prints in full.

#include <QByteArray>
#include <cstdint>
#include <span>

inline QByteArray bytes_of(std::span<const std::uint8_t> data)
{
    return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
}
