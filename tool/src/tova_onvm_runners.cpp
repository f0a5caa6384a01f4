// The ONVM tests: the adapter's OTP read into records, the verification
// against a configuration file (merge, comparison, the three groups of
// changes and the version notice), the protection and free-locations tests,
// and the NVM security and RDMA tests of the library.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "dorv_tests.h"
#include "tova_callbacks.h"
#include "tova_cmdparse.h"
#include "tova_diag_runners.h"
#include "tova_log.h"
#include "tova_onvm_runners.h"
#include "tova_otp_merge.h"
#include "tova_print.h"
#include "tova_state.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"

namespace {

constexpr u32 kLogVerify = 75;
constexpr u32 kLogLocked = 76;
constexpr u32 kLogFree = 77;
constexpr u32 kCallbackIntervalMs = 250;
const char kExecutionError[] = "Test can't be completed because of test execution error !\n";
const char kRule[] = "\t_______________________________\n";

// A table of 256 record slots that frees every slot it holds.
class RecordTable {
public:
    RecordTable() : slots_(TOVA_OTP_TABLE_SIZE, nullptr)
    {
    }
    ~RecordTable()
    {
        for (OTP_RECORD *record : slots_)
            free(record);
    }
    RecordTable(const RecordTable &) = delete;
    RecordTable &operator=(const RecordTable &) = delete;
    OTP_RECORD **data()
    {
        return slots_.data();
    }
    OTP_RECORD *operator[](size_t i) const
    {
        return slots_[i];
    }

private:
    std::vector<OTP_RECORD *> slots_;
};

void PrintDataBlock(const OTP_RECORD &record)
{
    TovaSilentAwarePrintf("\n");
    TovaSilentAwarePrintf("\tdata:\t\t0x%08X\n", record.Data);
    TovaSilentAwarePrintf("%s", kRule);
}

// The three groups of changes; whether any record was listed.
bool ListChanges(OTP_RECORD **device, OTP_RECORD **working, const u32 *status, u32 count)
{
    bool listed = false;
    TovaSilentAwarePrintf("List of changes:\n");
    TovaSilentAwarePrintf("Records changed in place:\n");
    for (u32 i = 0; i < count; i++) {
        if (status[i] != OTP_STATUS_CHANGED)
            continue;
        listed = true;
        PrintOtpRecord(device[i], OTP_PRINT_TYPE | OTP_PRINT_ADDRESS | OTP_PRINT_RESET);
        TovaSilentAwarePrintf("old:\n");
        PrintDataBlock(*device[i]);
        TovaSilentAwarePrintf("NEW:\n");
        PrintDataBlock(*working[i]);
        TovaSilentAwarePrintf("%s", kRule);
    }
    TovaSilentAwarePrintf("Records removed:\n");
    for (u32 i = 0; i < count; i++) {
        if (status[i] != OTP_STATUS_REMOVED)
            continue;
        listed = true;
        PrintOtpRecord(device[i], OTP_PRINT_TYPE | OTP_PRINT_ADDRESS | OTP_PRINT_RESET);
    }
    TovaSilentAwarePrintf("Records added:\n");
    for (u32 i = 0; i < count; i++) {
        if (status[i] != OTP_STATUS_ADDED)
            continue;
        listed = true;
        PrintOtpRecord(working[i], OTP_PRINT_TYPE | OTP_PRINT_ADDRESS | OTP_PRINT_DATA | OTP_PRINT_RESET);
    }
    return listed;
}

const char *ExecutionErrorText(u32 result)
{
    switch (result) {
    case TOVA_OTP_CANNOT_MERGE:
        return "configuration file can't be merged !\n";
    case TOVA_OTP_SYNTAX_ERROR:
        return "configuration file syntax error !\n";
    case TOVA_OTP_INVALID_PARAMETER:
        return "command invalid parameter !\n";
    default:
        return ": unknown !\n";
    }
}

// Steps 3 to 8 of the verification: 30 with *changed, or the failed step's result.
u32 Verify(_ADAPTER_NODE *node, bool *changed)
{
    char path[CMDPARSE_WORD_SIZE] = "";
    CmdParseGetValueString("FILE", path);
    RecordTable config, device;
    u32 config_count = 0, device_count = 0;
    u32 result = ParseOtpConfigFile(path, config.data(), &config_count);
    if (result != TOVA_OTP_SUCCESS)
        return result;
    result = TovaReadOtpRecords(node, device.data(), &device_count);
    if (result != TOVA_OTP_SUCCESS)
        return result;
    RecordTable working;
    for (u32 i = 0; i < device_count; i++) {
        OTP_RECORD *copy = (OTP_RECORD *)calloc(1, sizeof(OTP_RECORD));
        if (!copy)
            return TOVA_OTP_FAILED;
        *copy = *device[i];
        copy->Lock = 0;
        working.data()[i] = copy;
    }
    u32 working_count = device_count;
    result = SaveSelectedRecords(working.data(), working_count, config.data(), &config_count);
    if (result == TOVA_OTP_SUCCESS)
        result = MergeOtpRecordsArrays(working.data(), &working_count, config.data(), config_count);
    if (result != TOVA_OTP_SUCCESS)
        return result;
    std::vector<u32> status(working_count ? working_count : 1);
    result = CompareOtpRecordsArrays(device.data(), device_count, working.data(), working_count, status.data(),
                                     working_count);
    if (result != TOVA_OTP_SUCCESS)
        return result;
    *changed = ListChanges(device.data(), working.data(), status.data(), working_count);
    return CompareOtpVersions(node, config.data(), config_count);
}

// The library test of a runner of the last group: 0, 1 or the failure code.
u32 RunLibraryTest(_ADAPTER_NODE *node, u32 card, u32 test, const char *heading, u32 failure)
{
    if (!DorvIsTestSupported(node, test))
        return 0;
    TovaSilentAwarePrintf("%s", heading);
    const STATUS_CODE status = DorvPerformDiagnosticTest(node, TovaTestCallBack, kCallbackIntervalMs, test,
                                                         &Global_TestEvent, nullptr, nullptr);
    if (Global_TestEvent == 1)
        return 1;
    TovaLogError(test, card, status == ZEL_SUCCESS ? 1 : 0);
    TovaSilentAwarePrintf(status == ZEL_SUCCESS ? "PASSED\n" : "FAILED\n");
    return status == ZEL_SUCCESS ? 0 : failure;
}

} // namespace

