#pragma once
// The three serial driver modes as a test table's column, and a driver of each kind.

#include <QtTest>
#include <array>
#include <memory>

#include "drivers/BreakFramedDriver.h"
#include "drivers/EnttecProDriver.h"

enum class Kind { OpenDMX, GenericCOM, EnttecPro };
Q_DECLARE_METATYPE(Kind)

inline std::unique_ptr<SerialDMXDriver> make_driver(Kind kind, SerialPortFactory ports, const QString& name,
                                                    MicroSleep sleep = precise_sleep)
{
    switch (kind) {
    case Kind::OpenDMX: return std::make_unique<BreakFramedDriver>(std::move(ports), name, std::move(sleep));
    case Kind::GenericCOM: return std::make_unique<BreakFramedDriver>(std::move(ports), name, std::move(sleep));
    case Kind::EnttecPro: return std::make_unique<EnttecProDriver>(std::move(ports), name);
    }
    return nullptr;
}

inline void add_kinds()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("Open DMX") << Kind::OpenDMX;
    QTest::newRow("generic COM") << Kind::GenericCOM;
    QTest::newRow("Enttec Pro") << Kind::EnttecPro;
}

// Levels that run through every value, 0x7E and 0xE7 included.
inline std::array<std::uint8_t, CHANNELS> ramp()
{
    std::array<std::uint8_t, CHANNELS> levels{};
    for (int i = 0; i < CHANNELS; ++i)
        levels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7 + 3);
    return levels;
}
