// The gigabit family's interrupt tests: the cause bits each MAC type can
// raise, the legacy cause test followed by the generic MSI test, the
// propagation check, and the MSI-X tests of ZV14, ZV15 and ZV16 and later
// with the MSI-X table saved and restored around them.
#include <algorithm>

#include "dorv_internal.h"
#include "dorv_mac_steps.h"
#include "dorv_msix_messages.h"
#include "dorv_register_tests.h"
#include "kzq6x_d.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_os.h"
#include "zel_pci.h"

namespace {

namespace msix = dorv::msix;

constexpr u32 kKzq6xDInterruptsInfoMask = 0x100000;
constexpr u32 kKzq6xDInterruptsFailMask = 0x900000;
constexpr u32 kIcr = 0xC0, kIcs = 0xC8, kIms = 0xD0, kImc = 0xD8;
constexpr u32 kEics = 0x1520, kEims = 0x1524, kEimc = 0x1528, kEiac = 0x152C, kEicr = 0x1580;
constexpr u32 kGpie = 0x1514;
constexpr u32 kIvar = 0xE4;
constexpr u32 kVectorAllocation = 0x1600;
constexpr u32 kPbacl = 0x5B68;
constexpr u32 kExtendedControl = 0x18;
using msix::kSaveAreaEntries;
// ZV14: causes 20 + k route to the vectors; bit 31 is the last there is.
constexpr u32 kZv14FirstBit = 20;
constexpr u32 kZv14MaxVectors = 32 - kZv14FirstBit;

// Bits added and removed per MAC type, on top of 0, 1, 2, 3, 4, 6 and 7.
struct CauseRow {
    std::initializer_list<u32> codes; // empty: all others
    u32 added;
    u32 removed;
};
constexpr u32 Bits(std::initializer_list<u32> bits)
{
    u32 mask = 0;
    for (u32 b : bits)
        mask |= 1u << b;
    return mask;
}
const CauseRow kCauseRows[] = {
    {{1}, Bits({5, 8}), 0},
    {{3, 6}, Bits({9, 10}), 0},
    {{30, 31}, Bits({9, 15, 16, 17, 18}), Bits({3})},
    {{50, 51, 52}, Bits({5, 9, 12, 15, 16, 17, 18, 19, 20, 21}), 0},
    {{61}, Bits({9, 10, 11, 12, 13, 14, 18, 20, 21, 22, 23, 24, 25, 26, 28}), 0},
    {{62}, Bits({5, 8, 9, 11, 12, 13, 14, 15, 18, 20, 22, 23, 24, 25, 26, 28, 30}), Bits({1})},
    {{}, Bits({9, 10, 12, 15, 16}), 0},
};

using dorv::mac::Pause;
using dorv::mac::Read;
using dorv::mac::Write;

// IMS and IMC written 0 and ICR read, 1 µs after each.
void ClearLegacyMasks(ADAPTER_HANDLE handle)
{
    for (u32 offset : {kIms, kImc}) {
        Write(handle, offset, 0);
        Pause();
    }
    Read(handle, kIcr);
    Pause();
}

// The vectors a test uses: the node's, no more than the table holds nor the
// save area keeps; false when the table's size cannot be read.
bool TableVectors(_ADAPTER_NODE *node, u32 *n)
{
    u32 table = 0;
    if (!msix::TableEntries(node, &table))
        return false;
    *n = std::min({node->MsiXVectorCount, table, kSaveAreaEntries});
    return true;
}

void ClearMessages(_ADAPTER_NODE *node, u32 value = 0)
{
    for (u32 i = 0; i < node->MsiXVectorCount; i++)
        msix::SetMessage(node->MsiXVectors[i], value);
}

// The MSI-X state a test changes, saved at its start and put back at its end,
// with the table saved and programmed through this family's operation. A
// table that could not be saved was left as found: SaveAndProgram is false,
// nothing is raised, and End writes nothing back over it (the save area holds
// no words to put back) and is false, as it is when a saved entry did not go
// back.
struct MsixSession : msix::Session {
    using msix::Session::Session;
    bool saved = false;
    bool SaveAndProgram()
    {
        saved = _DorvKzq6xSetupAndRestoreMsix(node, save_area, 1) == ZEL_SUCCESS;
        return saved;
    }
    bool End()
    {
        const bool restored = saved && _DorvKzq6xSetupAndRestoreMsix(node, save_area, 0) == ZEL_SUCCESS;
        Release();
        return restored;
    }
};

// GPIE with `bits` cleared, a read, modify and write: a GPIE that could not
// be read is not written over (its bits are unknown, not 0). The status of
// the access that failed, or success.
STATUS_CODE ClearGpieBits(ADAPTER_HANDLE handle, u32 bits)
{
    u32 value = 0;
    const STATUS_CODE read = ZelReadMacRegister32(handle, kGpie, &value);
    if (read != ZEL_SUCCESS)
        return read;
    return ZelWriteMacRegister32(handle, kGpie, value & ~bits);
}

void ReportWrongMessage(const _DORV_MSIX_VECTOR &vector, u32 message)
{
    ZelMaskedDebugPrint(kKzq6xDInterruptsFailMask, " MSI-X Interrupt Test: Failed. Message Received/Expected %8.8X/%8.8X\n", message,
                        vector.ClearMask);
}

} // namespace

