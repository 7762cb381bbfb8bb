#pragma once
// RDM through an Enttec DMX USB Pro with its RDM firmware: a request goes out as label 7 (a
// discovery branch as label 11), the widget turns the line round, and what came back arrives as a
// label-5 message (its status byte, then the bytes from the start code 0xCC), or label 12 where a
// branch had no answer. Discovery is the binary search of E1.20: DISC_UNIQUE_BRANCH over halves
// of the UID space, each UID decoded muted with DISC_MUTE (which proves it), collisions split.

#include <QString>
#include <memory>

#include "platform/SerialPort.h"
#include "rdm/RdmTransport.h"

inline constexpr std::uint8_t ENTTEC_PRO_SEND_RDM = 7;
inline constexpr std::uint8_t ENTTEC_PRO_SEND_RDM_DISCOVERY = 11;
inline constexpr std::uint8_t ENTTEC_PRO_RDM_TIMEOUT = 12;
// What the widget's USB adds to a responder's own time.
inline constexpr std::chrono::milliseconds ENTTEC_PRO_RDM_LIMIT{RDM_ANSWER_LIMIT + std::chrono::milliseconds(100)};
// Most branches one discovery asks before it gives up on a line that answers every branch with noise.
inline constexpr int RDM_MAX_BRANCHES = 20000;

// The controller UID this tester sends from: a manufacturer ID of the prototype range and a
// device number drawn once per run.
RdmUid tester_rdm_uid();

// Opens `port_name` (57600 8N1, reading) with a port that `make_port` makes, to ask as `source`.
// Throws DMXError as the port's open does.
// The line's name in lines: "Enttec Pro on /dev/ttyUSB0".
QString enttec_pro_rdm_line_name(const QString& port);
std::unique_ptr<RdmTransport> open_enttec_pro_rdm(const SerialPortFactory& make_port, const QString& port_name,
                                                  RdmUid source = tester_rdm_uid());
