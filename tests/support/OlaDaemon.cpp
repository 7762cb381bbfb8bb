/*
 * Runs a real olad as a child process and makes short requests of it. The constructors choose the
 * port and write the plugin files, so start() can be called again with the same ones. Each patch
 * or level request opens a client of its own, sends, then runs that client's select loop until a
 * callback has filled an optional on the caller's stack or five seconds have passed. Without a
 * connection the request reports failure at once.
 */
#include "OlaDaemon.h"

#include <ola/Callback.h>
#include <ola/DmxBuffer.h>
#include <ola/client/OlaClient.h>
#include <ola/io/SelectServer.h>
#include <ola/network/IPV4Address.h>
#include <ola/network/SocketAddress.h>
#include <ola/network/TCPSocket.h>

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QThread>
#include <chrono>
#include <memory>
#include <unistd.h>

namespace {

// The plugins that olad starts unless told not to, the dummy one left out: off unless a test
// wants one, so that the daemon opens no port, card or device of this machine.
const char* const OTHER_PLUGINS[] = {"artnet",   "e131",   "espnet",   "ftdidmx",           "gpio",    "karate",  "kinet",
                                     "milinst",  "opendmx", "openpixelcontrol", "osc", "pathport", "renard",  "sandnet",
                                     "shownet",  "spi",     "stageprofi", "uartdmx", "usbdmx",  "usbserial"};

// Listening on port 0 lets the system pick an unused port. The probe closes on return, which
// releases the number for olad to bind.
std::uint16_t free_port()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Turns OLA's one-shot callback into a value: the optional stays empty until the answer comes,
// then holds whether it succeeded. The callback deletes itself once run, so callers create it with
// new and do not delete it. The optional must still exist at that moment.
class SetAnswer final : public ola::SingleUseCallback1<void, const ola::client::Result&> {
public:
    explicit SetAnswer(std::optional<bool>& done) : done_(done) {}

private:
    void DoRun(const ola::client::Result& result) override { done_ = result.Success(); }
    std::optional<bool>& done_;
};

class DmxAnswer final
    : public ola::SingleUseCallback3<void, const ola::client::Result&, const ola::client::DMXMetadata&, const ola::DmxBuffer&> {
public:
    explicit DmxAnswer(std::optional<std::optional<std::array<std::uint8_t, 512>>>& done) : done_(done) {}

private:
    void DoRun(const ola::client::Result& result, const ola::client::DMXMetadata&, const ola::DmxBuffer& buffer) override
    {
        if (!result.Success()) {
            // An empty inner optional inside a filled outer one means answered, but without
            // levels. A plain nullopt would leave the outer one empty, and levels() would wait out
            // its five seconds.
            done_ = std::optional<std::array<std::uint8_t, 512>>{};
            return;
        }
        // Get sets length to the number of slots it copied, so the zeroes here stand for channels
        // the buffer lacks: with 24 slots held, channels 25 to 512 read 0.
        std::array<std::uint8_t, 512> levels{};
        unsigned length = 512;
        buffer.Get(levels.data(), &length);
        done_ = levels;
    }
    std::optional<std::optional<std::array<std::uint8_t, 512>>>& done_;
};

// A client of the daemon for the test's own requests, answered within five seconds.
class TestClient {
public:
    explicit TestClient(const OlaServer& server)
    {
        ola::network::IPV4Address address;
        ola::network::IPV4Address::FromString(server.host.toStdString(), &address);
        socket_.reset(ola::network::TCPSocket::Connect(ola::network::IPV4SocketAddress(address, server.port)));
        if (!socket_)
            return;
        client_ = std::make_unique<ola::client::OlaClient>(socket_.get());
        client_->Setup();
        select_.AddReadDescriptor(socket_.get());
    }
    // A failed connection registered nothing, hence the early return. Otherwise the socket leaves
    // the select server while both still exist.
    ~TestClient()
    {
        if (!client_)
            return;
        select_.RemoveReadDescriptor(socket_.get());
        client_->Stop();
    }
    ola::client::OlaClient* operator->() { return client_.get(); }
    bool ok() const { return client_ != nullptr; }
    // Answers arrive only while the select server runs, so the calling thread drives it in slices
    // of up to 20 ms and checks done between them. A timeout is not reported here: callers see it
    // by their optional still being empty.
    template <class Done>
    void wait(const Done& done)
    {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < give_up)
            select_.RunOnce(ola::TimeInterval(0, 20000));
    }

private:
    // The order matters, as destruction runs backwards: the client goes before the socket it uses.
    ola::io::SelectServer select_;
    std::unique_ptr<ola::network::TCPSocket> socket_;
    std::unique_ptr<ola::client::OlaClient> client_;
};

} // namespace

