// The 10-gigabit family's interrupt tests: the MSI test on the family's
// extended cause registers through the generic MSI test, and the MSI-X test
// with its ZV58 variant (every vector, then the auto-clear pass) and its
// variant for ZV59 and later (pending messages sent when a masked vector is
// unmasked, then auto-clear), the MSI-X table saved and restored around them.
#include <algorithm>

#include "dorv_internal.h"
#include "dorv_mac_steps.h"
#include "dorv_msix_messages.h"
#include "dorv_register_tests.h"
#include "dulme_d.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_os.h"
#include "zel_pci.h"

namespace {

namespace msix = dorv::msix;

constexpr u32 kDulmeDInterruptsInfoMask = 0x100000;
constexpr u32 kDulmeDInterruptsFailMask = 0x900000;
constexpr u32 kEicr = 0x800, kEics = 0x808, kEiac = 0x810, kEims = 0x880, kEimc = 0x888, kGpie = 0x898;
constexpr u32 kVectorAllocation = 0x900;
constexpr u32 kPba = 0x11068;
constexpr u32 kGpieAutoMask = 1u << 30;
constexpr u32 kGpieMsix = 0xC0000010u; // PBA support, auto-mask, multiple vectors
using msix::kSaveAreaEntries;

using dorv::mac::Pause;
using dorv::mac::Read;
using dorv::mac::Write;

void SetMessages(_ADAPTER_NODE *node, u32 count, u32 value)
{
    for (u32 j = 0; j < count; j++)
        msix::SetMessage(node->MsiXVectors[j], value);
}

// Checks a vector's message and prints the OK or Failed line.
bool CheckMessage(const _DORV_MSIX_VECTOR &vector)
{
    const u32 message = msix::Message(vector);
    if (msix::Arrived(vector, message)) {
        ZelMaskedDebugPrint(kDulmeDInterruptsInfoMask, " MSI-X Interrupt Test: OK. Message Received/Expected %8.8X/%8.8X\n", message,
                            vector.ClearMask);
        return true;
    }
    ZelMaskedDebugPrint(kDulmeDInterruptsFailMask, " MSI-X Interrupt Test: Failed. Message Received/Expected %8.8X/%8.8X\n", message,
                        vector.ClearMask);
    return false;
}

// The state both variants change.
using MsixSession = msix::Session;

// The interrupt registers the MSI-X test sets up and puts back, each access
// checked: the first that did not reach the device is kept as the answer.
// A set-up step that failed leaves nothing to judge, and a clean-up step
// that failed leaves the adapter as the test set it, so neither may end in
// a pass. A register read to be modified that failed is not written back.
struct CheckedRegisters {
    ADAPTER_HANDLE handle;
    STATUS_CODE first = ZEL_SUCCESS;

    void Keep(STATUS_CODE status)
    {
        if (first == ZEL_SUCCESS)
            first = status;
    }
    u32 Read(u32 offset)
    {
        u32 value = 0;
        Keep(ZelReadMacRegister32(handle, offset, &value));
        return value;
    }
    void Write(u32 offset, u32 value) { Keep(ZelWriteMacRegister32(handle, offset, value)); }
    // Registers written in order, 1 µs after each.
    void WriteEach(std::initializer_list<u32> offsets, u32 value)
    {
        for (u32 offset : offsets) {
            Write(offset, value);
            Pause();
        }
    }
    void Modify(u32 offset, u32 keep, u32 set)
    {
        u32 value = 0;
        const STATUS_CODE read = ZelReadMacRegister32(handle, offset, &value);
        Keep(read);
        if (read == ZEL_SUCCESS)
            Write(offset, (value & keep) | set);
    }
    // The interrupt mask cleared and the pending causes read away.
    void ClearMask()
    {
        Write(kEimc, 0xFFFFFFFFu);
        ZelDelayMilliseconds(10);
        Read(kEicr);
    }
};


} // namespace

void _DorvDulmeClearInterruptMask(ADAPTER_HANDLE handle)
{
    Write(handle, kEimc, 0xFFFFFFFFu);
    ZelDelayMilliseconds(10);
    Read(handle, kEicr);
}

void _DorvDulmeDetermineInterruptBits(_ADAPTER_NODE *node, u8 *enabled_causes)
{
    if (!enabled_causes)
        return;
    for (u32 b = 0; b < 32; b++)
        enabled_causes[b] = b < 20 || b == 30 ? 1 : 0;
    enabled_causes[31] = _DorvDulmeMacType(node) == 0x30001 ? 1 : 0;
}