void _DorvKzq6xDetermineInterruptBits(u32 mac_type, u8 *flags)
{
    if (!flags)
        return;
    u32 bits = Bits({0, 1, 2, 3, 4, 6, 7});
    for (const CauseRow &row : kCauseRows) {
        const bool matches = row.codes.size() == 0 ||
                             std::find(row.codes.begin(), row.codes.end(), mac_type) != row.codes.end();
        if (!matches)
            continue;
        bits = (bits | row.added) & ~row.removed;
        break;
    }
    for (u32 b = 0; b < 32; b++)
        flags[b] = (bits >> b) & 1;
}

void _DorvKzq6xClearInterruptMask(ADAPTER_HANDLE handle)
{
    Write(handle, kImc, 0xFFFFFFFF);
    ZelDelayMilliseconds(10);
    Read(handle, kIcr);
}

u8 _DorvKzq6xTestInterruptOnAdapter(_ADAPTER_NODE *node)
{
    if (!node)
        return 0;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    u8 flags[32] = {};
    _DorvKzq6xDetermineInterruptBits(_DorvKzq6xMacType(node), flags);
    for (u32 b = 0; b < 32; b++) {
        if (!flags[b])
            continue;
        _DorvKzq6xClearInterruptMask(handle);
        ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, " Pass %d, Setting ICS for bit %x\n", b, 1u << b);
        Write(handle, kIcs, 1u << b);
        ZelDelayMilliseconds(10);
        const u32 icr = Read(handle, kIcr);
        ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, " Pass %d, Read ICR: %x\n", b, icr);
        if (!(icr & (1u << b))) {
            ZelMaskedDebugPrint(kKzq6xDInterruptsFailMask, " Failed. The ICR did not respond to the ICS trigger for bit %d\n", 1u << b);
            _DorvKzq6xClearInterruptMask(handle);
            return 0;
        }
        ZelDelayMilliseconds(10);
    }
    _DorvKzq6xClearInterruptMask(handle);
    return 1;
}

