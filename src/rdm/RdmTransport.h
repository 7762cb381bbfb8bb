#pragma once
// One way to reach the responders of a DMX line: OLA's RDM calls, Art-Net's ArtRdm, an Enttec Pro's
// RDM firmware. Each carries one request and brings back what came of it, already checked (the
// checksum, lengths, transaction, UIDs); the meaning (ACK_TIMER followed, ACK_OVERFLOW joined,
// NACKs in words) is RdmSession's, the same on every transport. Every call blocks the thread it
// runs on for at most its own time-out; none runs on the window's thread.

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "protocol/RdmPacket.h"

// What came of one request.
struct RdmReply {
    enum class Outcome {
        Answered,  // `response` holds it
        NoAnswer,  // nothing came within the time-out
        Broadcast, // sent to every responder: none answers
        Invalid,   // something came that failed a check: `reason` says which
    };
    Outcome outcome = Outcome::NoAnswer;
    RdmResponse response;
    QString reason;
};

class RdmTransport {
public:
    virtual ~RdmTransport() = default;
    // What the line is, for the lines the tester prints: "OLA universe 1", "Enttec Pro on /dev/ttyUSB0".
    virtual QString name() const = 0;
    // The UIDs on the line in ascending order; `full` forgets what the last discovery found first,
    // else only what changed since is looked for. Throws DMXError where the transport fails.
    virtual std::vector<RdmUid> discover(bool full) = 0;
    // Sends one GET or SET. Throws DMXError where the transport itself fails (its link gone).
    virtual RdmReply request(RdmCommandClass command_class, RdmUid uid, std::uint16_t sub_device, std::uint16_t pid,
                             const std::vector<std::uint8_t>& data) = 0;

    // From when `*stop` holds (set from any thread), a long discovery or a wait ends early: the
    // owner is closing and waits for the thread.
    void stop_when(const std::atomic<bool>* stop) { stop_ = stop; }
    bool stopping() const { return stop_ && stop_->load(); }

protected:
    // The flag stop_when() gave (its setter notifies waiters); none before.
    const std::atomic<bool>* stop_flag() const { return stop_; }

private:
    const std::atomic<bool>* stop_ = nullptr;
};

// What a transport throws when it was stopped.
inline constexpr const char* RDM_STOPPED = "RDM stopped";

// How long a responder may take by E1.20 (2.8 ms to answer, and the line's own turnaround), with
// what a USB interface or a daemon in the way adds: a request not answered within it is lost.
inline constexpr std::chrono::milliseconds RDM_ANSWER_LIMIT{100};
