#include "DatagramListener.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

#include "core/DMXError.h"

namespace {

// At most this many datagrams are taken per wake of the event loop; the rest wait for the next
// turn, so that a flood never holds the window up.
constexpr int DATAGRAMS_PER_TURN = 256;

class QtDatagramListener final : public DatagramListener {
public:
    explicit QtDatagramListener(std::uint16_t port)
    {
        if (!socket_.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
            throw DMXError(socket_.errorString());
        QObject::connect(&socket_, &QUdpSocket::readyRead, [this] { take(); });
    }

    void send_to(std::uint32_t ipv4, std::uint16_t port, std::span<const std::uint8_t> bytes) override
    {
        const auto sent = socket_.writeDatagram(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()),
                                                QHostAddress(ipv4), port);
        if (sent < 0)
            throw DMXError(socket_.errorString());
    }

private:
    void take()
    {
        for (int taken = 0; taken < DATAGRAMS_PER_TURN && socket_.hasPendingDatagrams(); ++taken) {
            const QNetworkDatagram datagram = socket_.receiveDatagram(2048);
            const QByteArray data = datagram.data();
            bool ipv4 = false;
            const std::uint32_t sender = datagram.senderAddress().toIPv4Address(&ipv4);
            if (ipv4 && on_datagram)
                on_datagram(sender, std::span(reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size())));
        }
        if (socket_.hasPendingDatagrams())
            QMetaObject::invokeMethod(&socket_, [this] { take(); }, Qt::QueuedConnection);
    }

    QUdpSocket socket_;
};

} // namespace

std::unique_ptr<DatagramListener> open_udp_listener(std::uint16_t port) { return std::make_unique<QtDatagramListener>(port); }