STATUS_CODE _DorvKzq6xTestAdapterInterrupt(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 code = _DorvKzq6xMacType(node);
    _DorvKzq6xClearInterruptMask(handle);
    ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, "Resetting Adapter to put into known state.\n");
    // An adapter that could not be put into its known state is not tested:
    // "Adapter not ready", as for the tests the library resets first.
    if (ZelResetAdapter(handle) != ZEL_SUCCESS)
        return DORV_ADAPTER_NOT_READY;
    u32 revision = 0;
    ZelReadPciConfig32(node->DeviceLocation, 2, &revision);
    // Bit 4 of GPIE must be clear for the causes on a later MAC type's first
    // revision: a GPIE that could not be read or written leaves the causes
    // on an adapter in no known state, so none is raised and the access that
    // failed is the answer.
    if (code > 67 && (revision & 0xFF) == 0) {
        const STATUS_CODE gpie = ClearGpieBits(handle, 0x10);
        if (gpie != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kKzq6xDInterruptsFailMask, " Failed. GPIE (0x%04x) could not be read or written: %s\n", kGpie,
                                ZelGetStatusCodeDescription(gpie));
            ZelStopAdapter(handle);
            return gpie;
        }
    }
    STATUS_CODE result = _DorvKzq6xTestInterruptOnAdapter(node) ? ZEL_SUCCESS : DORV_INTERRUPT_TEST_FAILED;
    if (code == 53 || code == 54)
        return result;
    DorvSetExtendedInterruptCapabilities(node);
    node->MsiXCapabilityOffset = 0;
    if (result == ZEL_SUCCESS && node->MsiDmaPage) {
        u8 flags[32] = {};
        _DorvKzq6xDetermineInterruptBits(code, flags);
        result = _DorvGenericTestMsiInterrupts(node, kIcr, kIcs, kImc, kIms, flags);
    }
    _DorvFreeInterruptResources(node);
    ZelStopAdapter(handle);
    return result;
}

u8 _DorvKzq6xTestInterruptPropagation(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, "Initializing Interrupts\n");
    if (ZelInitializeInterrupts(handle) != ZEL_SUCCESS)
        return 0;
    ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, "Beginning Interrupt Propogation Test\n");
    Write(handle, kImc, 0xFFFFFFFF);
    Read(handle, kIcr);
    ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, "Setting 1 Interrupt\n");
    Write(handle, kIms, 1);
    ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, "Causing 1 interrupt\n");
    Write(handle, kIcs, 1);
    ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, "Delaying, then checking interrupt.\n");
    ZelDelayMilliseconds(10);
    ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, "Reading ICR one more time.\n");
    Read(handle, kIcr);
    ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, "Masking off all interrupts on the adapter\n");
    _DorvKzq6xClearInterruptMask(handle);
    const u8 occurred = ZelHasInterruptOccurred(handle) ? 1 : 0;
    ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, occurred ? "Interrupt HAS been propagated to the system\n"
                                            : "Interrupt has not been propagated to the system\n");
    ZelUninitializeInterrupts(handle);
    return occurred;
}

STATUS_CODE _DorvKzq6xSetupAndRestoreMsix(_ADAPTER_NODE *node, u32 *save_area, u8 save)
{
    if (!node || !save_area)
        return ZEL_INVALID_PARAMETER;
    return _DorvGenericSetupAndRestoreMsix(node, save_area, save);
}

