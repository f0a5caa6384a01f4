// The device test entry points: the traced tests with their begin and end
// lines, the tests that reset the adapter first, the status word while the
// family operation runs, the flash and hardware-alarm tests, the management
// status, the reset loop, statistics clearing, the register matrix entry and
// the operations handed through to the family unchanged.
#include <cstring>

#include "dorv.h"
#include "dorv_internal.h"
#include "zel_call_records.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kDeviceTestsTestMask = 0x100000;
constexpr u32 kBeginMask2 = 0x110000;
constexpr u32 kDeviceTestsErrorMask = 0x900000;
constexpr u32 kRxQueueEntryBytes = 16;

using T = _DORV_TEST_TABLE;

// How one device test is framed around its family operation.
struct Frame {
    const char *begin;     // null: no lines
    u32 begin_mask;
    const char *also;      // a second begin line, or null
    const char *end;       // "... returning %08x - %s\n"
    bool reset_first;
    bool status_word;      // CurrentTestStatus 1 while the operation runs
    STATUS_CODE not_ready; // the answer when the reset fails
};

template <auto Slot, typename... Args>
STATUS_CODE Framed(const Frame &frame, _ADAPTER_NODE *node, _DORV_EVENT *stop, Args... args)
{
    if (frame.begin)
        ZelMaskedDebugPrint(frame.begin_mask, "%s", frame.begin);
    if (frame.also)
        ZelMaskedDebugPrint(kDeviceTestsTestMask, "%s", frame.also);
    dorv::StoreStopWord(stop, 0);
    STATUS_CODE status = ZEL_INVALID_PARAMETER;
    if (node) {
        if (frame.status_word)
            node->CurrentTestStatus = 1;
        if (frame.reset_first && ZelResetAdapter(node->AdapterHandle) != ZEL_SUCCESS)
            status = frame.not_ready;
        else
            status = dorv::CallSlot<Slot>(node, args...);
        if (frame.status_word)
            node->CurrentTestStatus = 0;
    }
    if (frame.end)
        ZelMaskedDebugPrint(kDeviceTestsTestMask, frame.end, status, _DorvLookupStatusCodeString(status, nullptr));
    return status;
}

constexpr Frame kEeprom = {"\nEEPROM Test Beginning\n", kDeviceTestsTestMask, nullptr,
                           "EEPROM Test ending returning %08x - %s\n", true, true, DORV_ADAPTER_NOT_READY};
constexpr Frame kFifo = {"\nFIFO Test Beginning\n", kDeviceTestsTestMask, nullptr, "FIFO Test ending returning %08x - %s\n",
                         true, true, DORV_ADAPTER_NOT_READY};
constexpr Frame kRegisters = {"\nRegister Test Beginning\n", kDeviceTestsTestMask,
                              "Resetting adapter to put it into a known state\n",
                              "Register Test ending returning %08x - %s\n", true, true, DORV_ADAPTER_NOT_READY};
constexpr Frame kInterrupt = {"\nInterrupt Test Beginning\n", kDeviceTestsTestMask, nullptr,
                              "Interrupt Test ending returning %08x - %s\n", false, true, 0};
constexpr Frame kMsix = {"\nMSIx Interrupt Test Beginning\n", kDeviceTestsTestMask, nullptr,
                         "MSIx Interrupt Test ending returning %08x - %s\n", false, true, 0};
constexpr Frame kRvm = {"\nRVM Test Beginning\n", kDeviceTestsTestMask, nullptr, "RVM Test ending returning %08x - %s\n", false,
                        false, 0};
constexpr Frame kFirmware = {"\nFirmware Interface Test Beginning\n", kDeviceTestsTestMask, nullptr,
                             "Firmware Interface Test ending returning %08x - %s\n", false, false, 0};
constexpr Frame kFlashSecurity = {"FLASH Security test beginning\n", kBeginMask2, nullptr,
                                  "FLASH Security test returning %08x - %s\n", false, true, 0};
constexpr Frame kShadowRam = {"\nShadow RAM Test beginning\n", kBeginMask2, nullptr,
                              "Shadow RAM test ending returning %08x - %s\n", true, true, DORV_ADAPTER_NOT_READY};
constexpr Frame kDmac = {"\nDMAC Test beginning\n", kBeginMask2, nullptr, "DMAC test returning %08x - %s\n", true,
                         true, ZEL_INVALID_PARAMETER};
