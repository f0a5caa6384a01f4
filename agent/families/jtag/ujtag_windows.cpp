// The cable library's table on Windows: ujtag.dll, imported by ordinal
// through its import library (the library exports no names).
#ifdef _WIN32
#include "ujtag_table.h"

extern "C" {
// The import library's symbols; each stands for one ordinal.
u32 __stdcall UjtagOrdinal27(u32 *count);
// Same signature as ordinal 27, so the compiler cannot tell a mix-up of the two counts.
u32 __stdcall UjtagOrdinal1(u32 *count);
u32 __stdcall UjtagOrdinal28(u32 index, char *name, u32 nameSize, u32 *location, char *channel, u32 channelSize,
                             u32 *type);
u32 __stdcall UjtagOrdinal29(char *name, u32 location, char *channel, u32 *handle);
u32 __stdcall UjtagOrdinal2(u32 index, char *name, u32 nameSize, u32 *location);
u32 __stdcall UjtagOrdinal3(char *name, u32 location, u32 *handle);
u32 __stdcall UjtagOrdinal6(u32 handle, u32 divisor);
u32 __stdcall UjtagOrdinal35(u32 handle, u8 latency);
u32 __stdcall UjtagOrdinal32(u32 handle);
// Ordinals 32, 34 and 22 all take just a handle; only their place in the table below tells them
// apart.
u32 __stdcall UjtagOrdinal34(u32 handle);
u32 __stdcall UjtagOrdinal12(u32 handle, u32 selector, u32 bits, u8 *buffer, u32 bytes, u32 endState);
u32 __stdcall UjtagOrdinal13(u32 handle, u32 selector, u32 bits, u8 *buffer, u32 *bytes, u32 endState);
u32 __stdcall UjtagOrdinal21(u32 handle, u8 *buffer, u32 *bytes);
u32 __stdcall UjtagOrdinal22(u32 handle);
u32 __stdcall UjtagOrdinal23(u32 handle, u32 selector, u32 bits, u8 *buffer, u32 bytes, u32 endState);
u32 __stdcall UjtagOrdinal24(u32 handle, u32 selector, u32 bits, u32 endState);
u32 __stdcall UjtagOrdinal26(u32 handle, u32 count);
}

namespace {

// Listed in the order of the struct's members, not by ordinal: the eighth member, setLatencyTimer,
// takes ordinal 35. A new member needs its symbol at the same position here. The member types name
// no calling convention, so these __stdcall functions fit only where the compiler ignores the
// keyword, as for x64, or has it as the default.
const UjtagEntryPoints kLibrary = {
    UjtagOrdinal27, UjtagOrdinal1,  UjtagOrdinal28, UjtagOrdinal29, UjtagOrdinal2,  UjtagOrdinal3,
    UjtagOrdinal6,  UjtagOrdinal35, UjtagOrdinal32, UjtagOrdinal34, UjtagOrdinal12, UjtagOrdinal13,
    UjtagOrdinal21, UjtagOrdinal22, UjtagOrdinal23, UjtagOrdinal24, UjtagOrdinal26,
};

} // namespace

const UjtagEntryPoints &Ujtag() { return kLibrary; }
#endif
