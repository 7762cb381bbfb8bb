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
#include <tuple>
#include <vector>

#include "core/DMXError.h"
#include "protocol/RdmParameters.h"
#include "rdm/RdmTransport.h"

// A request that failed: no answer, a NACK, or answers that never completed. What the console
// and dmxcheck print: "7a70:ffffff00 refused DMX_START_ADDRESS: Data out of range".
class RdmFailure : public DMXError {
public:
    using DMXError::DMXError;
    RdmFailure(const QString& message, std::uint16_t nack) : DMXError(message), nack_(nack) {}
    // The reason of the NACK it was; none for anything else.
    std::optional<std::uint16_t> nack() const { return nack_; }

private:
    std::optional<std::uint16_t> nack_;
};


// Who a request goes to, in the tester's lines: "7a70:ffffff01", "7a70:ffffff01 sub-device 2".
QString rdm_target_text(RdmUid uid, std::uint16_t sub_device);

// One device of a responder: its root device (sub-device 0) or one of its sub-devices.
struct RdmTarget {
    RdmUid uid;
    std::uint16_t sub_device = 0;
    friend bool operator==(const RdmTarget&, const RdmTarget&) = default;
    friend auto operator<=>(const RdmTarget& a, const RdmTarget& b)
    {
        return std::tie(a.uid, a.sub_device) <=> std::tie(b.uid, b.sub_device);
    }
    QString text() const { return rdm_target_text(uid, sub_device); }
};

// Everything the tester shows of one responder, or of one of its sub-devices; what it did not say
// stays empty.
struct RdmFixture {
    RdmUid uid;
    std::uint16_t sub_device = 0; // 0: the responder's root device
    QString owner;                // a sub-device's: the name of the fixture it is part of
    std::optional<RdmDeviceInfo> info;
    QString manufacturer; // MANUFACTURER_LABEL
    QString model;        // DEVICE_MODEL_DESCRIPTION
    QString label;        // DEVICE_LABEL
    QString software;     // SOFTWARE_VERSION_LABEL
    std::optional<RdmPersonality> personality; // the current one, described
    // A root device's sub-devices that answered, each read as a fixture of its own.
    std::vector<RdmFixture> sub_devices;
    // A sub-device read alone takes the names of the fixture it is part of.
    void take_names_of(const RdmFixture& root);
    // The name it goes by in the tester's lines: its label, else its model, else its UID; a
    // sub-device by its fixture's name and its number ("Dummy Dimmer, sub-device 2").
    QString name() const;
    RdmTarget target() const { return {uid, sub_device}; }
    // "7a70:ffffff01", "7a70:ffffff01 sub-device 2"
    QString target_text() const { return target().text(); }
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
    // refused stays empty. The root device's read takes in its sub-devices (those that answer,
    // found by number until as many as DEVICE_INFO counts have answered); one sub-device's read
    // takes its own DEVICE_INFO, label and personality.
    RdmFixture read(RdmUid uid, std::uint16_t sub_device = 0);
    std::vector<RdmSensor> sensors(RdmUid uid, int count, std::uint16_t sub_device = 0);
    std::vector<RdmStatusMessage> status(RdmUid uid);
    std::optional<RdmPersonality> personality(RdmUid uid, int number, std::uint16_t sub_device = 0);

    // Each set is read back: the value the fixture holds afterwards.
    int set_address(RdmUid uid, int address, std::uint16_t sub_device = 0);
    QString set_label(RdmUid uid, const QString& label, std::uint16_t sub_device = 0);
    int set_personality(RdmUid uid, int personality, std::uint16_t sub_device = 0);
    void identify(RdmUid uid, bool on, std::uint16_t sub_device = 0);

private:
    RdmFixture read_one(RdmUid uid, std::uint16_t sub_device);
    std::vector<RdmFixture> read_sub_devices(const RdmFixture& root);
    std::vector<std::uint8_t> ask(RdmCommandClass command_class, RdmUid uid, std::uint16_t pid,
                                  const std::vector<std::uint8_t>& data, std::uint16_t sub_device);

    RdmTransport& transport_;
    std::function<void(std::chrono::milliseconds)> pause_;
};

// "DMX_START_ADDRESS", or "PID 0x8123" for one that E1.20 does not name.
QString rdm_pid_text(std::uint16_t pid);