void write_ola_config(const QString& dir, const QMap<QString, QStringList>& enabled)
{
    // The directory needs its execute bits too, or another user could not open the files inside
    // it.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                   QFileDevice::WriteOther | QFileDevice::ExeOther);
    const auto write_conf = [&dir](const QString& plugin, const QByteArray& text) {
        QFile conf(QDir(dir).filePath(QStringLiteral("ola-%1.conf").arg(plugin)));
        if (conf.open(QIODevice::WriteOnly))
            conf.write(text);
        conf.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther | QFileDevice::WriteOther);
    };
    for (const char* plugin : OTHER_PLUGINS)
        if (!enabled.contains(QLatin1String(plugin)))
            write_conf(QLatin1String(plugin), "enabled = false\n");
    for (auto it = enabled.begin(); it != enabled.end(); ++it)
        write_conf(it.key(), (QStringList{QStringLiteral("enabled = true")} + it.value()).join(QLatin1Char('\n')).toUtf8() + "\n");
}

OlaDaemon::OlaDaemon(const QStringList& dummy_settings, std::uint16_t port)
{
    server_.port = port ? port : free_port();
    QMap<QString, QStringList> enabled;
    // Without settings no dummy file is written, which leaves that plugin at olad's own default,
    // on.
    if (!dummy_settings.isEmpty())
        enabled.insert(QStringLiteral("dummy"), dummy_settings);
    write_ola_config(config_.path(), enabled);
}

OlaDaemon::OlaDaemon(const QMap<QString, QStringList>& plugins)
{
    server_.port = free_port();
    QMap<QString, QStringList> enabled = plugins;
    write_ola_config(config_.path(), enabled);
    // OTHER_PLUGINS does not list the dummy plugin, so it has to be switched off here. This comes
    // after write_ola_config so that it also replaces a file written for a "dummy" entry in
    // plugins.
    QFile dummy(QDir(config_.path()).filePath(QStringLiteral("ola-dummy.conf")));
    if (dummy.open(QIODevice::WriteOnly))
        dummy.write("enabled = false\n");
    dummy.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther | QFileDevice::WriteOther);
}

OlaDaemon::~OlaDaemon() { stop(); }

bool OlaDaemon::start()
{
    stop();
    QStringList arguments{"-c", config_.path(), "-r", QString::number(server_.port), "--no-http", "--no-register-with-dns-sd", "-l", "0"};
    // olad refuses to run as root: the tests, run as root, start it as nobody.
    if (::geteuid() == 0)
        process_.start("setpriv", QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups", "olad"} + arguments);
    else
        process_.start("olad", arguments);
    if (!process_.waitForStarted(5000))
        return false;
    // An exception means not answering yet for as long as the process lives. The pauses add up to
    // ten seconds at most, and a daemon that has exited ends the wait early.
    for (int attempt = 0; attempt < 100; ++attempt) {
        try {
            fetch_ola_universes(machine_ola_connector(), server_);
            return true;
        } catch (...) {
            if (process_.state() != QProcess::Running)
                return false;
            QThread::msleep(100);
        }
    }
    return false;
}

// Does nothing when no process runs, so start() and the destructor can call it freely. A daemon
// still there five seconds after the polite request is killed.
void OlaDaemon::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

// The name is sent even if the patch failed, but both must succeed for true. Each has its own five
// seconds, so a silent daemon costs about ten.
bool OlaDaemon::patch(int universe, const QString& name)
{
    // Declared before the client: a request still pending when it closes is answered, failed, then.
    std::optional<bool> patched, named;
    TestClient client(server_);
    if (!client.ok())
        return false;
    client->Patch(1, 0, ola::client::OUTPUT_PORT, ola::client::PATCH, static_cast<unsigned>(universe), new SetAnswer(patched));
    client.wait([&] { return patched.has_value(); });
    client->SetUniverseName(static_cast<unsigned>(universe), name.toStdString(), new SetAnswer(named));
    client.wait([&] { return named.has_value(); });
    return patched.value_or(false) && named.value_or(false);
}

bool OlaDaemon::patch_input(int device, int port, int universe)
{
    std::optional<bool> patched;
    TestClient client(server_);
    if (!client.ok())
        return false;
    client->Patch(static_cast<unsigned>(device), static_cast<unsigned>(port), ola::client::INPUT_PORT, ola::client::PATCH,
                  static_cast<unsigned>(universe), new SetAnswer(patched));
    client.wait([&] { return patched.has_value(); });
    return patched.value_or(false);
}

// A refusal and a timeout both come back as nullopt.
std::optional<std::array<std::uint8_t, 512>> OlaDaemon::levels(int universe)
{
    std::optional<std::optional<std::array<std::uint8_t, 512>>> answer;
    TestClient client(server_);
    if (!client.ok())
        return std::nullopt;
    client->FetchDMX(static_cast<unsigned>(universe), new DmxAnswer(answer));
    client.wait([&] { return answer.has_value(); });
    return answer ? *answer : std::nullopt;
}

// Channels run from 1 to 512 and the index is not checked: channel 1 reads element 0, channel 512
// element 511.
int OlaDaemon::level(int universe, int channel)
{
    const auto held = levels(universe);
    return held ? int((*held)[std::size_t(channel - 1)]) : -1;
}