STATUS_CODE _DorvKZV16TestMsiXInterrupts(_ADAPTER_NODE *node)
{
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, "Entering ZV16 MSI-X Interrupt Test\n");
    MsixSession session{node};
    if (!session.Begin())
        return DORV_INTERRUPT_TEST_FAILED;
    u32 n = 0;
    if (!TableVectors(node, &n)) {
        session.SwitchBack();
        return DORV_INTERRUPT_TEST_FAILED;
    }
    ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, "%d MSIx vectors enabled by PCI-E 0x72 (EEPROM word 0x16)\n", n);
    for (u32 offset : {kEims, kEimc, kEiac}) {
        Write(handle, offset, 0);
        Pause();
    }
    Read(handle, kEicr);
    Write(handle, kGpie, 0xC0000010);
    u32 passed = 0;
    bool stopped = !session.SaveAndProgram();
    if (stopped) {
        // Nothing programmed: no vector is raised.
    } else if (n == 0) {
        Write(handle, kEims, 0);
        ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, "Starting MSIx auto-clear test\n");
        Write(handle, kEiac, 0);
    } else {
        u32 bits = 0;
        for (u32 j = 0; j < n; j++) {
            bits |= node->MsiXVectors[j].Bit;
            msix::SetMessage(node->MsiXVectors[j], 0);
        }
        Write(handle, kEims, bits);
        ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, "Starting MSIx auto-clear test\n");
        ClearMessages(node, 0x55555555);
        Write(handle, kEiac, bits);
        for (u32 j = 0; j < n && !stopped; j++) {
            const _DORV_MSIX_VECTOR &vector = node->MsiXVectors[j];
            const u32 control = 4 * j + 3;
            u32 value = 0;
            ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, " Setting bit 0=1 in MSIx Vector control for DWORD %d\n", control);
            const STATUS_CODE masked = ZelWriteMsixMemory32(handle, control, 1);
            ZelReadMsixMemory32(handle, control, &value);
            ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, " Reading vector control DWORD %d = 0x%08x\n", control, value);
            ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, " Triggering interrupt vector by writing 0x%08x to EICS (0x%08x)\n",
                                vector.Bit, kEics);
            Write(handle, kEics, vector.Bit);
            ZelDelayMicroseconds(500);
            ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, " Reading PBACL (0x5b68) = 0x%08x\n", Read(handle, kPbacl));
            ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, " Setting bit 0=0 in MSIx Vector control for DWORD %d\n", control);
            const STATUS_CODE unmasked = ZelWriteMsixMemory32(handle, control, 0);
            ZelDelayMilliseconds(10);
            const u32 message = msix::Message(vector);
            // A vector whose control word could not be written was never held
            // masked (or never let go): what came is no pending message sent
            // on the unmask, so the vector fails.
            const bool held = masked == ZEL_SUCCESS && unmasked == ZEL_SUCCESS;
            if (held && msix::Arrived(vector, message)) {
                ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, " MSI-X Interrupt Test: OK. Message Received/Expected %8.8X/%8.8X\n",
                                    message, vector.ClearMask);
                passed++;
                continue;
            }
            if (!held)
                ZelMaskedDebugPrint(kKzq6xDInterruptsFailMask,
                                    " MSI-X Interrupt Test: Failed. Vector control DWORD %d could not be written\n", control);
            else
                ReportWrongMessage(vector, message);
            ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, " MSI-X PCI-E message control word 0x%08x\n", msix::CapabilityDword(node));
            for (u32 word = 0; word < 4; word++) {
                ZelReadMsixMemory32(handle, 4 * j + word, &value);
                ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, " MSIx Table[%d] DWORD%d = 0x%08x\n", j, word, value);
            }
            ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, " PBACL (0x5b68) = 0x%08x\n", Read(handle, kPbacl));
            stopped = true;
        }
    }
    // A vector that stopped the loop leaves passed below n; a table not put
    // back leaves the function with the test's messages.
    STATUS_CODE result = msix::AutoClearHeld(handle, kEicr, passed, n) ? ZEL_SUCCESS : DORV_INTERRUPT_TEST_FAILED;
    _DorvKzq6xClearInterruptMask(handle);
    session.SwitchBack();
    ClearLegacyMasks(handle);
    if (!session.End())
        result = DORV_INTERRUPT_TEST_FAILED;
    return result;
}

namespace {

void ClearExtended(ADAPTER_HANDLE handle)
{
    for (u32 offset : {kEicr, kEims, kEimc, kEiac, kIcr, kIms, kImc}) {
        Write(handle, offset, 0);
        Pause();
    }
}

// Raises a vector's cause on the ZV15: the other-causes bit goes through ICS.
void TriggerZv15(ADAPTER_HANDLE handle, u32 bit)
{
    if (bit == 0x80000000u) {
        Write(handle, kIms, 0x4000000);
        Pause();
        Write(handle, kIcs, 0x4000000);
    } else {
        Write(handle, kEics, bit);
    }
}

} // namespace