u32 TovaReadOtpRecords(_ADAPTER_NODE *node, OTP_RECORD **table, u32 *count)
{
    const ADAPTER_HANDLE handle = DorvGetAdapterHandle(node);
    *count = 0;
    u32 size = 0;
    if (ZelGetOtpSize(handle, &size) != ZEL_SUCCESS)
        return TOVA_OTP_FAILED;
    std::vector<u8> bytes(size ? size : 1);
    u32 read = size;
    if (size && ZelReadOtp(handle, bytes.data(), &read, nullptr, nullptr) != ZEL_SUCCESS)
        return TOVA_OTP_FAILED;

    for (u32 offset = 0; offset < size;) {
        // Nothing is written past the table: an OTP of more records fails.
        if (*count >= TOVA_OTP_TABLE_SIZE)
            return TOVA_OTP_FAILED;
        OTP_RECORD *record = (OTP_RECORD *)calloc(1, sizeof(OTP_RECORD));
        if (!record)
            return TOVA_OTP_FAILED;
        table[(*count)++] = record;
        const u32 result = ConvertRawOtpDataToOtpRecord(bytes.data() + offset, size - offset, nullptr, record);
        if (result != TOVA_OTP_SUCCESS)
            return result;
        offset += record->Size;
    }
    return TOVA_OTP_SUCCESS;
}

