#pragma once
// The output categories (OLA only where the build talks to OLA) and the four driver modes. Each text is what the operator sees and
// also the value the settings hold and compare.

inline constexpr const char* MODE_USB_DMX = "USB / COM";
inline constexpr const char* MODE_ARTNET = "Art-Net";
inline constexpr const char* MODE_SACN = "sACN (E1.31)";
inline constexpr const char* MODE_OLA = "OLA";

inline constexpr const char* DRIVER_OPENDMX = "Open DMX (FTDI Direct BREAK 250k)";
inline constexpr const char* DRIVER_ENTTEC_PRO = "Enttec DMX USB Pro / Clones";
inline constexpr const char* DRIVER_SERIAL_GENERIC = "Generic Serial COM (RS485 250k)";
inline constexpr const char* DRIVER_UDMX = "uDMX (Anyma Native USB)";

inline constexpr const char* DEFAULT_ARTNET_TARGET = "192.168.1.255";

// The sACN targets that are no address: the universe's multicast group, through the system's
// choice of interface or through the one whose address follows.
inline constexpr const char* SACN_MULTICAST = "Multicast";
inline constexpr const char* SACN_MULTICAST_VIA = "Multicast via ";
