#pragma once
// The test's own Art-Net node: a socket bound to 127.0.0.1:6454 that collects datagrams.

#include <QByteArray>
#include <QUdpSocket>

struct ReceivedDatagram {
    QByteArray bytes;
    quint16 sender_port = 0;
};

class UdpReceiver {
public:
    UdpReceiver();
    bool bound() const { return socket_.state() == QAbstractSocket::BoundState; }
    // The next datagram, or an empty one when none comes within `timeout_ms`.
    ReceivedDatagram next(int timeout_ms = 2000);
    // True when no datagram arrives within `timeout_ms`.
    bool silent_for(int timeout_ms = 200);

private:
    QUdpSocket socket_;
};