STATUS_CODE _DorvKZV15TestMsiXInterrupts(_ADAPTER_NODE *node)
{
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, "Entering ZV15 MSI-X Interrupt Test\n");
    MsixSession session{node};
    if (!session.Begin())
        return DORV_INTERRUPT_TEST_FAILED;
    const u32 n = std::min(node->MsiXVectorCount, kSaveAreaEntries);
    ClearExtended(handle);
    if (!session.SaveAndProgram()) {
        session.SwitchBack();
        ClearExtended(handle);
        session.End();
        return DORV_INTERRUPT_TEST_FAILED;
    }
    u32 bits = 0;
    for (u32 i = 0; i < n; i++) {
        Write(handle, kVectorAllocation + 4 * i, node->MsiXVectors[i].Bit);
        bits |= node->MsiXVectors[i].Bit;
    }
    ClearMessages(node);
    Write(handle, kEims, bits);
    STATUS_CODE result = ZEL_SUCCESS;
    for (u32 i = 0; i < n && result == ZEL_SUCCESS; i++) {
        const _DORV_MSIX_VECTOR &vector = node->MsiXVectors[i];
        TriggerZv15(handle, vector.Bit);
        ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, " MSI-X Interrupt Test: Pass %d, Setting EICS for bit %x\n", i, vector.Bit);
        ZelDelayMicroseconds(50);
        const u32 eicr = Read(handle, kEicr);
        ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, " MSI-X Interrupt Test: Pass %d, Read EICR: %x\n", i, eicr);
        const u32 message = msix::Message(vector);
        if (!msix::Arrived(vector, message))
            ReportWrongMessage(vector, message);
        if (eicr != vector.Bit || !msix::Arrived(vector, message))
            result = DORV_INTERRUPT_TEST_FAILED;
    }
    if (result == ZEL_SUCCESS) {
        ClearMessages(node);
        Write(handle, kEiac, bits);
        bool all = true;
        for (u32 j = 0; j + 1 < n && all; j++) {
            const _DORV_MSIX_VECTOR &vector = node->MsiXVectors[j];
            TriggerZv15(handle, vector.Bit);
            ZelDelayMicroseconds(50);
            all = msix::Arrived(vector, msix::Message(vector));
        }
        u32 eicr = 0;
        const bool read = msix::ReadCauses(handle, kEicr, &eicr);
        result = read && (eicr & 0x7FFFFFFF) == 0 && all ? ZEL_SUCCESS : DORV_INTERRUPT_TEST_FAILED;
    }
    session.SwitchBack();
    ClearExtended(handle);
    for (u32 i = 0; i < n; i++)
        Write(handle, kVectorAllocation + 4 * i, 0);
    if (!session.End())
        result = DORV_INTERRUPT_TEST_FAILED;
    return result;
}

