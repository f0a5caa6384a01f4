// Ethernet frames of the simulated gigabit port: FCS, checksums, transmit
// offloads, VLAN tags, receive checksum checks and pcap output.
#include "sim/blocks/packets.h"

#include <string.h>

#include <algorithm>
#include <array>
#include <bit>

namespace zkt::sim {

// Returns the first bucket whose limit holds the length: up to 64 bytes is 0, 65 to 127 is 1, and
// 1024 or more is 5. The bound of 5 keeps the index inside the table.
u32 SizeBucket(size_t wire_length)
{
    static const size_t kLimits[] = {64, 127, 255, 511, 1023};
    u32 bucket = 0;
    while (bucket < 5 && wire_length > kLimits[bucket])
        bucket++;
    return bucket;
}

namespace {

constexpr u16 kVlanType = 0x8100;
constexpr u16 kIpv4Type = 0x0800;
constexpr u16 kIpv6Type = 0x86DD;
constexpr u8 kTcp = 6;
constexpr u8 kUdp = 17;
constexpr u8 kSctp = 132;
constexpr u8 kAh = 51;

// Reads big-endian and gives 0 when the two bytes do not fit, so a caller cannot tell a missing
// field from a zero one.
u16 Get16(const Frame &f, size_t at)
{
    return at + 1 < f.size() ? (u16)(f[at] << 8 | f[at + 1]) : 0;
}
u32 Get32(const Frame &f, size_t at)
{
    return (u32)Get16(f, at) << 16 | Get16(f, at + 2);
}
void Put16(Frame &f, size_t at, u16 value)
{
    if (at + 1 < f.size()) {
        f[at] = (u8)(value >> 8);
        f[at + 1] = (u8)value;
    }
}
void Put32(Frame &f, size_t at, u32 value)
{
    Put16(f, at, (u16)(value >> 16));
    Put16(f, at + 2, (u16)value);
}

// The pseudo-header sum of the frame's IP header for an L4 length.
u32 PseudoHeaderSum(const Frame &f, const FrameLayout &layout, u32 l4_bytes)
{
    u32 sum = 0;
    // Sums source and destination address, 8 bytes for IPv4 and 32 for IPv6, reading the frame
    // directly: the IP header must already be known to fit.
    if (layout.ip_version == 4) {
        sum = OnesComplementSum(&f[layout.ip_offset + 12], 8);
    } else {
        sum = OnesComplementSum(&f[layout.ip_offset + 8], 32);
    }
    sum += layout.protocol;
    sum += l4_bytes >> 16;
    sum += l4_bytes & 0xFFFF;
    return sum;
}

// Any protocol that is not TCP or SCTP gets UDP's offset, so callers rule out the others first.
u32 L4ChecksumOffset(const FrameLayout &layout)
{
    return layout.l4_offset + (layout.protocol == kTcp ? 16 : layout.protocol == kSctp ? 8 : 6);
}

void InsertIpChecksum(Frame &f, const FrameLayout &layout)
{
    if (layout.ip_version != 4)
        return;
    // The sum covers this field, so it must be zero first. With the complement stored, the whole
    // header sums to 0xFFFF, which IpChecksumGood tests.
    Put16(f, layout.ip_offset + 10, 0);
    Put16(f, layout.ip_offset + 10, (u16)~FoldChecksum(OnesComplementSum(&f[layout.ip_offset], layout.ip_length)));
}

// The end of the IP payload, inside the frame.
u32 IpPayloadEnd(const Frame &f, const FrameLayout &layout)
{
    // IPv4's length counts its own header, IPv6's starts after the fixed 40 bytes. Ending here
    // leaves Ethernet padding out: with IP at 14 and total length 40, a 60-byte frame ends at 54.
    const u32 end = layout.ip_version == 4 ? layout.ip_offset + Get16(f, layout.ip_offset + 2)
                                           : layout.ip_offset + 40 + Get16(f, layout.ip_offset + 4);
    return std::min<u32>(end, (u32)f.size());
}

// CRC-32c of an SCTP packet with its CRC field taken as zero, in the order
// its four bytes go on the wire (the low byte first).
u32 SctpCrc(const Frame &f, u32 from, u32 stop)
{
    // Built at compile time, off the heap: a sweep holds each run to the
    // heap it leaves, and a table made on the first frame that needs one
    // would count as the run's own.
    static constexpr auto table = [] {
        std::array<u32, 256> t{};
        for (u32 i = 0; i < 256; i++) {
            u32 c = i;
            for (int k = 0; k < 8; k++)
                c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    u32 crc = 0xFFFFFFFFu;
    for (u32 i = from; i < stop; i++) {
        // Bytes 8 to 11 of the packet are the CRC field itself, so inserting and checking give the
        // same result whatever it holds.
        const u8 byte = (i >= from + 8 && i < from + 12) ? 0 : f[i];
        crc = (crc >> 8) ^ table[(crc ^ byte) & 0xFF];
    }
    return ~crc;
}

void PutSctpCrc(Frame &f, u32 at, u32 crc)
{
    for (u32 b = 0; b < 4; b++)
        f[at + b] = (u8)(crc >> (8 * b));
}

void InsertL4Checksum(Frame &f, const FrameLayout &layout)
{
    if (layout.protocol != kTcp && layout.protocol != kUdp && layout.protocol != kSctp)
        return;
    const u32 stop = IpPayloadEnd(f, layout);
    // Without this check the unsigned subtraction below would wrap when the IP length ends before
    // the L4 header.
    if (stop <= layout.l4_offset)
        return;
    const u32 l4_bytes = stop - layout.l4_offset;
    const u32 at = L4ChecksumOffset(layout);
    if (layout.protocol == kSctp) {
        if (at + 4 <= stop)
            PutSctpCrc(f, at, SctpCrc(f, layout.l4_offset, stop));
        return;
    }
    if (at + 2 > stop)
        return;
    // The UDP length is rewritten from the payload end before the sum is taken, because the sum
    // covers it.
    if (layout.protocol == kUdp)
        Put16(f, layout.l4_offset + 4, (u16)l4_bytes);
    Put16(f, at, 0);
    u16 sum = (u16)~FoldChecksum(OnesComplementSum(&f[layout.l4_offset], l4_bytes, PseudoHeaderSum(f, layout, l4_bytes)));
    // A UDP checksum of 0 means none was sent, so a computed 0 goes out as 0xFFFF, its equal in
    // ones' complement.
    if (layout.protocol == kUdp && sum == 0)
        sum = 0xFFFF;
    Put16(f, at, sum);
}

} // namespace

u32 FrameCheckSequence(const u8 *bytes, size_t length)
{
    // Built at compile time, off the heap: a sweep holds each run to the
    // heap it leaves, and a table made on the first frame that needs one
    // would count as the run's own.
    static constexpr auto table = [] {
        std::array<u32, 256> t{};
        for (u32 i = 0; i < 256; i++) {
            u32 c = i;
            for (int k = 0; k < 8; k++)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    u32 crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; i++)
        crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Covers every byte present when called and adds four, low byte first, so changes to the frame
// such as a VLAN tag have to come before it.
void AppendFcs(Frame &frame)
{
    const u32 fcs = FrameCheckSequence(frame.data(), frame.size());
    for (int i = 0; i < 4; i++)
        frame.push_back((u8)(fcs >> (8 * i)));
}

// `start` carries an earlier sum in, as the pseudo-header's does for L4. The result is not folded
// to 16 bits; FoldChecksum does that.
u32 OnesComplementSum(const u8 *bytes, size_t length, u32 start)
{
    u64 sum = start;
    size_t i = 0;
    // Eight bytes a load: the same big-endian 16-bit words, added exactly.
    for (; i + 8 <= length; i += 8) {
        u64 word;
        memcpy(&word, bytes + i, 8);
        if constexpr (std::endian::native == std::endian::little)
            word = __builtin_bswap64(word);
        sum += (word >> 48) + (word >> 32 & 0xFFFF) + (word >> 16 & 0xFFFF) + (word & 0xFFFF);
    }
    for (; i + 1 < length; i += 2)
        sum += (u32)(bytes[i] << 8 | bytes[i + 1]);
    // An odd last byte counts as the high half of a word padded with zero: 01 02 03 sums to 0x0102
    // + 0x0300 = 0x0402.
    if (length & 1)
        sum += (u32)bytes[length - 1] << 8;
    while (sum >> 32)
        sum = (sum & 0xFFFFFFFFu) + (sum >> 32);
    return (u32)sum;
}

u16 FoldChecksum(u32 sum)
{
    // One pass may carry again: 0x1FFFF becomes 0x10000, then 1.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return (u16)sum;
}

// Finds the headers; a length of 0 means it is worked out from the frame. On an early return the
// layout holds what was found so far, and callers use that: the IP checksum code works from
// ip_version and ip_length without a valid L4 header.
FrameLayout ReadLayout(const Frame &f, u32 mac_length, u32 ip_length)
{
    FrameLayout layout;
    if (f.size() < 14)
        return layout;
    u32 at = 12;
    u16 type = Get16(f, at);
    // Each tag moves the type field on by 4 bytes, so one tag gives a MAC header of 18 instead of
    // 14. The bound keeps the next type inside the frame.
    while (type == kVlanType && at + 6 <= f.size()) {
        at += 4;
        type = Get16(f, at);
    }
    layout.mac_length = mac_length ? mac_length : at + 2;
    layout.ip_offset = layout.mac_length;
    if (layout.ip_offset >= f.size())
        return layout;
    const u8 version = f[layout.ip_offset] >> 4;
    // A MAC length from the caller replaces the type check; the version nibble alone then decides.
    if (version == 4 && (type == kIpv4Type || mac_length)) {
        layout.ip_version = 4;
        layout.ip_length = ip_length ? ip_length : (u32)(f[layout.ip_offset] & 0xF) * 4;
        if (layout.ip_offset + 20 > f.size() || layout.ip_length < 20)
            return layout;
        layout.protocol = f[layout.ip_offset + 9];
        const u32 header = (u32)(f[layout.ip_offset] & 0xF) * 4;
        const u32 ah_at = layout.ip_offset + header;
        if (layout.protocol == kAh && header >= 20 && ah_at + 12 <= f.size()) {
            // The authentication header is walked over: its own length
            // field, whatever length the caller counted as IP header.
            layout.ip_length = header;
            // The field counts 32-bit words less two: 4 means 24 bytes. The header's first byte
            // names the protocol behind it, which the L4 parsing below goes on with.
            layout.ah_length = (u32)(f[ah_at + 1] + 2) * 4;
            layout.protocol = f[ah_at];
        }
    } else if (version == 6 && (type == kIpv6Type || mac_length)) {
        layout.ip_version = 6;
        layout.ip_length = ip_length ? ip_length : 40;
        if (layout.ip_offset + 40 > f.size())
            return layout;
        layout.protocol = f[layout.ip_offset + 6];
    } else {
        return layout;
    }
    layout.l4_offset = layout.ip_offset + layout.ip_length + layout.ah_length;
    if (layout.protocol == kTcp && layout.l4_offset + 20 <= f.size())
        layout.l4_length = (u32)(f[layout.l4_offset + 12] >> 4) * 4;
    else if (layout.protocol == kUdp && layout.l4_offset + 8 <= f.size())
        layout.l4_length = 8;
    else if (layout.protocol == kSctp && layout.l4_offset + 12 <= f.size())
        layout.l4_length = 12;
    else
        return layout;
    layout.valid = layout.l4_offset + layout.l4_length <= f.size();
    return layout;
}

// Works from ReadLayout. Without segmentation the frame is edited in place and returned alone;
// with it, each segment is a copy of the headers plus a slice of the payload. At least one frame
// comes back in every case.
std::vector<Frame> ApplyTxOffload(Frame frame, const TxOffload &offload)
{
    // A frame put on the wire whole moves into the answer, not copied.
    const auto whole = [&frame] {
        std::vector<Frame> frames;
        frames.push_back(std::move(frame));
        return frames;
    };
    const FrameLayout layout = ReadLayout(frame, offload.mac_length, offload.ip_length);
    if (!layout.valid && offload.ip_checksum && layout.ip_version == 4 && layout.ip_length >= 20 &&
        layout.ip_offset + layout.ip_length <= frame.size()) {
        // An IPv4 header without TCP or UDP behind it still gets its checksum.
        InsertIpChecksum(frame, layout);
        return whole();
    }
    if (!layout.valid || (!offload.ip_checksum && !offload.l4_checksum && !offload.segment))
        return whole();
    // An mss of 0 falls back to plain checksums, since the code below divides by it and advances
    // by it.
    const bool segmenting = offload.segment && layout.protocol == kTcp && offload.mss > 0;
    if (!segmenting) {
        if (offload.ip_checksum)
            InsertIpChecksum(frame, layout);
        if (offload.l4_checksum)
            InsertL4Checksum(frame, layout);
        return whole();
    }
    const u32 l4_length = offload.l4_length ? offload.l4_length : layout.l4_length;
    const u32 headers = layout.l4_offset + l4_length;
    if (headers > frame.size())
        return whole();
    const u32 payload = (u32)frame.size() - headers;
    std::vector<Frame> segments;
    // 3000 bytes at an mss of 1460 reserve 3, for segments of 1460, 1460 and 80.
    segments.reserve(payload / offload.mss + 1);
    const u32 first_sequence = Get32(frame, layout.l4_offset + 4);
    const u16 first_id = layout.ip_version == 4 ? Get16(frame, layout.ip_offset + 4) : 0;
    const u8 flags = frame[layout.l4_offset + 13];
    u32 done = 0, index = 0;
    // Runs once even without payload, so a bare TCP header still gives one segment.
    do {
        const u32 chunk = std::min(offload.mss, payload - done);
        Frame out;
        out.reserve(headers + chunk);
        out.assign(frame.begin(), frame.begin() + headers);
        out.insert(out.end(), frame.begin() + headers + done, frame.begin() + headers + done + chunk);
        const bool last = done + chunk >= payload;
        if (layout.ip_version == 4) {
            // Set before the checksums, because InsertL4Checksum takes the payload end from it: 20
            // + 0 + 20 + 1460 = 1500 for a full segment.
            Put16(out, layout.ip_offset + 2, (u16)(layout.ip_length + layout.ah_length + l4_length + chunk));
            Put16(out, layout.ip_offset + 4, (u16)(first_id + index));
            if (layout.ah_length >= 20) {
                // Each segment counts the AH sequence number and the 64-bit
                // value behind it up by one.
                const u32 ah = layout.ip_offset + layout.ip_length;
                Put32(out, ah + 8, Get32(frame, ah + 8) + index);
                const u64 value = ((u64)Get32(frame, ah + 12) << 32 | Get32(frame, ah + 16)) + index;
                Put32(out, ah + 12, (u32)(value >> 32));
                Put32(out, ah + 16, (u32)value);
            }
        } else {
            // IPv6 leaves its fixed 40 bytes out of the length; whatever ip_length holds beyond
            // them is counted.
            Put16(out, layout.ip_offset + 4, (u16)(layout.ip_length - 40 + l4_length + chunk));
        }
        Put32(out, layout.l4_offset + 4, first_sequence + done);
        // FIN and PSH only on the last segment, CWR only on the first.
        u8 segment_flags = flags;
        // Flags 0x99 over three segments become 0x90, 0x10 and 0x19.
        if (!last)
            segment_flags &= (u8)~0x09;
        if (index > 0)
            segment_flags &= (u8)~0x80;
        out[layout.l4_offset + 13] = segment_flags;
        // Segmenting inserts both checksums whatever ip_checksum and l4_checksum say; with
        // no_insertion set the fields keep the bytes copied from the unsegmented frame.
        if (!offload.no_insertion) {
            InsertIpChecksum(out, layout);
            InsertL4Checksum(out, layout);
        }
        segments.push_back(std::move(out));
        done += chunk;
        index++;
    } while (done < payload);
    return segments;
}

void InsertVlanTag(Frame &frame, u16 tag)
{
    if (frame.size() < 12)
        return;
    const u8 bytes[4] = {(u8)(kVlanType >> 8), (u8)kVlanType, (u8)(tag >> 8), (u8)tag};
    // Goes right after the two MAC addresses, so on a tagged frame it becomes the outer tag.
    frame.insert(frame.begin() + 12, bytes, bytes + 4);
}

bool VlanTagged(const Frame &frame)
{
    return frame.size() >= 18 && Get16(frame, 12) == kVlanType;
}

bool StripVlanTag(Frame &frame, u16 *tag)
{
    if (!VlanTagged(frame))
        return false;
    // Read before the erase, which removes it; a second tag stays in the frame.
    if (tag)
        *tag = Get16(frame, 14);
    frame.erase(frame.begin() + 12, frame.begin() + 16);
    return true;
}

// True also when there is no complete IPv4 header to check, so false means a wrong sum.
bool IpChecksumGood(const Frame &frame)
{
    const FrameLayout layout = ReadLayout(frame);
    if (layout.ip_version != 4 || layout.ip_offset + layout.ip_length > frame.size())
        return true;
    return FoldChecksum(OnesComplementSum(&frame[layout.ip_offset], layout.ip_length)) == 0xFFFF;
}

bool L4ChecksumGood(const Frame &frame)
{
    const FrameLayout layout = ReadLayout(frame);
    if (!layout.valid)
        return true;
    const u32 end = layout.ip_version == 4 ? layout.ip_offset + Get16(frame, layout.ip_offset + 2)
                                           : layout.ip_offset + 40 + Get16(frame, layout.ip_offset + 4);
    const u32 stop = std::min<u32>(end, (u32)frame.size());
    if (stop <= layout.l4_offset)
        return true;
    if (layout.protocol == kUdp && Get16(frame, L4ChecksumOffset(layout)) == 0)
        return true; // no checksum sent
    if (layout.protocol == kSctp) {
        const u32 at = L4ChecksumOffset(layout);
        if (at + 4 > stop)
            return false;
        Frame expected(frame.begin() + at, frame.begin() + at + 4);
        PutSctpCrc(expected, 0, SctpCrc(frame, layout.l4_offset, stop));
        return std::equal(expected.begin(), expected.end(), frame.begin() + at);
    }
    const u32 l4_bytes = stop - layout.l4_offset;
    // Includes the stored checksum, so a correct segment adds up to all ones.
    return FoldChecksum(OnesComplementSum(&frame[layout.l4_offset], l4_bytes, PseudoHeaderSum(frame, layout, l4_bytes))) ==
           0xFFFF;
}

PcapWriter::~PcapWriter()
{
    Close();
}

bool PcapWriter::Open(const std::string &path)
{
    Close();
    file_ = fopen(path.c_str(), "wb");
    if (!file_)
        return false;
    // Microsecond magic, a 65535-byte snapshot length and link type 1, Ethernet, which
    // ReadPcapFile insists on.
    const u32 header[6] = {0xA1B2C3D4u, 0x00040002u, 0, 0, 65535, 1};
    u8 bytes[24];
    memcpy(bytes, header, 8);
    // version 2.4: major then minor, each 16 bits little-endian
    bytes[4] = 2;
    bytes[5] = 0;
    bytes[6] = 4;
    bytes[7] = 0;
    memcpy(bytes + 8, &header[2], 16);
    fwrite(bytes, 1, sizeof(bytes), file_);
    fflush(file_);
    return true;
}

void PcapWriter::Close()
{
    if (file_)
        fclose(file_);
    file_ = nullptr;
}

void PcapWriter::Write(const Frame &frame, u64 time_ns)
{
    if (!file_)
        return;
    // 1500002500 ns becomes 1 s and 500002 us, dropping the rest. Both lengths are the same
    // because frames are written whole.
    const u32 record[4] = {(u32)(time_ns / 1000000000ull), (u32)(time_ns % 1000000000ull / 1000), (u32)frame.size(),
                           (u32)frame.size()};
    fwrite(record, 1, sizeof(record), file_);
    fwrite(frame.data(), 1, frame.size(), file_);
    // Flushed per frame, so the frames so far have left the stdio buffer if the program stops
    // without closing the file.
    fflush(file_);
}

namespace {

u32 PcapWord(const u8 *bytes, bool swapped)
{
    return swapped ? (u32)bytes[0] << 24 | (u32)bytes[1] << 16 | (u32)bytes[2] << 8 | bytes[3]
                   : (u32)bytes[3] << 24 | (u32)bytes[2] << 16 | (u32)bytes[1] << 8 | bytes[0];
}

} // namespace

// Loads the whole file, then parses it. *records changes only when every record was read; a
// refusal leaves it alone and gives the reason if `error` is set.
bool ReadPcapFile(const std::string &path, std::vector<PcapRecord> *records, std::string *error)
{
    auto refuse = [&](const std::string &why) {
        if (error)
            *error = path + ": " + why;
        return false;
    };
    FILE *file = fopen(path.c_str(), "rb");
    if (!file)
        return refuse("cannot be opened");
    std::vector<u8> bytes;
    u8 chunk[4096];
    size_t got = 0;
    while ((got = fread(chunk, 1, sizeof(chunk), file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    fclose(file);
    if (bytes.size() < 24)
        return refuse("is not a pcap capture");
    bool swapped = false, nanoseconds = false;
    // Read as little-endian first: a byte-reversed magic shows the file was written big-endian,
    // and every later word is then swapped.
    const u32 magic = PcapWord(bytes.data(), false);
    if (magic == 0xA1B2C3D4u || magic == 0xA1B23C4Du) {
        nanoseconds = magic == 0xA1B23C4Du;
    } else if (magic == 0xD4C3B2A1u || magic == 0x4D3CB2A1u) {
        swapped = true;
        nanoseconds = magic == 0x4D3CB2A1u;
    } else {
        return refuse("is not a pcap capture");
    }
    if ((PcapWord(bytes.data() + 20, swapped) & 0x0FFFFFFFu) != 1)
        return refuse("does not hold Ethernet frames");
    std::vector<PcapRecord> read;
    for (size_t at = 24; at < bytes.size();) {
        if (bytes.size() - at < 16)
            return refuse("ends inside a record header");
        const u8 *header = bytes.data() + at;
        const u32 length = PcapWord(header + 8, swapped);
        // Relies on the 16-byte check above, without which the subtraction could wrap and let a
        // cut-off frame through.
        if (length > bytes.size() - at - 16)
            return refuse("ends inside a frame");
        PcapRecord record;
        const u64 fraction = PcapWord(header + 4, swapped);
        record.time_ns = (u64)PcapWord(header, swapped) * 1000000000ull + (nanoseconds ? fraction : fraction * 1000);
        record.frame.assign(header + 16, header + 16 + length);
        read.push_back(std::move(record));
        at += 16 + (size_t)length;
    }
    *records = std::move(read);
    return true;
}

} // namespace zkt::sim
