// Microcode loads into the QSM PHY: the module upload (a bare microcode or a
// section of the PHY firmware flash module), section extraction bounded by
// the buffer, the indirect SBus load of the SBus master and SerDes with its
// prepare and restore steps and CRC check, and the NIMB RAM load and
// read-back.
#include "ulvo_ext_phy.h"
#include "ulvo_phy_memory.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"
#include "zel_os.h"
#include "zel_phy_calls.h"

namespace {

constexpr u32 kUlvoQsmMicrocodePrint = ZEL_DEBUG_PHY_READS | ZEL_DEBUG_PHY_WRITES;
constexpr u32 kUlvoQsmMicrocodeVendor = 31;
constexpr u32 kNimbAddress = 0xF840, kNimbWrite = 0xF841, kNimbRead = 0xF842, kNimbCommand = 0xF843,
              kNimbControl = 0xF844, kNimbDone = 0xF847;
constexpr u32 kNimbWords = 0x8000;
constexpr u32 kPhyReset = 0xF404;
constexpr u32 kPhyFirmwareModule = 9;

constexpr auto Step = _ZelUlvoPhyStep;

// One SBus write of a prepare or restore sequence, with its message.
struct SbusStep {
    u8 receiver, address;
    u32 value;
    const char *message;
};

STATUS_CODE RunSteps(ADAPTER_HANDLE handle, const SbusStep *steps, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        const STATUS_CODE status = Step(
            _ZelUlvoQsmWriteSbusIndirect32(handle, steps[i].receiver, steps[i].address, steps[i].value),
            steps[i].message);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return ZEL_SUCCESS;
}

constexpr SbusStep kSbusPrepare[] = {{0xFD, 0x01, 0xC0, "Can't disable SCPU for SBus.\n"},
                                     {0xFD, 0x01, 0x240, "Can't enable IMEM for SBus.\n"},
                                     {0xFD, 0x03, 0x80000000u, "Can't set burst upload for SBus.\n"}};
constexpr SbusStep kSerdesPrepare[] = {{0xFF, 0x07, 0x11, "Can't disable SCPU for SerDes.\n"},
                                       {0xFF, 0x07, 0x10, "Can't clear SCPU reset for SerDes.\n"},
                                       {0xFF, 0x00, 0x40000000u, "Can't set burst IMEM upload for SerDes.\n"}};
constexpr SbusStep kSbusRestore[] = {{0xFD, 0x01, 0x40, "Can't clear IMEM for SBus.\n"},
                                     {0xFD, 0x16, 0xC0000, "Can't turn on ECC for SBus.\n"},
                                     {0xFD, 0x01, 0x140, "Can't enable SCPU for SBus.\n"}};
constexpr SbusStep kSerdesRestore[] = {{0xFF, 0x00, 0, "Can't clear IMEM for SerDes.\n"},
                                       {0xFF, 0x0B, 0xC0000, "Can't turn on ECC for SerDes.\n"},
                                       {0xFF, 0x07, 0x02, "Can't enable SCPU for SerDes.\n"},
                                       {0xFF, 0x08, 0, "Can't enable core interrupt for SerDes.\n"}};

void UlvoQsmMicrocodeReport(ZEL_PROGRESS_CALLBACK progress, u32 index, u32 total)
{
    if (progress && total && index % 200 == 0)
        progress((u8)((u64)index * 100 / total));
}

STATUS_CODE NimbRead(ADAPTER_HANDLE handle, u32 reg, u16 *value)
{
    return _ZelUlvoReadPhyRegister16Ex(handle, kUlvoQsmMicrocodeVendor, reg, value);
}
STATUS_CODE NimbWrite(ADAPTER_HANDLE handle, u32 reg, u16 value)
{
    return _ZelUlvoWritePhyRegister16Ex(handle, kUlvoQsmMicrocodeVendor, reg, value);
}

// Sets auto-increment bits of the NIMB control and starts at word 0.
STATUS_CODE NimbStart(ADAPTER_HANDLE handle, u16 increment)
{
    u16 control = 0;
    STATUS_CODE status = NimbRead(handle, kNimbControl, &control);
    if (status == ZEL_SUCCESS)
        status = NimbWrite(handle, kNimbControl, (u16)(control | increment));
    if (Step(status, "Can't set auto incrementation.\n") != ZEL_SUCCESS)
        return status;
    return Step(NimbWrite(handle, kNimbAddress, 0), "Can't set starting address in PHY NIMB RAM.\n");
}

} // namespace

