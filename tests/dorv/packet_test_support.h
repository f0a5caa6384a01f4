// Fixtures of the packet-builder tests: the tests' machine with its gigabit
// port opened for traffic, parameter records per packet-format word, a pcap
// writer and the Python readers beside the tests (tshark, scapy, zlib,
// crcmod).
#ifndef ZKT_TESTS_DORV_PACKET_TEST_SUPPORT_H
#define ZKT_TESTS_DORV_PACKET_TEST_SUPPORT_H

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "dorv_test_support.h"
#include "dorvpkt_internal.h"
#include "tests/support/test_paths.h"
#include "zel/src/linux/library/os_process.h"

namespace zkt::test {

using Frame = std::vector<u8>;

// Big-endian fields of a frame.
inline u32 Be16(const u8 *p) { return static_cast<u32>(p[0] << 8 | p[1]); }
inline u32 Be32(const u8 *p) { return Be16(p) << 16 | Be16(p + 2); }

class PacketFixture : public SimulatedHostFixture {
protected:
    void SetUp() override
    {
        StartHost();
        // Seeded (over the host's own seed) before the node shuffles its
        // random table: the frames the packet tests pin come of this seed.
        DorvSeedRandomGenerator(20261217);
        node_ = OpenNode(Location(1, 0, 2), DORV_INIT_TXRX);
        ASSERT_NE(node_->PacketInfo, nullptr);
    }
    _DORV_PACKET_INFO *Info() { return static_cast<_DORV_PACKET_INFO *>(node_->PacketInfo); }

    static _DORV_TXRX_PARAMETERS Parameters(u32 kind, u32 pattern, u32 size)
    {
        _DORV_TXRX_PARAMETERS parameters = {};
        parameters.PacketFormat = DORV_FORMAT_WORD(kind, pattern);
        parameters.PacketSize = size;
        parameters.MinRandomPacketSize = 60;
        parameters.MaxRandomPacketSize = 1514;
        return parameters;
    }
    // A packet of the parameters through the public builder.
    Frame Build(_DORV_TXRX_PARAMETERS &parameters, const std::vector<u8> &data = {})
    {
        Frame frame(DORV_PACKET_BUFFER_BYTES);
        const u32 length = DorvBuildPacket(node_, &parameters, nullptr, static_cast<u32>(data.size()),
                                           data.empty() ? nullptr : data.data(), frame.data());
        frame.resize(length);
        return frame;
    }
    Frame Build(u32 kind, u32 pattern, u32 size)
    {
        _DORV_TXRX_PARAMETERS parameters = Parameters(kind, pattern, size);
        return Build(parameters);
    }
    // A caller-built stack (added with DorvAddProtocol beforehand).
    Frame BuildStack(u32 size, u32 pattern = DORV_DATA_SEQUENTIAL)
    {
        _DORV_TXRX_PARAMETERS parameters = Parameters(DORV_HDR_CUSTOM, pattern, size);
        Frame frame(DORV_PACKET_BUFFER_BYTES);
        frame.resize(DorvBuildProtocolPacket(node_, &parameters, nullptr, 0, frame.data()));
        return frame;
    }

    _ADAPTER_NODE *node_ = nullptr;
};

// Writes frames as an Ethernet pcap file.
inline void WritePcap(const std::string &path, const std::vector<Frame> &frames)
{
    std::ofstream out(path, std::ios::binary);
    const u32 header[] = {0xA1B2C3D4u, 0x00040002u, 0, 0, 65535, 1};
    out.write(reinterpret_cast<const char *>(header), sizeof(header));
    u32 second = 1;
    for (const Frame &frame : frames) {
        const u32 record[] = {second++, 0, static_cast<u32>(frame.size()), static_cast<u32>(frame.size())};
        out.write(reinterpret_cast<const char *>(record), sizeof(record));
        out.write(reinterpret_cast<const char *>(frame.data()), static_cast<std::streamsize>(frame.size()));
    }
}

// Reads the frames of an Ethernet pcap file.
inline std::vector<Frame> ReadPcap(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<Frame> frames;
    u32 header[6];
    if (!in.read(reinterpret_cast<char *>(header), sizeof(header)))
        return frames;
    u32 record[4];
    while (in.read(reinterpret_cast<char *>(record), sizeof(record))) {
        Frame frame(record[2]);
        in.read(reinterpret_cast<char *>(frame.data()), record[2]);
        frames.push_back(frame);
    }
    return frames;
}

// Runs a command of packet_tools.py; its exit status.
inline int RunPacketTool(const std::vector<std::string> &arguments)
{
    std::vector<std::string> argv = {std::string(ZKT_SOURCE_DIR) + "/tests/dorv/packet_tools.py"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return zel::os::RunProgram("/usr/bin/python3", argv);
}

inline std::string ReadText(const std::string &path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace zkt::test

#endif
