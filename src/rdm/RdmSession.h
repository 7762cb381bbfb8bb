#pragma once
// The tester's side of RDM on any transport: discovery, a fixture read whole, sets read back, and
// every answer taken as E1.20 means it: ACK_TIMER waited out and the queued answer fetched,
// ACK_OVERFLOW joined, a NACK's reason in words, a responder that does not answer named once.
// Blocks its thread for each request; runs on the output's own thread, never the window's.

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/DMXError.h"
#include "protocol/RdmParameters.h"
#include "rdm/RdmTransport.h"

// A request that failed: no answer, a NACK, or answers that never completed. What the console
// and dmxcheck print: "7a70:ffffff00 refused DMX_START_ADDRESS: Data out of range".
class RdmFailure : public DMXError {
public:
    using DMXError::DMXError;
};

// Everything the tester shows of one responder; what it did not say stays empty.
struct RdmFixture {
    RdmUid uid;
    std::optional<RdmDeviceInfo> info;
    QString manufacturer; // MANUFACTURER_LABEL
    QString model;        // DEVICE_MODEL_DESCRIPTION
    QString label;        // DEVICE_LABEL
    QString software;     // SOFTWARE_VERSION_LABEL
    std::optional<RdmPersonality> personality; // the current one, described
    // The name it goes by in the tester's lines: its label, else its model, else its UID.
    QString name() const;
    // Its DMX start address, where it takes slots.
    std::optional<int> address() const;
};

struct RdmSensor {
    RdmSensorDefinition definition;
    std::optional<RdmSensorValue> value;
};

// How long ACK_TIMER may keep a request waiting in all before it counts as not answered.
inline constexpr std::chrono::milliseconds RDM_ACK_TIMER_LIMIT{5000};
// Most ACK_OVERFLOW parts an answer may come in (231 bytes each).
inline constexpr int RDM_OVERFLOW_LIMIT = 64;

class RdmSession {
public:
    // `pause` waits for a responder's ACK_TIMER (a test passes one that returns at once).
    explicit RdmSession(RdmTransport& transport,
                        std::function<void(std::chrono::milliseconds)> pause = nullptr);

    RdmTransport& transport() { return transport_; }
    std::vector<RdmUid> discover(bool full) { return transport_.discover(full); }

    // The whole answer's data. Throws RdmFailure (no answer, NACK, …) or DMXError (the transport).
    std::vector<std::uint8_t> get(RdmUid uid, std::uint16_t pid, const std::vector<std::uint8_t>& data = {},
                                  std::uint16_t sub_device = 0);
    std::vector<std::uint8_t> set(RdmUid uid, std::uint16_t pid, const std::vector<std::uint8_t>& data,
                                  std::uint16_t sub_device = 0);

    // DEVICE_INFO and the labels; DEVICE_INFO unanswered throws (the fixture is named once), a label
    // refused stays empty.
    RdmFixture read(RdmUid uid);
    std::vector<RdmSensor> sensors(RdmUid uid, int count);
    std::vector<RdmStatusMessage> status(RdmUid uid);
    std::optional<RdmPersonality> personality(RdmUid uid, int number);

    // Each set is read back: the value the fixture holds afterwards.
    int set_address(RdmUid uid, int address);
    QString set_label(RdmUid uid, const QString& label);
    int set_personality(RdmUid uid, int personality);
    void identify(RdmUid uid, bool on);

private:
    std::vector<std::uint8_t> ask(RdmCommandClass command_class, RdmUid uid, std::uint16_t pid,
                                  const std::vector<std::uint8_t>& data, std::uint16_t sub_device);

    RdmTransport& transport_;
    std::function<void(std::chrono::milliseconds)> pause_;
};

// "DMX_START_ADDRESS", or "PID 0x8123" for one that E1.20 does not name.
QString rdm_pid_text(std::uint16_t pid);
