#pragma once
// The test's own receiver: a socket bound to 127.0.0.1 that collects datagrams; an Art-Net node on
// port 6454 unless told otherwise.

#include <QByteArray>
#include <QUdpSocket>

struct ReceivedDatagram {
    QByteArray bytes;
    quint16 sender_port = 0;
};

class UdpReceiver {
public:
    explicit UdpReceiver(quint16 port = 6454);
    bool bound() const { return socket_.state() == QAbstractSocket::BoundState; }
    // The next datagram, or an empty one when none comes within `timeout_ms`.
    ReceivedDatagram next(int timeout_ms = 10000);
    // True when no datagram arrives within `timeout_ms`.
    bool silent_for(int timeout_ms = 200);

private:
    QUdpSocket socket_;
};