// Untraced tests that reset first and keep the status word.
constexpr Frame kResetFirst = {nullptr, 0, nullptr, nullptr, true, true, DORV_ADAPTER_NOT_READY};
// Untraced tests that only run the operation.
constexpr Frame kPlain = {nullptr, 0, nullptr, nullptr, false, false, 0};

// The four QAV tests: one engine, told which test by its id.
struct QavTest {
    u32 selector;
    Frame frame;
};
constexpr QavTest kQav1Q = {
    51,
    {"\nQAV transmission with stream reservation for 1 queue test beginning\n", kBeginMask2, nullptr,
     "QAV transmission with stream reservation for 1 queue returning %08x - %s\n", true, true, DORV_ADAPTER_NOT_READY}};
constexpr QavTest kQav2Q = {
    52,
    {"\nQAV transmission with straem reservation for 2 queues test beginning\n", kBeginMask2, nullptr,
     "QAV transmission with straem reservation for 2 queues returning %08x - %s\n", true, true,
     DORV_ADAPTER_NOT_READY}};
constexpr QavTest kQavPriority = {
    53,
    {"\nTransmission with mixed queues modes - Legacy and QAV - test beginning\n", kBeginMask2, nullptr,
     "Transmission with mixed queues modes - Legacy and QAV -  returning %08x - %s\n", true, true,
     DORV_ADAPTER_NOT_READY}};
constexpr QavTest kQavFetch = {
    54,
    {"\nQAV transmission with packets fetched in constant intervals\n", kBeginMask2, nullptr,
     "QAV transmission with packets fetched in constant intervals returning %08x - %s\n", true, true,
     DORV_ADAPTER_NOT_READY}};

STATUS_CODE RunQav(const QavTest &test, _ADAPTER_NODE *node, void *option, _DORV_EVENT *stop)
{
    return Framed<&T::QavTestsEngine>(test.frame, node, stop, test.selector, option, stop);
}

// The tests that may be given no stop word run with one of their own.
template <auto Slot> STATUS_CODE ResetThenRun(_ADAPTER_NODE *node, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    _DORV_EVENT local_stop = 0;
    ZelResetAdapter(node->AdapterHandle); // the operation runs whatever the reset gave
    return dorv::CallSlot<Slot>(node, stop ? stop : &local_stop);
}

// The answer of an operation the family may lack, 0 for "not implemented".
STATUS_CODE MissingIsPass(STATUS_CODE status)
{
    return status == ZEL_NOT_IMPLEMENTED ? ZEL_SUCCESS : status;
}

} // namespace

STATUS_CODE DorvTestEeprom(_ADAPTER_NODE *node)
{
    return Framed<&T::TestEeprom>(kEeprom, node, nullptr);
}
STATUS_CODE DorvTestFifo(_ADAPTER_NODE *node, _DORV_EVENT *stop)
{
    return Framed<&T::TestFifo>(kFifo, node, stop, stop);
}
STATUS_CODE DorvTestAdapterRegisters(_ADAPTER_NODE *node, u32 *last_register, _DORV_EVENT *stop)
{
    return Framed<&T::TestAdapterRegisters>(kRegisters, node, stop, last_register, stop);
}
STATUS_CODE DorvTestAdapterInterrupt(_ADAPTER_NODE *node)
{
    return Framed<&T::TestAdapterInterrupt>(kInterrupt, node, nullptr);
}
STATUS_CODE DorvTestAdapterMsiXInterrupt(_ADAPTER_NODE *node)
{
    return Framed<&T::TestMsiXInterrupts>(kMsix, node, nullptr);
}
STATUS_CODE DorvTestRvm(_ADAPTER_NODE *node)
{
    return Framed<&T::TestRvm>(kRvm, node, nullptr);
}
STATUS_CODE DorvTestFirmwareInterface(_ADAPTER_NODE *node)
{
    return Framed<&T::TestFirmwareInterface>(kFirmware, node, nullptr);
}
STATUS_CODE DorvTestFlashSecurity(_ADAPTER_NODE *node)
{
    return Framed<&T::TestFlashSecurity>(kFlashSecurity, node, nullptr);
}
STATUS_CODE DorvTestShadowRam(_ADAPTER_NODE *node)
{
    return Framed<&T::TestShadowRam>(kShadowRam, node, nullptr);
}
STATUS_CODE DorvTestDmac(_ADAPTER_NODE *node)
{
    return Framed<&T::TestDmac>(kDmac, node, nullptr);
}
STATUS_CODE DorvTestQavBandwidth1Q(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop)
{
    return RunQav(kQav1Q, node, option, stop);
}
STATUS_CODE DorvTestQavBandwidth2Q(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop)
{
    return RunQav(kQav2Q, node, option, stop);
}
STATUS_CODE DorvTestQavPriority(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop)
{
    return RunQav(kQavPriority, node, option, stop);
}
STATUS_CODE DorvTestQavFetchConst(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop)
{
    return RunQav(kQavFetch, node, option, stop);
}

