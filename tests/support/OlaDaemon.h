#pragma once
// A real OLA daemon for the tests: started on a private configuration directory and a free port
// of 127.0.0.1, with every plugin but the dummy one switched off (its RDM responders on its output
// port), the dummy device's output port patched to a universe; stopped on every path (its destructor). Linux, OLA builds only.

#include <QProcess>
#include <QString>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <array>
#include <cstdint>
#include <optional>

#include "drivers/OlaDriver.h"

// Writes olad's configuration into `dir` (readable and writable by olad running as nobody): every
// plugin that could reach this machine's ports, cards or devices switched off, but those named in
// `enabled` (by their file's name, "artnet"), each with its lines ("ip = 10.0.0.2").
void write_ola_config(const QString& dir, const QMap<QString, QStringList>& enabled);

class OlaDaemon {
public:
    // `dummy_settings`: lines of the dummy plugin's configuration, such as "ack_timer_count = 1"
    // (a responder more, that answers ACK_TIMER).
    // `port`: the one to listen on (OLA's own command-line tools reach 9010 only); 0: a free one.
    explicit OlaDaemon(const QStringList& dummy_settings = {}, std::uint16_t port = 0);
    // A daemon with the plugins `plugins` alone (by file name, each with its lines), the dummy one
    // switched off too: the first of them is device 1.
    explicit OlaDaemon(const QMap<QString, QStringList>& plugins);
    ~OlaDaemon();
    OlaDaemon(const OlaDaemon&) = delete;
    OlaDaemon& operator=(const OlaDaemon&) = delete;

    // Starts the daemon (again, on the same port and configuration) and waits until it answers;
    // whether it does.
    bool start();
    void stop();
    OlaServer server() const { return server_; }

    // Patches the dummy device's output port to `universe` and names it; whether OLA agreed.
    bool patch(int universe, const QString& name);
    // Patches input port `port` of device `device` to `universe`; whether OLA agreed.
    bool patch_input(int device, int port, int universe);
    qint64 process_id() const { return process_.processId(); }
    // The levels OLA holds for `universe`, channel 1 first; nothing when it cannot say.
    std::optional<std::array<std::uint8_t, 512>> levels(int universe);
    // The level of `channel` (from 1) in `universe`; -1 when OLA cannot say.
    int level(int universe, int channel);

private:
    QTemporaryDir config_;
    QProcess process_;
    OlaServer server_;
};