STATUS_CODE _DorvDulmeSetupAndRestoreMsix(_ADAPTER_NODE *node, u32 *save_area, u8 setup)
{
    return _DorvGenericSetupAndRestoreMsix(node, save_area, setup);
}

STATUS_CODE _DorvDulmeTestAdapterInterrupt(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    _DorvDulmeClearInterruptMask(handle);
    ZelMaskedDebugPrint(kDulmeDInterruptsInfoMask, "Resetting Adapter to put into known state.\n");
    // An adapter that could not be put into its known state is not tested:
    // "Adapter not ready", as for the tests the library resets first.
    if (ZelResetAdapter(handle) != ZEL_SUCCESS)
        return DORV_ADAPTER_NOT_READY;
    DorvSetExtendedInterruptCapabilities(node);
    node->MsiXCapabilityOffset = 0; // the MSI test leaves MSI-X alone
    if (!node->MsiDmaPage) {
        // A function without MSI (the ZV59 and WQ70 have only MSI-X) has no
        // MSI message to judge: the interrupt test is then the family's MSI-X
        // test, which raises every vector's cause and checks its message, so
        // that an interrupt that never comes fails it instead of the test
        // passing with nothing tested. Without MSI-X either the answer is the
        // MSI-X test's "not supported", never a pass.
        ZelMaskedDebugPrint(kDulmeDInterruptsInfoMask, "MSI test is unsupported.\n");
        _DorvFreeInterruptResources(node);
        ZelStopAdapter(handle);
        return _DorvDulmeTestMsiXInterrupts(node);
    }
    // GPIE's auto-mask bit is set around the causes: a GPIE that could not be
    // read is not written, and the first access that failed is the answer
    // (before the causes nothing is raised; after them the bit stays set).
    CheckedRegisters gpie{handle};
    gpie.Modify(kGpie, 0xFFFFFFFFu, kGpieAutoMask);
    STATUS_CODE result = gpie.first;
    if (result == ZEL_SUCCESS) {
        u8 causes[32] = {};
        _DorvDulmeDetermineInterruptBits(node, causes);
        result = _DorvGenericTestMsiInterrupts(node, kEicr, kEics, kEimc, kEims, causes);
        gpie.Modify(kGpie, ~kGpieAutoMask, 0);
    }
    _DorvFreeInterruptResources(node);
    ZelStopAdapter(handle);
    return result != ZEL_SUCCESS ? result : gpie.first;
}