STATUS_CODE DorvTestForModem(_ADAPTER_NODE *node, _DORV_EVENT *stop)
{
    return Framed<&T::TestForModem>(kResetFirst, node, stop);
}
STATUS_CODE DorvTestIPSecurity(_ADAPTER_NODE *node, void *parameter, _DORV_EVENT *stop)
{
    return Framed<&T::TestIPSecurity>(kResetFirst, node, stop, parameter, stop);
}

STATUS_CODE DorvTestTdr(_ADAPTER_NODE *node, char *text, _DORV_EVENT *stop)
{
    dorv::StoreStopWord(stop, 0);
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ZelResetAdapter(node->AdapterHandle); // a failed reset still lets the family try
    node->CurrentTestStatus = 1;
    const STATUS_CODE status = dorv::CallSlot<&T::TdrTest>(node, text, stop);
    node->CurrentTestStatus = 0;
    if (status == ZEL_NOT_IMPLEMENTED)
        ZelMaskedDebugPrint(kDeviceTestsErrorMask, "TDR not supported by this adapter\n");
    return status;
}

STATUS_CODE DorvTestMemoryShorts(_ADAPTER_NODE *node, _DORV_EVENT *stop)
{
    return ResetThenRun<&T::TestMemoryShorts>(node, stop);
}
STATUS_CODE DorvTestEcc(_ADAPTER_NODE *node, _DORV_EVENT *stop)
{
    return ResetThenRun<&T::TestEcc>(node, stop);
}

STATUS_CODE DorvTestPushMode(_ADAPTER_NODE *node, _DORV_EVENT *stop)
{
    ZelMaskedDebugPrint(kDeviceTestsTestMask, "DorvTestPushMode\n");
    if (!stop)
        return ZEL_INVALID_PARAMETER;
    return Framed<&T::TestPushMode>(kPlain, node, nullptr, stop);
}

STATUS_CODE DorvCheckHwAlarm(_ADAPTER_NODE *node, void *argument)
{
    return Framed<&T::CheckHwAlarm>(kPlain, node, nullptr, argument);
}
STATUS_CODE DorvPreconfiguredIwarpLoopbackTest(_ADAPTER_NODE *node, void *argument)
{
    return Framed<&T::PreconfiguredIwarpLoopbackTest>(kPlain, node, nullptr, argument);
}
STATUS_CODE DorvTestCircuitBreakerFilter(_ADAPTER_NODE *node, void *argument)
{
    return Framed<&T::TestCircuitBreakerFilter>(kPlain, node, nullptr, argument);
}
STATUS_CODE DorvGetCableQuality(_ADAPTER_NODE *node, void *result, void *cable)
{
    return result ? Framed<&T::GetCableQuality>(kPlain, node, nullptr, result, cable) : ZEL_INVALID_PARAMETER;
}
u32 DorvIsDesSupported(_ADAPTER_NODE *node, u32 a, u32 b, u32 c, u32 d, u32 e)
{
    if (!node || !node->TestTable.IsDesSupported)
        return 0;
    return node->TestTable.IsDesSupported(node, a, b, c, d, e);
}
STATUS_CODE DorvGetIeeeStats(_ADAPTER_NODE *node, void *statistics)
{
    return statistics ? Framed<&T::GetIeeeStats>(kPlain, node, nullptr, statistics) : ZEL_INVALID_PARAMETER;
}
STATUS_CODE DorvGetBasicHwStats(_ADAPTER_NODE *node, void *statistics)
{
    if (!node || !statistics)
        return ZEL_STATUS_NOT_SET;
    return dorv::CallSlot<&T::GetBasicHwStats>(node, statistics);
}

