#include "DatagramListener.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <algorithm>
#include <map>

#include "core/DMXError.h"

namespace {

// At most this many datagrams are taken per wake of the event loop; the rest wait for the next
// turn, so that a flood never holds the window up.
constexpr int DATAGRAMS_PER_TURN = 256;
constexpr std::uint32_t LIMITED_BROADCAST = 0xFFFFFFFF;
constexpr QAbstractSocket::BindMode SHARED = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;

// Nobody listens on `port`, on any address: a bind that shares nothing succeeds.
bool port_is_free(std::uint16_t port)
{
    QUdpSocket probe;
    return probe.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress);
}

class QtDatagramListener final : public DatagramListener {
public:
    explicit QtDatagramListener(std::uint16_t port) : port_(port)
    {
        whole_ = port_is_free(port);
        // Taken whole, the port is also where polls and answers go out from, as Art-Net asks;
        // otherwise a port of the system's choice.
        if (!sender_.bind(QHostAddress::AnyIPv4, whole_ ? port : 0, whole_ ? SHARED : QAbstractSocket::DefaultForPlatform))
            throw DMXError(sender_.errorString());
        watch(sender_);
        if (!whole_)
            hear_broadcasts({});
    }

    ~QtDatagramListener() override { *alive_ = false; }

    void send_to(std::uint32_t ipv4, std::uint16_t port, std::span<const std::uint8_t> bytes) override
    {
        const auto sent = sender_.writeDatagram(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()),
                                                QHostAddress(ipv4), port);
        if (sent < 0)
            throw DMXError(sender_.errorString());
    }

    bool hears_unicast() const override { return whole_; }

    void hear_broadcasts(const std::vector<std::uint32_t>& addresses) override
    {
        if (whole_)
            return; // every broadcast arrives already
        std::vector<std::uint32_t> wanted(addresses);
        wanted.push_back(LIMITED_BROADCAST);
        for (auto it = broadcasts_.begin(); it != broadcasts_.end();)
            it = std::find(wanted.begin(), wanted.end(), it->first) == wanted.end() ? broadcasts_.erase(it) : std::next(it);
        for (const std::uint32_t address : wanted) {
            if (broadcasts_.count(address))
                continue;
            auto socket = std::make_unique<QUdpSocket>();
            // Where the system cannot bind a broadcast address (Windows), only answers to our own
            // port are heard.
            if (!socket->bind(QHostAddress(address), port_, SHARED))
                continue;
            watch(*socket);
            broadcasts_.emplace(address, std::move(socket));
        }
    }

private:
    void watch(QUdpSocket& socket)
    {
        QObject::connect(&socket, &QUdpSocket::readyRead, &socket, [this, &socket] { take(socket); });
    }

    void take(QUdpSocket& socket)
    {
        // A handler may close this listener (the output changed): nothing is touched after that.
        const std::shared_ptr<bool> alive = alive_;
        for (int taken = 0; taken < DATAGRAMS_PER_TURN && socket.hasPendingDatagrams(); ++taken) {
            const QNetworkDatagram datagram = socket.receiveDatagram(2048);
            const QByteArray data = datagram.data();
            bool ipv4 = false;
            const std::uint32_t sender = datagram.senderAddress().toIPv4Address(&ipv4);
            if (ipv4 && on_datagram)
                on_datagram(sender, std::span(reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size())));
            if (!*alive)
                return;
        }
        if (socket.hasPendingDatagrams())
            QMetaObject::invokeMethod(&socket, [this, &socket] { take(socket); }, Qt::QueuedConnection);
    }

    std::uint16_t port_;
    bool whole_ = false;
    QUdpSocket sender_;
    std::map<std::uint32_t, std::unique_ptr<QUdpSocket>> broadcasts_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace

std::unique_ptr<DatagramListener> open_udp_listener(std::uint16_t port) { return std::make_unique<QtDatagramListener>(port); }