STATUS_CODE _ZelUlvoQsmConfigureSbusFwUpload(ADAPTER_HANDLE handle)
{
    return RunSteps(handle, kSbusPrepare, 3);
}

STATUS_CODE _ZelUlvoQsmConfigureSerdesFwUpload(ADAPTER_HANDLE handle)
{
    return RunSteps(handle, kSerdesPrepare, 3);
}

STATUS_CODE _ZelUlvoQsmRestoreSbusConfigurationAfterFwUpload(ADAPTER_HANDLE handle)
{
    STATUS_CODE status = RunSteps(handle, kSbusRestore, 3);
    if (status != ZEL_SUCCESS)
        return status;
    u16 result = 0;
    status = _ZelUlvoQsmGetDataFromSbusInterface(handle, 0xFD, Global_QsmInterrupt[6], 0, &result);
    if (Step(status, "Can't read data delivered by interrupt for SBus.\n") != ZEL_SUCCESS)
        return status;
    if (result != 1) {
        ZelMaskedDebugPrint(kUlvoQsmMicrocodePrint, "CRC check failed for SBus.\n");
        return ULVO_PHY_CRC_FAILED;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoQsmRestoreSerdesConfigurationAfterFwUpload(ADAPTER_HANDLE handle)
{
    STATUS_CODE status = RunSteps(handle, kSerdesRestore, 4);
    if (status != ZEL_SUCCESS)
        return status;
    u16 result = 0;
    return Step(_ZelUlvoQsmGetDataFromSbusInterface(handle, 1, Global_QsmInterrupt[0], 0, &result),
                "Can't read data deilvered by interrupt for SerDes.\n");
}

STATUS_CODE _ZelUlvoQsmGetUcodeModuleFromBuffer(ADAPTER_HANDLE, u32 kind, const u16 *words, u32 size,
                                                const u16 **data, u32 *count)
{
    if (!words || !data || !count)
        return ZEL_INVALID_PARAMETER;
    // Every index and count taken from the buffer is checked against it: a
    // pointer or length past its end, or a length shorter than its header,
    // is refused.
    const u32 available = size / 2;
    u32 header = 0, pointer_word = 0, bias = 0;
    switch (kind) {
    case 1: pointer_word = 1, bias = 1, header = 3; break;
    case 2: pointer_word = 2, bias = 2, header = 3; break;
    case 3: pointer_word = 3, bias = 3, header = 2; break;
    default: return ZEL_INVALID_PARAMETER;
    }
    if (pointer_word >= available)
        return ZEL_INVALID_PARAMETER;
    const u32 start = (u16)(words[pointer_word] + bias);
    if (start >= available)
        return ZEL_INVALID_PARAMETER;
    const u32 length = words[start];
    if (length < header || start + length > available)
        return ZEL_INVALID_PARAMETER;
    *data = words + start + header;
    *count = length - header;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoQsmUploadFirmwareIndirect(ADAPTER_HANDLE handle, u32 kind, const u16 *words, u32 count,
                                              ZEL_PROGRESS_CALLBACK progress)
{
    if (kind != 1 && kind != 2)
        return ZEL_INVALID_PARAMETER;
    if (!words)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status =
        kind == 1 ? _ZelUlvoQsmConfigureSbusFwUpload(handle) : _ZelUlvoQsmConfigureSerdesFwUpload(handle);
    if (Step(status, "Can't configure indirect FW upload for module.\n") != ZEL_SUCCESS)
        return status;
    if ((status = Step(ZelWritePhyRegister16Ex(handle, kUlvoQsmMicrocodeVendor, 0xF441, 0x21), "Can't set write operation.\n")) ||
        (status = Step(ZelWritePhyRegister16Ex(handle, kUlvoQsmMicrocodeVendor, 0xF442, kind == 1 ? 0xFD14 : 0xFF0A),
                       "Can't set device address for write.\n")))
        return status;
    const u32 items = count / 2;
    for (u32 i = 0; i < items; i++) {
        const u32 item = (u32)words[2 * i] | (u32)words[2 * i + 1] << 16;
        if ((status = Step(_ZelUlvoQsmWriteSbusBurstIndirect32(handle, item), "Can't burst write data.\n")))
            return status;
        UlvoQsmMicrocodeReport(progress, i, items);
    }
    status = kind == 1 ? _ZelUlvoQsmRestoreSbusConfigurationAfterFwUpload(handle)
                       : _ZelUlvoQsmRestoreSerdesConfigurationAfterFwUpload(handle);
    return Step(status, "Can't restore previous configuration.\n");
}

STATUS_CODE _ZelUlvoQsmExecuteNimbCommand(ADAPTER_HANDLE handle, u16 command)
{
    STATUS_CODE status = NimbWrite(handle, kNimbCommand, command);
    if (status != ZEL_SUCCESS)
        return status;
    for (u32 poll = 0; poll < 20; poll++) {
        u16 value = 0;
        if ((status = NimbRead(handle, kNimbCommand, &value)) != ZEL_SUCCESS)
            return status;
        if (!(value & 2))
            break;
        ZelDelayMicroseconds(100);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoQsmUploadNimbFirmware(ADAPTER_HANDLE handle, const u16 *words, u32 count, u8 hold_in_reset,
                                          ZEL_PROGRESS_CALLBACK progress)
{
    if (!words || count == 0)
        return ZEL_INVALID_PARAMETER;
    if (count > kNimbWords)
        return ULVO_PHY_TOO_LARGE;
    STATUS_CODE status = ZEL_SUCCESS;
    if (hold_in_reset == 1 && Step(status = _ZelUlvoQsmResetPhyEx(handle, 5), "Can't reset QSM.\n"))
        return status;
    if ((status = NimbStart(handle, 2)) != ZEL_SUCCESS) {
        // A PHY held for the load is let go even when the load cannot start:
        // left in reset, the port would have no PHY until its next reset.
        if (hold_in_reset == 1)
            NimbWrite(handle, kPhyReset, 0);
        return status;
    }
    STATUS_CODE loop = ZEL_SUCCESS;
    for (u32 i = 0; i < count; i++) {
        if ((loop = NimbWrite(handle, kNimbWrite, words[i])) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoQsmMicrocodePrint, "Can't write data to NIMB RAM, address %#X.\n", i);
            break;
        }
        if ((loop = _ZelUlvoQsmExecuteNimbCommand(handle, 2)) != ZEL_SUCCESS)
            break;
        UlvoQsmMicrocodeReport(progress, i, count);
    }
    if (hold_in_reset == 1 && (status = NimbWrite(handle, kPhyReset, 0)) != ZEL_SUCCESS)
        return status;
    ZelDelayMilliseconds(100);
    u16 discarded = 0;
    status = NimbRead(handle, kNimbDone, &discarded);
    return loop != ZEL_SUCCESS ? loop : status;
}

STATUS_CODE _ZelUlvoQsmDownloadNimbFirmware(ADAPTER_HANDLE handle, u16 *buffer, u32 *count)
{
    if (!buffer || !count)
        return ZEL_INVALID_PARAMETER;
    *count = kNimbWords;
    STATUS_CODE status = NimbStart(handle, 1);
    for (u32 i = 0; i < kNimbWords && status == ZEL_SUCCESS; i++) {
        if ((status = _ZelUlvoQsmExecuteNimbCommand(handle, 1)) == ZEL_SUCCESS)
            status = NimbRead(handle, kNimbRead, &buffer[i]);
    }
    return status;
}

STATUS_CODE _ZelUlvoQsmUploadFirmwareModule(ADAPTER_HANDLE handle, u32 kind, u8 *buffer, u32 size,
                                            ZEL_PROGRESS_CALLBACK progress)
{
    if (!buffer)
        return ZEL_INVALID_PARAMETER;
    u32 module_size = 0;
    STATUS_CODE status = ZelGetFlashModuleSize(handle, kPhyFirmwareModule, &module_size);
    if (status != ZEL_SUCCESS) {
        ZelReleasePhyInterfaceOwnership(handle);
        return status;
    }
    const u16 *words = reinterpret_cast<const u16 *>(buffer);
    const u16 *data = words;
    u32 count = size / 2;
    if (size >= module_size &&
        Step(status = _ZelUlvoQsmGetUcodeModuleFromBuffer(handle, kind, words, size, &data, &count),
             "Can't get uCode from buffer.\n")) {
        ZelReleasePhyInterfaceOwnership(handle);
        return status;
    }
    if (Step(status = ZelAcquirePhyInterfaceOwnership(handle), "Can't disable link management.\n")) {
        ZelReleasePhyInterfaceOwnership(handle);
        return status;
    }
    if (kind == 1 || kind == 2)
        status = _ZelUlvoQsmUploadFirmwareIndirect(handle, kind, data, count, progress);
    else if (kind == 3)
        status = _ZelUlvoQsmUploadNimbFirmware(handle, data, count, 1, progress);
    else
        status = ZEL_INVALID_PARAMETER;
    Step(status, "Can't upload PHY FW module.\n");
    ZelReleasePhyInterfaceOwnership(handle);
    return status;
}
