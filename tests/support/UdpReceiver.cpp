/*
 * Reads datagrams from a loopback socket, blocking up to the timeout; silent_for() is next() with
 * an empty result taken as silence, so an arrival is consumed.
 */
#include "UdpReceiver.h"

#include <QNetworkDatagram>

UdpReceiver::UdpReceiver(quint16 port) { socket_.bind(QHostAddress::LocalHost, port); }

ReceivedDatagram UdpReceiver::next(int timeout_ms)
{
    if (!socket_.hasPendingDatagrams() && !socket_.waitForReadyRead(timeout_ms))
        return {};
    const QNetworkDatagram datagram = socket_.receiveDatagram();
    return {datagram.data(), static_cast<quint16>(datagram.senderPort())};
}

bool UdpReceiver::silent_for(int timeout_ms) { return next(timeout_ms).bytes.isEmpty(); }