u32 CompareOtpVersions(_ADAPTER_NODE *node, OTP_RECORD **config, u32 config_count)
{
    char adapter_text[64] = "";
    if (ZelGetOtpVersion(DorvGetAdapterHandle(node), adapter_text) != ZEL_SUCCESS)
        return TOVA_OTP_FAILED;
    adapter_text[sizeof(adapter_text) - 1] = '\0';
    char version[16] = "00.0";
    char type[16] = "0";
    bool have_version = false, have_type = false;
    for (u32 i = 0; i < config_count; i++) {
        const OTP_RECORD &record = *config[i];
        if (record.Type == OTP_TYPE_IMAGE_VERSION && !have_version) {
            have_version = true;
            snprintf(version, sizeof(version), "%1.1d%1.1d.%1.1d", record.Data >> 8, (record.Data >> 4) & 0xF,
                     record.Data & 0xF);
        } else if (record.Type == OTP_TYPE_IMAGE_TYPE && !have_type) {
            have_type = true;
            snprintf(type, sizeof(type), "%1.1d", record.Data);
        }
    }
    char file_text[40];
    snprintf(file_text, sizeof(file_text), "%s-%s", version, type);
    if (strcmp(adapter_text, file_text) != 0) {
        TovaSilentAwarePrintf("\n_____________________________________________\n\n");
        TovaSilentAwarePrintf("oNVM version changeg from %s to %s\n", adapter_text, file_text);
        TovaSilentAwarePrintf("_____________________________________________\n\n");
    }
    return TOVA_OTP_SUCCESS;
}

u32 TovaRunOnvmVerifyTest(_ADAPTER_NODE *node, u32 card)
{
    TovaSilentAwarePrintf("ONVM VERIFY test...\n");
    bool changed = false;
    const u32 result = Verify(node, &changed);
    if (result == TOVA_OTP_SUCCESS && !changed) {
        TovaLogError(kLogVerify, card, 1);
        TovaSilentAwarePrintf("PASSED\n");
        return 0;
    }
    TovaLogError(kLogVerify, card, 0);
    if (result == TOVA_OTP_SUCCESS) {
        TovaSilentAwarePrintf("FAILED\n");
        return TOVA_OTP_FAILED;
    }
    TovaSilentAwarePrintf("FAILED\nTest execution error: ");
    TovaSilentAwarePrintf("%s", ExecutionErrorText(result));
    ZelDebugPrint(kExecutionError);
    return result;
}

u32 TovaRunOnvmIsLockedTest(_ADAPTER_NODE *node, u32 card)
{
    TovaSilentAwarePrintf("ONVM IS LOCKED test...");
    RecordTable table;
    u32 count = 0;
    const u32 result = TovaReadOtpRecords(node, table.data(), &count);
    if (result != TOVA_OTP_SUCCESS) {
        ZelDebugPrint(kExecutionError);
        return result;
    }
    u8 protection = 0;
    if (count > 0)
        GetOtpLock(table.data(), count, &protection);
    TovaLogError(kLogLocked, card, protection);
    TovaSilentAwarePrintf(protection ? "PASSED\n" : "FAILED\n");
    return protection ? 0 : TOVA_OTP_FAILED;
}

u32 TovaRunOnvmFreeTest(_ADAPTER_NODE *node, u32 card)
{
    TovaSilentAwarePrintf("ONVM FREE test...");
    u32 required = 0;
    CmdParseGetValueInt("ONVMTEST", &required);
    u32 free_bytes = 0;
    if (ZelGetAvailableOtpSize(DorvGetAdapterHandle(node), &free_bytes) != ZEL_SUCCESS) {
        ZelDebugPrint(kExecutionError);
        return TOVA_OTP_FAILED;
    }
    const bool enough = free_bytes >= required;
    TovaLogError(kLogFree, card, enough ? 1 : 0);
    TovaSilentAwarePrintf(enough ? "PASSED\n" : "FAILED\n");
    return enough ? 0 : TOVA_OTP_FAILED;
}

u32 TovaRunNvmSecurityTest(_ADAPTER_NODE *node, u32 card)
{
    return RunLibraryTest(node, card, 55, "NVM Security Test...", 35);
}

u32 TovaRunRdmaTest(_ADAPTER_NODE *node, u32 card)
{
    return RunLibraryTest(node, card, 62, "RDMA Test...", 38);
}
