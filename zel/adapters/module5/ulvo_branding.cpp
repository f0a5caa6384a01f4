// The 40-gigabit module's branding rows and its ANVM device list. A more
// specific row (subsystem IDs, revision) comes before the wildcard row of
// the same device, since the first matching row gives the name.
#include "ulvo_adapter.h"

namespace {

constexpr u16 V = ULVO_VENDOR_ID;
constexpr u16 ANY = ZEL_BRANDING_ANY_ID;
constexpr u8 ANY_REV = ZEL_BRANDING_ANY_REVISION;

constexpr u16 kAnvmDevices[] = {0x4E00, 0x4E01, 0x4E02, 0x4E30, 0x4E31, 0x4E32, 0x4E33, 0x4E34, 0x4E35, 0x4E36};

} // namespace

const DEVICE_NAME_ROW Global_Module5AdapterLookupTable[] = {
    {V, 0x4E30, V, 0x0001, ANY_REV, "40-Gigabit Ethernet Adapter B4-Q2", "B4 Controller"},
    {V, 0x4E30, V, 0x0002, ANY_REV, "40-Gigabit Ethernet Adapter B4-Q1", "B4 Controller"},
    {V, 0x4E00, V, 0x0001, ANY_REV, "40-Gigabit Ethernet Adapter A4-Q2", "A4 Controller"},
    {V, 0x4E00, ANY, ANY, ANY_REV, "40-Gigabit Ethernet Controller A4", "A4 Controller"},
    {V, 0x4E01, ANY, ANY, ANY_REV, "40-Gigabit Ethernet Controller A4 Backplane", "A4 Controller"},
    {V, 0x4E02, ANY, ANY, ANY_REV, "40-Gigabit Ethernet Controller A4 QSFP+", "A4 Controller"},
    {V, 0x4E03, ANY, ANY, ANY_REV, "40-Gigabit Ethernet Controller A4 SFP+", "A4 Controller"},
    {V, 0x4E04, ANY, ANY, ANY_REV, "40-Gigabit Ethernet Controller A4 KX", "A4 Controller"},
    {V, 0x4E05, ANY, ANY, ANY_REV, "25-Gigabit Ethernet Controller A4", "A4 Controller"},
    {V, 0x4E06, ANY, ANY, ANY_REV, "25-Gigabit Ethernet Controller A4 SFP28", "A4 Controller"},
    {V, 0x4E07, ANY, ANY, ANY_REV, "10-Gigabit Ethernet Controller A4 SFP+", "A4 Controller"},
    {V, 0x4E08, ANY, ANY, ANY_REV, "10-Gigabit Ethernet Controller A4 KR", "A4 Controller"},
    {V, 0x4E09, ANY, ANY, ANY_REV, "10-Gigabit Ethernet Controller A4 KX4", "A4 Controller"},
    {V, 0x4E0A, ANY, ANY, ANY_REV, "10-Gigabit Ethernet Controller A4 Backplane", "A4 Controller"},
    {V, 0x4E0B, ANY, ANY, ANY_REV, "20-Gigabit Ethernet Controller A4 KR2", "A4 Controller"},
    {V, 0x4E0C, ANY, ANY, ANY_REV, "10-Gigabit Ethernet Controller A4 10GBASE-T", "A4 Controller"},
    {V, 0x4E0D, ANY, ANY, ANY_REV, "10-Gigabit Ethernet Controller A4 10GBASE-T (L)", "A4 Controller"},
    {V, 0x4E0E, ANY, ANY, ANY_REV, "10-Gigabit Ethernet Controller A4 BASE-T1", "A4 Controller"},
    {V, 0x4E0F, ANY, ANY, ANY_REV, "10-Gigabit Ethernet Controller A4 BASE-T2", "A4 Controller"},
    {V, 0x4E10, ANY, ANY, ANY_REV, "10-Gigabit Ethernet Controller A4 SFP+ (O)", "A4 Controller"},
    {V, 0x4E11, ANY, ANY, ANY_REV, "40-Gigabit Ethernet Controller A4 QSFP+ (Q)", "A4 Controller"},
    {V, 0x4E12, ANY, ANY, ANY_REV, "40-Gigabit Ethernet Controller A4 Mezzanine", "A4 Controller"},
    {V, 0x4E13, ANY, ANY, ANY_REV, "1-Gigabit Ethernet Controller A4 1000BASE-T", "A4 Controller"},
    {V, 0x4E14, ANY, ANY, ANY_REV, "1-Gigabit Ethernet Controller A4 SGMII", "A4 Controller"},
    {V, 0x4E15, ANY, ANY, ANY_REV, "40-Gigabit Ethernet Controller A4 (emulation)", "A4 Controller"},
    {V, 0x4E16, ANY, ANY, ANY_REV, "40-Gigabit Ethernet Controller A4 (long time-out)", "A4 Controller"},
    {V, 0x4E20, ANY, ANY, ANY_REV, "40-Gigabit Ethernet Virtual Function A4", "A4 Virtual Function"},
    {V, 0x4E21, ANY, ANY, ANY_REV, "40-Gigabit Ethernet Virtual Function A4 (HV)", "A4 Virtual Function"},
    {V, 0x4E22, ANY, ANY, ANY_REV, "40-Gigabit Ethernet Adaptive Virtual Function", "A4 Virtual Function"},
    {V, 0x4E23, ANY, ANY, ANY_REV, "40-Gigabit Ethernet Virtual Function A4 (emulation)", "A4 Virtual Function"},
    {V, 0x4E30, ANY, ANY, ANY_REV, "40-Gigabit Ethernet Controller B4", "B4 Controller"},
    {V, 0x4E31, ANY, ANY, ANY_REV, "40-Gigabit Ethernet Controller B4 Backplane", "B4 Controller"},
    {V, 0x4E32, ANY, ANY, ANY_REV, "10-Gigabit Ethernet Controller B4 SFP+", "B4 Controller"},
    {V, 0x4E33, ANY, ANY, ANY_REV, "10-Gigabit Ethernet Controller B4 10GBASE-T (Q)", "B4 Controller"},
    {V, 0x4E34, ANY, ANY, ANY_REV, "10-Gigabit Ethernet Controller B4 10GBASE-T (H)", "B4 Controller"},
    {V, 0x4E35, ANY, ANY, ANY_REV, "1-Gigabit Ethernet Controller B4 1000BASE-T", "B4 Controller"},
    {V, 0x4E36, ANY, ANY, ANY_REV, "10-Gigabit Ethernet Controller B4 KR", "B4 Controller"},
    {V, 0x4E37, ANY, ANY, ANY_REV, "40-Gigabit Ethernet Controller B4 (emulation)", "B4 Controller"},
    {V, 0x4E38, ANY, ANY, ANY_REV, "40-Gigabit Ethernet Controller B4 (long time-out)", "B4 Controller"},
    {V, 0x4E40, ANY, ANY, ANY_REV, "40-Gigabit Ethernet Virtual Function B4", "B4 Virtual Function"},
    {V, 0x4E41, ANY, ANY, ANY_REV, "40-Gigabit Ethernet Virtual Function B4 (HV)", "B4 Virtual Function"},
    {V, 0x4E42, ANY, ANY, ANY_REV, "40-Gigabit Ethernet Virtual Function B4 (emulation)", "B4 Virtual Function"},
    {V, 0x4E43, ANY, ANY, ANY_REV, "40-Gigabit Ethernet Virtual Function B4 (long time-out)", "B4 Virtual Function"},
};
const u32 Global_Module5AdapterLookupTableRows =
    (u32)(sizeof(Global_Module5AdapterLookupTable) / sizeof(Global_Module5AdapterLookupTable[0]));

u8 _ZelUlvoIsAnvmDevice(u16 device_id)
{
    for (u16 id : kAnvmDevices) {
        if (id == device_id)
            return 1;
    }
    return 0;
}
