// CAdminQ's display: the texts of the access layer's statuses and of the
// firmware's return values as tables, and the two views of a descriptor.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cadminq.h"
#include "io_controller.h"

namespace {

struct StatusText {
    u32 status;
    const char *text;
};
constexpr StatusText kStatusTexts[] = {
    {0, "ZelInitializeAdminQ SUCCESS!\r\n"}, {0xC86A0A00u, "AdminQ Init Failed\r\n"},
    {0xC86A0A01u, "AQ Already Initialized\r\n"}, {0xC86A0A02u, "AQ Command Failed\r\n"},
    {0xC86A0A04u, "AQ Timeout\r\n"},
};

// By the firmware's return value, 1 to 22; 0 prints nothing.
constexpr const char *kReturnValueTexts[] = {
    "Operation not permitted!",
    "No such element!",
    "Bad opcode!",
    "Operation interrupted!",
    "I/O error!",
    "No such resource!",
    "Arg too long!",
    "Try Again!",
    "Out of memory!",
    "Permission denied!",
    "Bad address!",
    "Device or resoure busy!",
    "Attempt to create somthing that exists!",
    "Invalid argument!",
    "Not a typewriter!",
    "No space left or allocation failure!",
    "Function not implemented!",
    "Parameter out of range!",
    "Command flushed because previous command completed in error",
    "Internal error, descriptor contains a bad pointer!",
    "Operation not allowed in current device mode!",
    "File too big!",
};
static_assert(std::size(kReturnValueTexts) == 22, "return values 1 to 22 have their own texts");

} // namespace

std::string CAdminQ::StatusText(u32 status)
{
    for (const auto &row : kStatusTexts) {
        if (row.status == status)
            return row.text;
    }
    char text[64];
    std::snprintf(text, sizeof(text), "AQ FAILED! Error: 0x%x\r\n", status);
    return text;
}

std::string CAdminQ::ReturnValueText(u16 returnValue)
{
    if (returnValue == 0)
        return "";
    const char *cause = returnValue <= std::size(kReturnValueTexts) ? kReturnValueTexts[returnValue - 1] : "Unkown error!";
    return std::string("Error! AQ: ") + cause + "\r\n";
}

void CAdminQ::Line(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(textBuffer, sizeof(textBuffer), format, args);
    va_end(args);
    vexasend(textBuffer, PRI_SILENT);
}

void CAdminQ::ShowStatus(u32 status)
{
    Line("%s", StatusText(status).c_str());
}

void CAdminQ::AQShowErr(u16 returnValue)
{
    if (returnValue != 0)
        Line("%s", ReturnValueText(returnValue).c_str());
}

void CAdminQ::showdesc(const AqDescriptor &desc)
{
    Line("\r\nDescriptor:\r\nFlags(h): %x\r\n", desc.Flags());
    Line("Opcode(h): %x\r\n", desc.Opcode());
    Line("ReturnValue(h): %x\r\n", desc.ReturnValue());
    Line("CookieHi(h): %x\r\n", desc.Get32(8));
    Line("CookieLo(h): %x\r\n", desc.Get32(12));
    Line("DataLength: %u\r\n", desc.Get16(4));
    Line("ROM Version: %u\r\n", desc.Get32(16));
    Line("Build ID: %u\r\n", desc.Get32(20));
    Line("Major FW Ver: %u\r\n", desc.Get16(24));
    Line("Minor FW Ver: %u\r\n", desc.Get16(26));
    Line("Major API Ver: %u\r\n", desc.Get16(28));
    Line("Minor API Ver: %u\r\n", desc.Get16(30));
}

void CAdminQ::showdesc(const aq_desc &desc)
{
    const u16 f = desc.flags;
    auto bit = [f](int n) { return (f >> n) & 1; };
    Line("\r\nDescriptor:\r\nFlags(h): %x\r\n", f);
    Line("DD:%d CMP:%d ERR:%d VFE:%d LB:%d RD:%d VFC:%d BUF:%d SI:%d EI:%d FE:%d\r\n", bit(0), bit(1), bit(2), bit(3),
         bit(9), bit(10), bit(11), bit(12), bit(13), bit(14), bit(15));
    Line("Opcode(h): %x\r\n", desc.opcode);
    Line("DataLength(h): %x\r\n", desc.datalen);
    Line("ReturnValue(h): %x\r\n", desc.retval);
    Line("CookieHi(h): %x\r\n", desc.cookieHigh);
    Line("CookieLo(h): %x\r\n", desc.cookieLow);
    Line("ClusterID: %d\r\n", desc.clusterId);
    Line("NextTable(h): %x\r\n", desc.nextTable);
    Line("NextIndex(h): %x\r\n", desc.nextIndex);
    Line("AddressHigh(h): %x\r\n", desc.addressHigh);
    Line("AddressLow(h): %x\r\n", desc.addressLow);
}

// The dump view of a raw descriptor (the fields are little-endian).
void CAdminQ::ShowDump(const AqDescriptor &raw)
{
    aq_desc view;
    std::memcpy(&view, raw.bytes, sizeof(view));
    showdesc(view);
}

void CAdminQ::display()
{
    Line("Display AdminQ\r\n");
}
