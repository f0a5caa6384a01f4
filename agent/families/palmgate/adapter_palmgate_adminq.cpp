// Adapter_PalmgateNS's raw admin-queue command: a descriptor ("C:", 64
// hexadecimal digits, the 32 bytes as one little-endian number, most
// significant digit first) and a 40-byte buffer ("B:", 80 digits, alike),
// sent on the admin queue with the buffer the opcode's expected length asks
// for, and answered with the completed descriptor field by field.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "adapter_palmgate.h"
#include "admin_queue_ctrl_status.h"
#include "json_writer.h"
#include "number_word.h"
#include "palmgate_words.h"
#include "zel_firmware_calls.h"

namespace {

constexpr u32 kRefused = 1;
constexpr size_t kPalmgateDescriptorDigits = 64, kPalmgateBufferDigits = 80, kPalmgateBufferBytes = 40, kWorkingBuffer = 4096;
constexpr char kHexDigits[] = "1234567890abcdefABCDEF";
constexpr u16 kPalmgateFlagBuf = 0x1000, kPalmgateFlagRd = 0x0400;
constexpr size_t kAddressHigh = 24, kDescriptorBytes = 32;

// The descriptor's fields answered as byte lists, in the order their digits
// come (offset, bytes); the opcode and the flags follow them.
struct PalmgateField {
    unsigned offset, bytes;
    const char *key;
};
constexpr PalmgateField kFields[] = {{28, 4, "DATA-ADDRESS-LOW"}, {24, 4, "DATA-ADDRESS-HIGH"}, {20, 4, "PARAM-1"},
                             {16, 4, "PARAM-0"},          {12, 4, "COOKIE-LOW"},        {8, 4, "COOKIE-HIGH"},
                             {6, 2, "RETURN-VALUE"},      {4, 2, "DATA-LENGTH"}};

struct PalmgateFlag {
    unsigned bit;
    const char *key;
};
constexpr PalmgateFlag kPalmgateFlags[] = {{15, "FE-FLAG"},  {14, "EI-FLAG"}, {13, "SI-FLAG"}, {12, "BUF-FLAG"},
                           {11, "VFC-FLAG"}, {10, "RD-FLAG"}, {9, "LB-FLAG"},  {3, "VFE-FLAG"},
                           {2, "ERR-FLAG"},  {1, "CMP-FLAG"}, {0, "DD-FLAG"}};

std::string PalmgateHex2(u8 byte)
{
    char text[3];
    std::snprintf(text, sizeof(text), "%02x", byte);
    return text;
}

// The digits of a word: exactly `count`, each a hexadecimal digit.
PalmgateWords::Action DigitsInto(std::string &into, size_t count)
{
    return [&into, count](const std::string &digits) -> u32 {
        if (digits.size() != count || digits.find_first_not_of(kHexDigits) != std::string::npos)
            return kRefused;
        into = digits;
        return 0;
    };
}

// The digits as bytes, the last pair first: pair k is byte size - 1 - k.
template <size_t N> void FillLittleEndian(std::array<u8, N> &bytes, const std::string &digits)
{
    for (size_t k = 0; k < N; k++)
        bytes[N - 1 - k] = static_cast<u8>(CheckedHexDigits(std::string_view(digits).substr(std::min(2 * k, digits.size()), 2)));
}

u16 DescriptorGet16(const std::array<u8, kDescriptorBytes> &desc, size_t at) { return (u16)(desc[at] | desc[at + 1] << 8); }

} // namespace

u32 Adapter_PalmgateNS::SendAdminQueueCommand(std::list<std::string> words, std::string &out)
{
    if (words.size() < 2)
        return kRefused;
    std::string descriptorDigits, bufferDigits;
    const PalmgateWords read({{"C:", DigitsInto(descriptorDigits, kPalmgateDescriptorDigits)},
                              {"B:", DigitsInto(bufferDigits, kPalmgateBufferDigits)}},
                             PalmgateWords::Others::kRefuse);
    if (const u32 status = read.Read(words))
        return status;
    if (descriptorDigits.empty() || bufferDigits.empty())
        return kRefused;

    // The whole descriptor is one little-endian number, as is the buffer.
    std::array<u8, kDescriptorBytes> desc{};
    FillLittleEndian(desc, descriptorDigits);
    std::array<u8, kPalmgateBufferBytes> buffer{};
    FillLittleEndian(buffer, bufferDigits);

    AdminQueueCtrlStatus *queue = JastroQueue();
    if (!queue)
        return ZEL_NOT_IMPLEMENTED;
    AQOpcodeDetails details;
    if (const u32 status = queue->GetAQOpcodeInfo(DescriptorGet16(desc, 2), details))
        return status;
    JSONWriter json;
    json.AddKeyValue("HINT", details.hint);

    u32 status = 0;
    if (details.dataLength == 0) {
        // No buffer goes along: the operator's buffer flags and address
        // must not send the firmware's DMA to memory of their choosing.
        const u16 flags = (u16)(DescriptorGet16(desc, 0) & ~(kPalmgateFlagBuf | kPalmgateFlagRd));
        desc[0] = (u8)flags;
        desc[1] = (u8)(flags >> 8);
        std::fill(desc.begin() + kAddressHigh, desc.end(), 0);
        status = ZelSendAdminQCmd(Handle(), desc.data(), kDescriptorBytes, nullptr, 0, 0);
        buffer.fill(0);
    } else if (details.dataLength <= kPalmgateBufferBytes) {
        // The access layer places its own buffer address and length.
        status = ZelSendAdminQCmd(Handle(), desc.data(), kDescriptorBytes, buffer.data(), kPalmgateBufferBytes, 0);
    } else {
        std::vector<u8> working(kWorkingBuffer);
        std::copy(buffer.begin(), buffer.end(), working.begin());
        status = ZelSendAdminQCmd(Handle(), desc.data(), kDescriptorBytes, working.data(), kWorkingBuffer, 0);
        std::copy(working.begin(), working.begin() + kPalmgateBufferBytes, buffer.begin());
    }
    // A send that failed with no return value in the descriptor (the
    // firmware never completed it) has no answer to show: its status is the
    // handler's, as "No Error" would read as a command that went through.
    if (status != 0 && DescriptorGet16(desc, 6) == 0)
        return status;
    json.AddKeyValue("ERROR-MSG", status == 0 ? std::string("No Error") : queue->GetAQErrorCode(DescriptorGet16(desc, 6)));

    std::vector<std::string> bytes;
    for (u8 byte : buffer)
        bytes.push_back(PalmgateHex2(byte));
    json.AddKeyValue("BUFFER", bytes);
    for (const PalmgateField &field : kFields) {
        std::vector<std::string> fieldBytes;
        for (unsigned i = 0; i < field.bytes; i++)
            fieldBytes.push_back(PalmgateHex2(desc[field.offset + i]));
        json.AddKeyValue(field.key, fieldBytes);
    }
    json.AddKeyValue("OPCODE", PalmgateHex2(desc[3]) + PalmgateHex2(desc[2]));
    const u16 flags = DescriptorGet16(desc, 0);
    for (const PalmgateFlag &flag : kPalmgateFlags)
        json.AddKeyValue(flag.key, (flags >> flag.bit & 1) != 0);
    out = json.GetJsonString();
    return 0;
}
