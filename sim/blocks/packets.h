// Ethernet frames as the simulated ports handle them: the frame check
// sequence, Internet checksums, the transmit offloads a controller applies
// (IP and TCP/UDP checksum insertion, TCP segmentation, VLAN tag insertion and
// stripping), the receive checksum checks, the tap that watches a port's
// frames, and a pcap file writer and reader.
#ifndef ZKT_SIM_BLOCKS_PACKETS_H
#define ZKT_SIM_BLOCKS_PACKETS_H

#include <stdio.h>

#include <string>
#include <vector>

#include "zel_types.h"

namespace zkt::sim {

using Frame = std::vector<u8>;

// The frame check sequence (CRC-32 of IEEE 802.3) over a frame.
u32 FrameCheckSequence(const u8 *bytes, size_t length);
// Appends the four FCS bytes, least significant first.
void AppendFcs(Frame &frame);
// The one's-complement sum of 16-bit words (not yet complemented), added to a start value.
u32 OnesComplementSum(const u8 *bytes, size_t length, u32 start = 0);
u16 FoldChecksum(u32 sum);

// The size bucket of the statistics counters a frame of this length on the
// wire (FCS included) falls in: 64, 65-127, 128-255, 256-511, 512-1023, more.
u32 SizeBucket(size_t wire_length);

// Where the headers of a frame lie. Lengths of 0 are taken from the frame.
struct TxOffload {
    bool ip_checksum = false; // insert the IPv4 header checksum
    bool l4_checksum = false; // insert the TCP or UDP checksum
    bool segment = false;     // TCP segmentation
    // A port whose checksum insertion is off: its segments leave with the
    // checksums the host wrote, as its unsegmented frames do.
    bool no_insertion = false;
    u32 mac_length = 0;
    u32 ip_length = 0;
    u32 l4_length = 0;
    u32 mss = 0;
};

// Header layout read from a frame.
struct FrameLayout {
    bool valid = false;
    u32 mac_length = 0; // Ethernet header with any VLAN tags
    u32 ip_offset = 0;
    u32 ip_length = 0;  // IP header length
    int ip_version = 0; // 4, 6 or 0 when not IP
    u8 protocol = 0;    // 6 TCP, 17 UDP (behind an AH header, the one it names)
    u32 ah_length = 0;  // an IPv4 authentication header between IP and layer 4
    u32 l4_offset = 0;
    u32 l4_length = 0; // TCP header length; 8 for UDP
};
FrameLayout ReadLayout(const Frame &frame, u32 mac_length = 0, u32 ip_length = 0);

// The frames a transmit with these offloads puts on the wire (one, or the
// segments of a TCP segmentation). A caller done with its frame moves it in.
std::vector<Frame> ApplyTxOffload(Frame frame, const TxOffload &offload);

// Inserts a VLAN tag after the addresses; whether the frame carries one;
// removes the tag and answers it.
void InsertVlanTag(Frame &frame, u16 tag);
bool VlanTagged(const Frame &frame);
bool StripVlanTag(Frame &frame, u16 *tag);

// Receive checksum checks: false when the frame carries that header and its
// checksum is wrong.
bool IpChecksumGood(const Frame &frame);
bool L4ChecksumGood(const Frame &frame);

// A pcap capture file (Ethernet link type) that frames are appended to.
// Watches a port's frames (a device model installs it on its data path): a
// frame sent, with whether its descriptor asked for a time stamp, and a frame
// received, which may be steered to another receive queue than the default.
class FrameTap {
public:
    virtual ~FrameTap() = default;
    virtual void Sent(const Frame &frame, bool stamp) = 0;
    virtual u32 Received(const Frame &frame, u32 queue) = 0;
};

class PcapWriter {
public:
    PcapWriter() = default;
    ~PcapWriter();
    PcapWriter(const PcapWriter &) = delete;
    PcapWriter &operator=(const PcapWriter &) = delete;
    bool Open(const std::string &path);
    void Close();
    bool is_open() const { return file_ != nullptr; }
    void Write(const Frame &frame, u64 time_ns);

private:
    FILE *file_ = nullptr;
};

// A frame of a capture file with its time stamp.
struct PcapRecord {
    u64 time_ns = 0;
    Frame frame;
};

// Reads a whole pcap capture file of Ethernet frames (either byte order,
// microsecond or nanosecond time stamps). False, with the reason, when the
// file cannot be read, is not a capture, has another link type or ends
// inside a record.
bool ReadPcapFile(const std::string &path, std::vector<PcapRecord> *records, std::string *error);

} // namespace zkt::sim

#endif
