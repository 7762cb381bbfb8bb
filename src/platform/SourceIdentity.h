#pragma once
// Who this program is to sACN receivers: a component identifier (CID) of its own for each sender
// running at once, as E1.31 asks of every source. Without a file: a name-based UUID (version 5) of
// the machine's own id, the user's name, the program's name and the instance's slot. The first
// instance of a program takes slot 0 and so the same CID on every run; one started while it runs
// takes the next free slot, and a CID of its own. Only where the system has no machine id is it a
// random one, new on each run.

#include <QString>
#include <array>
#include <cstdint>
#include <memory>

// The program's name as sACN receivers see it, before the host's name.
inline constexpr const char* SOURCE_PROGRAM = "ZELQO DMX Tester";
// Slots looked at before a program takes a random identifier.
inline constexpr int INSTANCE_SLOTS = 64;

// The CID of this running instance of `program` (the window and dmxcheck are different programs),
// its slot claimed on the first call and held until the process ends.
std::array<std::uint8_t, 16> machine_source_cid(const QString& program);
// The same from given parts; an empty machine id gives a random identifier.
std::array<std::uint8_t, 16> source_cid(const QByteArray& machine_id, const QString& user, const QString& program, int slot = 0);

// A slot held by this process while the object lives; the system lets it go when the process ends,
// however it ends.
class InstanceSlot {
public:
    virtual ~InstanceSlot() = default;
    virtual int number() const = 0;
};
// The lowest slot of `key` that no running process holds, claimed; null when all INSTANCE_SLOTS
// are held or the system cannot tell.
std::unique_ptr<InstanceSlot> claim_instance_slot(const QString& key);