STATUS_CODE _DorvKZV14TestMsiXInterrupts(_ADAPTER_NODE *node)
{
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, "Entering ZV14 MSI-X Interrupt Test\n");
    MsixSession session{node};
    if (!session.Begin())
        return DORV_INTERRUPT_TEST_FAILED;
    // Bit 31 of the extended control is this test's to set and to put back.
    // An extended control that could not be read is neither set nor put back
    // (0 written over it, then "restored", would clear the whole register):
    // the test has not run and fails.
    u32 extended = 0;
    if (ZelReadMacRegister32(handle, kExtendedControl, &extended) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kKzq6xDInterruptsFailMask, "Cannot read the extended device control register (0x%02x)\n",
                            kExtendedControl);
        session.SwitchBack();
        return DORV_INTERRUPT_TEST_FAILED;
    }
    Write(handle, kExtendedControl, extended | 0x80000000u);
    u32 n = 0;
    if (!TableVectors(node, &n)) {
        session.SwitchBack();
        Write(handle, kExtendedControl, extended);
        return DORV_INTERRUPT_TEST_FAILED;
    }
    ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, "%d MSIx vectors enabled by word 0x1B in EEPROM\n", n);
    ClearLegacyMasks(handle);
    if (!session.SaveAndProgram()) {
        session.SwitchBack();
        ClearLegacyMasks(handle);
        session.End();
        Write(handle, kExtendedControl, extended);
        return DORV_INTERRUPT_TEST_FAILED;
    }
    const u32 causes = std::min(node->MsiXVectorCount, kZv14MaxVectors);
    u32 passed = 0;
    bool failed = false;
    for (u32 v = 0; v < n && !failed; v++) {
        const u32 ivar = 0x88888u | v | v << 4 | v << 8 | v << 12 | v << 16;
        Write(handle, kIvar, ivar);
        ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, "Testing MSIx for vector %d. Wrote 0x%08x to IVAR\n", v, ivar);
        const _DORV_MSIX_VECTOR &vector = node->MsiXVectors[v];
        for (u32 b = kZv14FirstBit; b < kZv14FirstBit + causes && !failed; b++) {
            _DorvKzq6xClearInterruptMask(handle);
            msix::SetMessage(vector, 0);
            ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, " Bit %d, Setting IMS for bit %x\n", b, 1u << b);
            Write(handle, kIms, 1u << b);
            ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, " Bit %d, Setting ICS for bit %x\n", b, 1u << b);
            Write(handle, kIcs, 1u << b);
            ZelDelayMilliseconds(10);
            const u32 icr = Read(handle, kIcr);
            ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, " Bit %d, Read ICR: %x\n", b, icr);
            const u32 message = msix::Message(vector);
            if (!(icr & (1u << b))) {
                ZelMaskedDebugPrint(kKzq6xDInterruptsFailMask, " Failed. The ICR did not respond to the ICS trigger for bit %d\n",
                                    1u << b);
                failed = true;
            } else if (!msix::Arrived(vector, message)) {
                ReportWrongMessage(vector, message);
                failed = true;
            } else {
                ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, " Bit %d, Received MSIx message buffer of 0x%08x correctly\n", b,
                                    message);
                ZelMaskedDebugPrint(kKzq6xDInterruptsInfoMask, " Pass %d, Clearing IMC for bit %x\n", b - kZv14FirstBit, 1u << b);
                Write(handle, kImc, 1u << b);
                ZelDelayMilliseconds(10);
            }
        }
        if (!failed)
            passed++;
    }
    _DorvKzq6xClearInterruptMask(handle);
    STATUS_CODE result = passed == n ? ZEL_SUCCESS : DORV_INTERRUPT_TEST_FAILED;
    session.SwitchBack();
    ClearLegacyMasks(handle);
    if (!session.End())
        result = DORV_INTERRUPT_TEST_FAILED;
    Write(handle, kExtendedControl, extended);
    return result;
}

STATUS_CODE _DorvKzq6xTestMsiXInterrupts(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const u32 code = _DorvKzq6xMacType(node);
    if (code == 31)
        return _DorvKZV14TestMsiXInterrupts(node);
    if (code == 61)
        return _DorvKZV15TestMsiXInterrupts(node);
    if (code > 61)
        return _DorvKZV16TestMsiXInterrupts(node);
    return ZEL_FEATURE_NOT_SUPPORTED;
}

STATUS_CODE _DorvKzq6xTestAdapterMsiXInterrupts(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    if (ZelResetAdapter(handle) != ZEL_SUCCESS)
        return DORV_ADAPTER_NOT_READY;
    DorvSetExtendedInterruptCapabilities(node);
    const STATUS_CODE result =
        node->MsiXVectors && node->MsiXVectorCount ? _DorvKzq6xTestMsiXInterrupts(node) : ZEL_SUCCESS;
    _DorvFreeInterruptResources(node);
    ZelStopAdapter(handle);
    return result;
}