STATUS_CODE _DorvZV59TestMsiXInterrupts(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    MsixSession session{node};
    ZelMaskedDebugPrint(kDulmeDInterruptsInfoMask, "Entering 10 Gigabit MSI-X Interrupt Test\n");
    if (!session.Begin())
        return DORV_INTERRUPT_TEST_FAILED;
    // No more vectors than the message control reports, nor than the save
    // area holds.
    u32 table = 0;
    if (!msix::TableEntries(node, &table)) {
        session.SwitchBack();
        return DORV_INTERRUPT_TEST_FAILED;
    }
    const u32 n = std::min({node->MsiXVectorCount, table, kSaveAreaEntries});
    ZelMaskedDebugPrint(kDulmeDInterruptsInfoMask, "%d MSIx vectors enabled by PCI-E 0x72 (EEPROM word 0x16)\n", n);
    CheckedRegisters setup{handle};
    setup.WriteEach({kEims, kEimc, kEiac}, 0);
    setup.Read(kEicr);
    setup.Write(kGpie, kGpieMsix);
    // A table that could not be saved was left as found: nothing is raised
    // and nothing is written back over it. Nor is anything raised over masks
    // and causes that could not be set up; the table is then not touched.
    const bool saved =
        setup.first == ZEL_SUCCESS && _DorvDulmeSetupAndRestoreMsix(node, session.save_area, 1) == ZEL_SUCCESS;
    if (!saved) {
        CheckedRegisters cleanup{handle};
        cleanup.ClearMask();
        session.SwitchBack();
        cleanup.WriteEach({kEims, kEimc}, 0);
        cleanup.Read(kEicr);
        return setup.first != ZEL_SUCCESS ? setup.first : DORV_INTERRUPT_TEST_FAILED;
    }
    u32 causes = 0;
    for (u32 j = 0; j < n; j++) {
        causes |= node->MsiXVectors[j].Bit;
        msix::SetMessage(node->MsiXVectors[j], 0);
    }
    Write(handle, kEims, causes);
    ZelMaskedDebugPrint(kDulmeDInterruptsInfoMask, "Starting MSIx auto-clear test\n");
    SetMessages(node, n, 0x55555555);
    Write(handle, kEiac, causes);
    u32 passed = 0;
    for (; passed < n; passed++) {
        const _DORV_MSIX_VECTOR &vector = node->MsiXVectors[passed];
        const u32 control = 4 * passed + 3;
        u32 value = 0;
        ZelMaskedDebugPrint(kDulmeDInterruptsInfoMask, " Setting bit 0=1 in MSIx Vector control for DWORD %d\n", control);
        const STATUS_CODE masked = ZelWriteMsixMemory32(handle, control, 1);
        ZelReadMsixMemory32(handle, control, &value);
        ZelMaskedDebugPrint(kDulmeDInterruptsInfoMask, " Reading vector control DWORD %d = 0x%08x\n", control, value);
        ZelMaskedDebugPrint(kDulmeDInterruptsInfoMask, " Triggering interrupt vector by writing 0x%08x to EICS (0x%08x)\n", vector.Bit,
                            kEics);
        Write(handle, kEics, vector.Bit);
        ZelDelayMicroseconds(500);
        ZelMaskedDebugPrint(kDulmeDInterruptsInfoMask, " Reading PBACL = 0x%08x\n", Read(handle, kPba));
        ZelMaskedDebugPrint(kDulmeDInterruptsInfoMask, " Setting bit 0=0 in MSIx Vector control for DWORD %d\n", control);
        const STATUS_CODE unmasked = ZelWriteMsixMemory32(handle, control, 0);
        ZelDelayMilliseconds(10);
        // A vector whose control word could not be written was never held
        // masked (or never let go): what came is no pending message sent on
        // the unmask, so the vector fails as one whose message did not come.
        const bool held = masked == ZEL_SUCCESS && unmasked == ZEL_SUCCESS;
        if (!held)
            ZelMaskedDebugPrint(kDulmeDInterruptsFailMask,
                                " MSI-X Interrupt Test: Failed. Vector control DWORD %d could not be written\n", control);
        if (held && CheckMessage(vector))
            continue;
        ZelMaskedDebugPrint(kDulmeDInterruptsInfoMask, " MSI-X PCI-E message control word 0x%08x\n", msix::CapabilityDword(node));
        for (u32 word = 0; word < 4; word++) {
            ZelReadMsixMemory32(handle, 4 * passed + word, &value);
            ZelMaskedDebugPrint(kDulmeDInterruptsInfoMask, " MSIx Table[%d] DWORD%d = 0x%08x\n", passed, word, value);
        }
        ZelMaskedDebugPrint(kDulmeDInterruptsInfoMask, " PBACL (0x5b68) = 0x%08x\n", Read(handle, kPba));
        break;
    }
    const STATUS_CODE result = msix::AutoClearHeld(handle, kEicr, passed, n) ? ZEL_SUCCESS : DORV_INTERRUPT_TEST_FAILED;
    CheckedRegisters cleanup{handle};
    cleanup.ClearMask();
    session.SwitchBack();
    cleanup.WriteEach({kEims, kEimc}, 0);
    cleanup.Read(kEicr);
    cleanup.Keep(_DorvDulmeSetupAndRestoreMsix(node, session.save_area, 0));
    return result != ZEL_SUCCESS ? result : cleanup.first;
}

