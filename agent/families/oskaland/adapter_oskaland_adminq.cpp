// Adapter_Oskaland's raw admin-queue command: a typed descriptor ("C:", 64
// hexadecimal digits, byte 31 first) and buffer ("B:", 80 digits, byte 39
// first) sent on the admin queue, answered with the completed descriptor
// and buffer field by field.
#include <array>
#include <cctype>
#include <cstdio>
#include <vector>

#include "adapter_oskaland.h"
#include "admin_queue_ctrl_status_okl.h"
#include "json_writer.h"
#include "number_word.h"
#include "zel_adapter.h"
#include "zel_firmware_calls.h"

namespace {

constexpr size_t kDescriptorDigits = 64, kBufferDigits = 80, kBufferBytes = 40, kLargeBuffer = 4096;
constexpr u16 kFlagBuf = 0x1000, kFlagRd = 0x0400, kFlagLb = 0x0200;

// The typed descriptor's fields in the order their digits come: offset,
// bytes, key.
struct Field {
    unsigned offset, bytes;
    const char *key;
};
const Field kTypedFields[] = {{28, 4, "DATA-ADDRESS-LOW"}, {24, 4, "DATA-ADDRESS-HIGH"}, {20, 4, "PARAM-1"},
                              {16, 4, "PARAM-0"},          {12, 4, "COOKIE-LOW"},        {8, 4, "COOKIE-HIGH"},
                              {6, 2, "RETURN-VALUE"},      {4, 2, "DATA-LENGTH"},        {2, 2, "OPCODE"},
                              {0, 2, "FLAGS"}};

struct Flag {
    unsigned bit;
    const char *key;
};
const Flag kFlags[] = {{15, "FE-FLAG"}, {14, "EI-FLAG"}, {13, "SI-FLAG"},  {12, "BUF-FLAG"},
                       {11, "VFC-FLAG"}, {10, "RD-FLAG"}, {9, "LB-FLAG"},   {3, "VFE-FLAG"},
                       {2, "ERR-FLAG"},  {1, "CMP-FLAG"}, {0, "DD-FLAG"}};

bool AllHex(const std::string &text)
{
    for (unsigned char c : text) {
        if (!std::isxdigit(c))
            return false;
    }
    return true;
}

u32 Digits(const std::string &text, size_t at, size_t count)
{
    return at <= text.size() ? static_cast<u32>(CheckedHexDigits(std::string_view(text).substr(at, count))) : 0;
}

std::string Hex2(u8 byte)
{
    char text[3];
    std::snprintf(text, sizeof(text), "%02x", byte);
    return text;
}

// "C:" or "B:" with its digits; false for any other word.
bool TypedWord(const std::string &word, std::string &descriptor, std::string &buffer)
{
    if (word.empty() || (word[0] != 'C' && word[0] != 'B'))
        return false;
    if (word.size() < 2 || word[1] != ':' || word.find(':', 2) != std::string::npos)
        return false;
    const std::string digits = word.substr(2);
    const bool isDescriptor = word[0] == 'C';
    if (digits.size() != (isDescriptor ? kDescriptorDigits : kBufferDigits) || !AllHex(digits))
        return false;
    (isDescriptor ? descriptor : buffer) = digits;
    return true;
}

} // namespace

u32 Adapter_Oskaland::SendAdminQueueCommand(std::list<std::string> words, std::string &result)
{
    if (words.size() < 2)
        return 1;
    std::string typedDescriptor, typedBuffer;
    for (const std::string &word : words) {
        if (!TypedWord(word, typedDescriptor, typedBuffer))
            return 1;
    }
    if (typedDescriptor.empty() || typedBuffer.empty())
        return 1;

    std::array<u8, 32> desc{};
    size_t at = 0;
    for (const Field &field : kTypedFields) {
        const u32 value = Digits(typedDescriptor, at, field.bytes * 2);
        at += field.bytes * 2;
        for (unsigned i = 0; i < field.bytes; i++)
            desc[field.offset + i] = (u8)(value >> (8 * i));
    }
    std::vector<u8> buffer(kBufferBytes);
    for (size_t k = 0; k < kBufferBytes; k++)
        buffer[kBufferBytes - 1 - k] = (u8)Digits(typedBuffer, 2 * k, 2);

    AdminQueueCtrlStatusOKL *queue = AdminQueue();
    if (!queue)
        return ZEL_NOT_IMPLEMENTED;
    const u16 opcode = (u16)(desc[2] | desc[3] << 8);
    AQOpcodeDetails details;
    if (const u32 status = queue->GetAQOpcodeInfo(opcode, details))
        return status;
    JSONWriter json;
    json.AddKeyValue("HINT", details.hint);

    u32 status = 0;
    if (details.dataLength == 0) {
        // Nothing to carry: no typed address or buffer flag reaches the
        // firmware's DMA.
        const u16 flags = (u16)((desc[0] | desc[1] << 8) & ~(kFlagBuf | kFlagRd | kFlagLb));
        desc[0] = (u8)flags;
        desc[1] = (u8)(flags >> 8);
        std::fill(desc.begin() + 24, desc.end(), 0);
        status = ZelSendAdminQCmd(Handle(), desc.data(), 32, nullptr, 0, 0);
        std::fill(buffer.begin(), buffer.end(), 0);
    } else if (details.dataLength <= kBufferBytes) {
        status = ZelSendAdminQCmd(Handle(), desc.data(), 32, buffer.data(), kBufferBytes, 0);
    } else {
        std::vector<u8> large(kLargeBuffer);
        std::copy(buffer.begin(), buffer.end(), large.begin());
        status = ZelSendAdminQCmd(Handle(), desc.data(), 32, large.data(), kLargeBuffer, 0);
        std::copy(large.begin(), large.begin() + kBufferBytes, buffer.begin());
    }
    const u16 returnValue = (u16)(desc[6] | desc[7] << 8);
    std::string message = "No Error";
    if (status != 0) {
        // A send that failed without a firmware return code shows the
        // access layer's status, not "No Error".
        const char *access = ZelGetStatusCodeDescription(status);
        message = returnValue != 0 || !access ? queue->GetAQErrorCode(returnValue) : access;
    }
    json.AddKeyValue("ERROR-MSG", message);

    std::vector<std::string> bytes;
    for (u8 byte : buffer)
        bytes.push_back(Hex2(byte));
    json.AddKeyValue("BUFFER", bytes);
    for (const Field &field : kTypedFields) {
        if (field.offset <= 2)
            continue;
        std::vector<std::string> fieldBytes;
        for (unsigned i = 0; i < field.bytes; i++)
            fieldBytes.push_back(Hex2(desc[field.offset + i]));
        json.AddKeyValue(field.key, fieldBytes);
    }
    json.AddKeyValue("OPCODE", Hex2(desc[3]) + Hex2(desc[2]));
    const u16 flags = (u16)(desc[0] | desc[1] << 8);
    for (const Flag &flag : kFlags)
        json.AddKeyValue(flag.key, (flags >> flag.bit & 1) != 0);
    result = json.GetJsonString();
    return 0;
}