STATUS_CODE _DorvGenericGetIeeeStats(_ADAPTER_NODE *node, void *statistics)
{
    // The basic record: dropped receives, CRC errors, error bytes, good
    // transmits, good receives, all receives, all transmits.
    u64 basic[7] = {};
    const STATUS_CODE status = DorvGetBasicHwStats(node, basic);
    if (status != ZEL_SUCCESS)
        return status;
    u64 *ieee = static_cast<u64 *>(statistics);
    ieee[0] = basic[5];
    ieee[1] = basic[1];
    ieee[2] = basic[0];
    ieee[3] = basic[6];
    return ZEL_SUCCESS;
}

STATUS_CODE DorvGetRvmStatus(_ADAPTER_NODE *node, u32 *first, u32 *second, u32 *third, u32 a, u32 b)
{
    if (!node || !first || !second || !third)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE status = dorv::CallSlot<&T::GetRvmStatus>(node, first, second, third, a, b);
    if (status != ZEL_NOT_IMPLEMENTED)
        return status;
    *first = 0;
    *second = 1;
    *third = 0;
    return ZEL_NOT_IMPLEMENTED;
}

STATUS_CODE DorvTestFlash(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    node->CurrentTestStatus = 1;
    alignas(8) u8 block[ZEL_FLASH_INFORMATION_SIZE] = {};
    const auto *information = reinterpret_cast<const ZEL_FLASH_INFORMATION *>(block);
    if (ZelGetFlashInfoStructure(node->AdapterHandle, block) != ZEL_SUCCESS ||
        information->FlashPhysicalAddress == 0) {
        ZelMaskedDebugPrint(kDeviceTestsTestMask, "FLASH test was not run because the FLASH memory BAR is not present\n");
    } else if (information->FlashSize == 0) {
        ZelMaskedDebugPrint(kDeviceTestsErrorMask, "FLASH test failed because FLASH was unknown\n");
        ZelMaskedDebugPrint(kDeviceTestsErrorMask, " FLASH ID: 0x%04x\n", information->FlashId);
        ZelMaskedDebugPrint(kDeviceTestsErrorMask, " FLASH Size: 0x%08x\n", information->FlashSize);
        node->CurrentTestStatus = 0;
        return DORV_FLASH_TEST_FAILED;
    }
    const STATUS_CODE status = MissingIsPass(dorv::CallSlot<&T::TestFlash>(node));
    node->CurrentTestStatus = 0;
    return status;
}

STATUS_CODE DorvTestHwAlarm(_ADAPTER_NODE *node)
{
    const STATUS_CODE fan = DorvTestFanFailure(node);
    if (fan != ZEL_SUCCESS && fan != ZEL_NOT_IMPLEMENTED)
        return fan;
    return MissingIsPass(DorvTestOverheatingAlarms(node));
}

STATUS_CODE DorvGetCableDiagnostics(void)
{
    return ZEL_NOT_IMPLEMENTED;
}

STATUS_CODE DorvPerformResetLoop(_ADAPTER_NODE *node, _DORV_EVENT *stop, u32 *resets)
{
    if (!node || !stop)
        return ZEL_INVALID_PARAMETER;
    if (resets)
        *resets = 0;
    dorv::StoreStopWord(stop, 0);
    while (!dorv::StopRequested(stop)) {
        ZelResetAdapter(node->AdapterHandle);
        if (resets)
            (*resets)++;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvGenericClearMultiQueueStats(_ADAPTER_NODE *node)
{
    if (!node || !node->RxQueueTable)
        return ZEL_SUCCESS;
    const u32 queues = ZelGetRxQueueCount(node->AdapterHandle);
    auto *table = static_cast<u8 *>(node->RxQueueTable);
    // Only the counts: whether a queue is in use stays as it was.
    for (u32 queue = 0; queue < queues; queue++)
        std::memset(table + queue * kRxQueueEntryBytes, 0, sizeof(u64));
    return ZEL_SUCCESS;
}

STATUS_CODE DorvClearAdapterStatistics(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    std::memset(&node->DiagsStats, 0, sizeof(node->DiagsStats));
    ZelClearAdapterStatistics(node->AdapterHandle);
    _DorvGenericClearMultiQueueStats(node);
    return ZEL_SUCCESS;
}

STATUS_CODE DorvTestAdapterRegistersWithMatrix(_ADAPTER_NODE *node, DORV_REGISTER_MATRIX_ENTRY *entries, u32 count,
                                               _DORV_EVENT *stop)
{
    if (!node || !entries)
        return ZEL_INVALID_PARAMETER;
    _DORV_EVENT local_stop = 0;
    return _DorvGenericTestAdapterRegistersWithMatrix(node, entries, count, stop ? stop : &local_stop);
}
