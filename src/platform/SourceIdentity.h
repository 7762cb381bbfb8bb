#pragma once
// Who this program is to sACN receivers: a component identifier (CID) that stays the same on this
// machine for this user on every run, without a file: a name-based UUID (version 5) of the
// machine's own id, the user's name and the program's name. Only where the system has no machine
// id is it a random one, new on each run.

#include <QString>
#include <array>
#include <cstdint>

// The program's name as sACN receivers see it, before the host's name.
inline constexpr const char* SOURCE_PROGRAM = "ZELQO DMX Tester";

std::array<std::uint8_t, 16> machine_source_cid(const QString& program);
// The same from given parts; an empty machine id gives a random identifier.
std::array<std::uint8_t, 16> source_cid(const QByteArray& machine_id, const QString& user, const QString& program);