STATUS_CODE _DorvZV58TestMsiXInterrupts(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    MsixSession session{node};
    ZelMaskedDebugPrint(kDulmeDInterruptsInfoMask, "Entering 10 Gigabit MSI-X Interrupt Test\n");
    if (!session.Begin())
        return DORV_INTERRUPT_TEST_FAILED;
    CheckedRegisters setup{handle};
    setup.WriteEach({kEicr, kEims, kEimc, kEiac}, 0);
    if (setup.first != ZEL_SUCCESS) {
        session.SwitchBack();
        return setup.first;
    }
    // The save area holds 128 entries: no more vectors than that.
    const u32 n = std::min(node->MsiXVectorCount, kSaveAreaEntries);
    // A table word that does not go back leaves the entry the test's: the
    // test then fails, and still puts back the rest.
    bool restored = true;
    auto table_write = [&](u32 index, u32 value) {
        if (ZelWriteMsixMemory32(handle, index, value) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kDulmeDInterruptsFailMask, " MSIx Table[%d] DWORD%d could not be put back\n", index / 4,
                                index % 4);
            restored = false;
        }
        Pause();
    };
    // A table that could not be saved was left as found: no vector is
    // raised and nothing is written back over it.
    const bool saved = _DorvDulmeSetupAndRestoreMsix(node, session.save_area, 1) == ZEL_SUCCESS;
    u32 causes = 0;
    for (u32 j = 0; j < n; j++)
        causes |= node->MsiXVectors[j].Bit;
    if (saved)
        Write(handle, kEims, causes);
    bool failed = !saved;
    for (u32 j = 0; saved && j < n; j++) {
        const _DORV_MSIX_VECTOR &vector = node->MsiXVectors[j];
        ZelMaskedDebugPrint(kDulmeDInterruptsInfoMask, "Entry %d VirtAddr = 0x%08x, PHYS = 0x%08x\n", j,
                            (u32)(uintptr_t)vector.Address, (u32)vector.PhysicalAddress);
        Write(handle, kEics, vector.Bit);
        ZelMaskedDebugPrint(kDulmeDInterruptsInfoMask, " MSI-X Interrupt Test: Pass %d, Setting EICS for bit %x\n", j, vector.Bit);
        ZelDelayMicroseconds(50);
        const u32 eicr = Read(handle, kEicr);
        ZelMaskedDebugPrint(kDulmeDInterruptsInfoMask, " MSI-X Interrupt Test: Pass %d, Read EICR: 0x%x = 0x%x\n", j, kEicr, eicr);
        if (eicr & vector.Bit) {
            failed = !CheckMessage(vector) || failed;
        } else {
            ZelMaskedDebugPrint(kDulmeDInterruptsFailMask, " MSI-X Interrupt Test: Failed. EICR is %8.8X but Expected %8.8X\n", eicr,
                                vector.Bit);
            failed = true;
        }
    }
    STATUS_CODE result = failed ? DORV_INTERRUPT_TEST_FAILED : ZEL_SUCCESS;
    if (!failed) {
        ZelMaskedDebugPrint(kDulmeDInterruptsInfoMask, "Starting auto-clear test\n");
        SetMessages(node, n, 0);
        Write(handle, kEiac, causes);
        u32 passed = 0;
        for (; passed < n; passed++) {
            const _DORV_MSIX_VECTOR &vector = node->MsiXVectors[passed];
            Write(handle, kEics, vector.Bit);
            ZelDelayMicroseconds(50);
            if (!CheckMessage(vector))
                break;
        }
        if (!msix::AutoClearHeld(handle, kEicr, passed, n))
            result = DORV_INTERRUPT_TEST_FAILED;
    }
    ZelSetInterrupts(handle, 0);
    ZelDelayMicroseconds(1000);
    session.SwitchBack();
    for (u32 k = 0; k < n; k++) {
        Write(handle, kVectorAllocation + 4 * k, 0);
        if (!saved)
            continue;
        table_write(4 * k + 3, session.save_area[4 * k + 3]);
        for (u32 word = 0; word < 3; word++)
            table_write(4 * k + word, session.save_area[4 * k + word]);
    }
    return restored ? result : DORV_INTERRUPT_TEST_FAILED;
}

STATUS_CODE _DorvDulmeTestMsiXInterrupts(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    if (ZelResetAdapter(handle) != ZEL_SUCCESS)
        return DORV_ADAPTER_NOT_READY;
    DorvSetExtendedInterruptCapabilities(node);
    if (!node->MsiXVectors) {
        _DorvFreeInterruptResources(node); // an MSI page may have come
        return ZEL_FEATURE_NOT_SUPPORTED;
    }
    CheckedRegisters gpie{handle};
    gpie.Modify(kGpie, 0xFFFFFFFFu, kGpieMsix);
    if (gpie.first != ZEL_SUCCESS) {
        _DorvFreeInterruptResources(node);
        return gpie.first;
    }
    const u32 mac = _DorvDulmeMacType(node);
    STATUS_CODE result = ZEL_FEATURE_NOT_SUPPORTED;
    if (mac == 0x30001)
        result = _DorvZV58TestMsiXInterrupts(node);
    else if (mac > 0x30001)
        result = _DorvZV59TestMsiXInterrupts(node);
    gpie.Modify(kGpie, 0x3FFFFFEFu, 0);
    _DorvFreeInterruptResources(node);
    return result != ZEL_SUCCESS ? result : gpie.first;
}
