#pragma once
// ArtPollReplies for tests, written field by field at the offsets Art-Net gives them.

#include <QByteArray>
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

// An ArtPollReply written field by field at the offsets Art-Net gives them.
struct Reply {
    using Bytes = std::vector<std::uint8_t>;
    int size = 239;
    QByteArray id = QByteArray("Art-Net\0", 8);
    int opcode = 0x2100;
    std::uint32_t ip = 0x0200000A; // 2.0.0.10
    int net = 0, sub_net = 0;
    int ports = 1;
    std::array<int, 4> types{0x80, 0x80, 0x80, 0x80};
    std::array<int, 4> sw_out{0, 1, 2, 3};
    std::array<int, 4> good_input{0, 0, 0, 0};
    std::array<int, 4> sw_in{0, 0, 0, 0};
    std::array<int, 4> good_output{0, 0, 0, 0};
    int status1 = 0;
    QByteArray short_name = "Stage Left Node";
    QByteArray long_name = "Stage Left Node, four universes";
    int style = 0;

    Bytes bytes() const
    {
        Bytes packet(std::size_t(size), 0);
        const auto put = [&](int at, const QByteArray& data, int limit) {
            for (int i = 0; i < std::min<int>(int(data.size()), limit) && at + i < size; ++i)
                packet[std::size_t(at + i)] = std::uint8_t(data[i]);
        };
        const auto set = [&](int at, int value) {
            if (at < size)
                packet[std::size_t(at)] = std::uint8_t(value);
        };
        put(0, id, 8);
        set(8, opcode & 0xFF);
        set(9, opcode >> 8);
        for (int i = 0; i < 4; ++i)
            set(10 + i, int(ip >> (24 - 8 * i)) & 0xFF);
        set(16, 0x01);
        set(17, 0x23); // firmware 0x0123
        set(18, net);
        set(19, sub_net);
        set(23, status1);
        put(26, short_name, 18);
        put(44, long_name, 64);
        put(108, "#0001 [0042] Power On Tests successful", 64);
        set(172, ports >> 8);
        set(173, ports & 0xFF);
        for (int i = 0; i < 4; ++i) {
            set(174 + i, types[std::size_t(i)]);
            set(178 + i, good_input[std::size_t(i)]);
            set(182 + i, good_output[std::size_t(i)]);
            set(186 + i, sw_in[std::size_t(i)]);
            set(190 + i, sw_out[std::size_t(i)]);
        }
        set(200, style);
        for (int i = 0; i < 6; ++i)
            set(201 + i, 0xA0 + i);
        return packet;
    }
};

// A node at `ip` whose port 1 puts universe 1 out and port 2 sends universe 2 in: where a loop
// cable between them brings a tester's frames back.
inline Reply looped_node(std::uint32_t ip, const QByteArray& name)
{
    Reply reply;
    reply.ip = ip;
    reply.ports = 2;
    reply.types = {0x80, 0x40, 0, 0};
    reply.sw_out = {0, 0, 0, 0};
    reply.sw_in = {0, 1, 0, 0};
    reply.short_name = name;
    return reply;
}
