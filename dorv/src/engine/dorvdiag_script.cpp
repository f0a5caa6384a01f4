// Register scripts: the text grammar read into the node's list of operations,
// appending through the list's tail, the runner over the seven memory spaces
// with their bounds, and what a script may write beyond registers.
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dorv.h"
#include "dorv_internal.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"
#include "zel_os.h"
#include "zel_pci.h"
#include "zel_phy_calls.h"

namespace {

constexpr u32 kScriptInfoMask = 0x100000;
constexpr u32 kScriptFailMask = 0x900000;
constexpr u32 kWholeValue = 0xFFFFFFFFu;
constexpr size_t kLongestLine = 255;
constexpr u32 kConfigDwords = 4096 / 4;
constexpr u32 kDefaultRegisterWindow = 128 * 1024;

std::atomic<bool> g_persistent_writes{false};
std::atomic<u32> g_register_window{kDefaultRegisterWindow};

// One memory space of a script: its keyword, log name, width and accesses.
struct Space {
    const char *keyword;
    const char *log_name;
    u32 width;
    bool persistent; // writes need the caller's consent
    STATUS_CODE (*read)(_ADAPTER_NODE *, u32 address, u32 *value);
    STATUS_CODE (*write)(_ADAPTER_NODE *, u32 address, u32 value);
    u32 (*limit)(_ADAPTER_NODE *); // addresses below it are in the space
};

STATUS_CODE ReadCsr(_ADAPTER_NODE *n, u32 a, u32 *v)
{
    return ZelReadMacRegister32(n->AdapterHandle, a, v);
}
STATUS_CODE WriteCsr(_ADAPTER_NODE *n, u32 a, u32 v)
{
    return ZelWriteMacRegister32(n->AdapterHandle, a, v);
}
STATUS_CODE ReadPhy(_ADAPTER_NODE *n, u32 a, u32 *v)
{
    u16 word = 0;
    const STATUS_CODE status = ZelReadPhyRegister16Ex(n->AdapterHandle, a >> 16, a & 0xFFFF, &word);
    *v = word;
    return status;
}
STATUS_CODE WritePhy(_ADAPTER_NODE *n, u32 a, u32 v)
{
    return ZelWritePhyRegister16Ex(n->AdapterHandle, a >> 16, a & 0xFFFF, static_cast<u16>(v));
}
STATUS_CODE ReadFifo(_ADAPTER_NODE *n, u32 a, u32 *v)
{
    return ZelReadFifo32(n->AdapterHandle, a, v);
}
STATUS_CODE WriteFifo(_ADAPTER_NODE *n, u32 a, u32 v)
{
    return ZelWriteFifo32(n->AdapterHandle, a, v);
}
STATUS_CODE ReadEeprom(_ADAPTER_NODE *n, u32 a, u32 *v)
{
    u16 word = 0;
    const STATUS_CODE status = ZelReadEeprom16(n->AdapterHandle, a, &word);
    *v = word;
    return status;
}
STATUS_CODE WriteEeprom(_ADAPTER_NODE *n, u32 a, u32 v)
{
    return ZelWriteEeprom16(n->AdapterHandle, a, static_cast<u16>(v));
}
STATUS_CODE ReadFlash(_ADAPTER_NODE *n, u32 a, u32 *v)
{
    u8 byte = 0;
    const STATUS_CODE status = ZelReadFlash8(n->AdapterHandle, a, &byte);
    *v = byte;
    return status;
}
STATUS_CODE WriteFlash(_ADAPTER_NODE *n, u32 a, u32 v)
{
    return ZelWriteFlash8(n->AdapterHandle, a, static_cast<u8>(v));
}
STATUS_CODE ReadPci(_ADAPTER_NODE *n, u32 a, u32 *v)
{
    return ZelReadPciConfig32(n->DeviceLocation, a, v);
}
STATUS_CODE WritePci(_ADAPTER_NODE *n, u32 a, u32 v)
{
    return ZelWritePciConfig32(n->DeviceLocation, a, v);
}

u32 CsrLimit(_ADAPTER_NODE *)
{
    return g_register_window.load(std::memory_order_relaxed);
}
u32 NoLimit(_ADAPTER_NODE *)
{
    return kWholeValue;
}
u32 FifoLimit(_ADAPTER_NODE *n)
{
    return ZelGetFifoSize(n->AdapterHandle) / 4;
}
u32 EepromLimit(_ADAPTER_NODE *n)
{
    u32 words = 0;
    return ZelGetEepromSize(n->AdapterHandle, &words) == ZEL_SUCCESS ? words : 0;
}
u32 FlashLimit(_ADAPTER_NODE *n)
{
    u32 bytes = 0;
    return ZelGetFlashSize(n->AdapterHandle, &bytes) == ZEL_SUCCESS ? bytes : 0;
}
u32 PciLimit(_ADAPTER_NODE *)
{
    return kConfigDwords;
}

// Indexed by memory type; entry 0 stands for every type without a space.
const Space kSpaces[] = {
    {nullptr, "Unknown", 32, false, nullptr, nullptr, NoLimit},
    {"csr", "CSR", 32, false, ReadCsr, WriteCsr, CsrLimit},
    {"phy", "PHY", 16, false, ReadPhy, WritePhy, NoLimit},
    {"fifo", "FIFO", 32, false, ReadFifo, WriteFifo, FifoLimit},
    {"eeprom", "EEPROM", 16, true, ReadEeprom, WriteEeprom, EepromLimit},
    {"flash", "FLASH", 8, true, ReadFlash, WriteFlash, FlashLimit},
    {"pci", "PCI", 32, true, ReadPci, WritePci, PciLimit},
    {"msix", "MSIX", 32, false, nullptr, nullptr, NoLimit},
};
constexpr u32 kSpaceCount = sizeof(kSpaces) / sizeof(kSpaces[0]);

const Space &SpaceOf(u32 type)
{
    return type < kSpaceCount ? kSpaces[type] : kSpaces[0];
}

// A csr address must leave room for the whole register.
bool InSpace(_ADAPTER_NODE *node, u32 type, u32 address)
{
    const u32 limit = SpaceOf(type).limit(node);
    return type == DORV_SPACE_CSR ? limit >= 4 && address <= limit - 4 : address < limit;
}

// Why a script may not run this operation; null when it may.
const char *Refusal(_ADAPTER_NODE *node, u32 operation, u32 type, u32 address)
{
    const Space &space = SpaceOf(type);
    if (operation == DORV_SCRIPT_DELAY || !space.read)
        return nullptr;
    if (!InSpace(node, type, address))
        return "is outside the space";
    if (operation == DORV_SCRIPT_WRITE && space.persistent && !g_persistent_writes.load(std::memory_order_relaxed))
        return "is a write the caller has not enabled";
    return nullptr;
}

u32 Keyword(const char *word, const char *const *words, u32 count)
{
    for (u32 i = 0; i < count; i++) {
        if (std::strcmp(word, words[i]) == 0)
            return i + 1;
    }
    return 0;
}

u32 MemoryTypeOf(const char *word)
{
    for (u32 type = 1; type < kSpaceCount; type++) {
        if (std::strcmp(word, kSpaces[type].keyword) == 0)
            return type;
    }
    return 0;
}

bool DecimalCount(const char *word, u32 *count)
{
    if (!*word)
        return false;
    u64 value = 0;
    for (const char *c = word; *c; c++) {
        if (*c < '0' || *c > '9')
            return false;
        value = value * 10 + static_cast<u64>(*c - '0');
        if (value > kWholeValue)
            return false;
    }
    *count = static_cast<u32>(value);
    return true;
}

// Reads one whole line (without its line end) into `line`; false at the end
// of the file. A line longer than the buffer is read to its end and marked.
bool ReadLine(FILE *file, char (&line)[kLongestLine + 2], bool *too_long)
{
    size_t length = 0;
    *too_long = false;
    int c = std::fgetc(file);
    if (c == EOF)
        return false;
    for (; c != EOF && c != '\n'; c = std::fgetc(file)) {
        if (length < kLongestLine)
            line[length++] = static_cast<char>(c);
        else
            *too_long = true;
    }
    line[length] = '\0';
    return true;
}

// One line that is not skipped: 0 with a node appended, or the failure.
STATUS_CODE ParseLine(_ADAPTER_NODE *node, const char *line, u32 number)
{
    static const char *const kCommands[] = {"read", "compare", "write"};
    char command[9] = {}, memory[9] = {}, label[9] = {};
    unsigned address = 0, value = 0, mask = kWholeValue;
    const int fields = std::sscanf(line, "%8s %8s %x %x %8s %x", command, memory, &address, &value, label, &mask);
    switch (fields) {
    case 0:
    case 1:
        return DORV_SCRIPT_SYNTAX_ERROR;
    case 2: {
        u32 count = 0;
        if (std::strcmp(command, "delay") != 0) {
            ZelMaskedDebugPrint(kScriptFailMask, "Unknown command '%s' at line %d\n", command, number);
            return DORV_SCRIPT_SYNTAX_ERROR;
        }
        if (!DecimalCount(memory, &count)) {
            ZelMaskedDebugPrint(kScriptFailMask, "General syntax error at line %d: '%s'\n", number, line);
            return DORV_SCRIPT_SYNTAX_ERROR;
        }
        return _DorvAddRegisterScriptNode(node, DORV_SCRIPT_DELAY, DORV_SPACE_CSR, 0, count, kWholeValue, number);
    }
    case 4:
    case 6: {
        const u32 operation = Keyword(command, kCommands, 3);
        if (!operation) {
            ZelMaskedDebugPrint(kScriptFailMask, "Unknown command '%s' at line %d\n", command, number);
            return DORV_SCRIPT_SYNTAX_ERROR;
        }
        const u32 type = MemoryTypeOf(memory);
        if (!type) {
            ZelMaskedDebugPrint(kScriptFailMask, "Unknown memory type '%s' at line %d\n", memory, number);
            return DORV_SCRIPT_SYNTAX_ERROR;
        }
        if (fields == 4)
            mask = kWholeValue;
        if (const char *why = Refusal(node, operation, type, address)) {
            ZelMaskedDebugPrint(kScriptFailMask, "Address 0x%x of %s %s at line %d\n", address, memory, why, number);
            return DORV_SCRIPT_SYNTAX_ERROR;
        }
        return _DorvAddRegisterScriptNode(node, operation, type, address, value, mask, number);
    }
    default: // 3, 5, or a line of white space alone
        ZelMaskedDebugPrint(kScriptFailMask, "General syntax error at line %d: '%s'\n", number, line);
        return DORV_SCRIPT_SYNTAX_ERROR;
    }
}

DORV_REGISTER_SCRIPT_NODE *&Head(_ADAPTER_NODE *node)
{
    return reinterpret_cast<DORV_REGISTER_SCRIPT_NODE *&>(node->RegisterScript);
}
DORV_REGISTER_SCRIPT_NODE *&Tail(_ADAPTER_NODE *node)
{
    return reinterpret_cast<DORV_REGISTER_SCRIPT_NODE *&>(node->RegisterScriptTail);
}

// One read of a run: the value, or 0 when the space has no access. `status`,
// when given, receives the access's answer (0 for a space without access).
u32 ReadSpace(_ADAPTER_NODE *node, const DORV_REGISTER_SCRIPT_NODE &op, STATUS_CODE *status = nullptr)
{
    u32 value = 0;
    STATUS_CODE read = ZEL_SUCCESS;
    if (const Space &space = SpaceOf(op.MemoryType); space.read && InSpace(node, op.MemoryType, op.Address))
        read = space.read(node, op.Address, &value);
    if (status)
        *status = read;
    return value;
}

// A script write: the value written (under the mask, narrowed to the width).
u32 WriteSpace(_ADAPTER_NODE *node, const DORV_REGISTER_SCRIPT_NODE &op, STATUS_CODE *read_status)
{
    const Space &space = SpaceOf(op.MemoryType);
    const u32 width_mask = space.width >= 32 ? kWholeValue : (1u << space.width) - 1;
    u32 value = op.Value & width_mask;
    *read_status = ZEL_SUCCESS;
    if (op.Mask != kWholeValue) {
        // The bits outside the mask are kept as read: a value that could not
        // be read is not written back as zeros.
        value = _DorvSetBitsWithMask(ReadSpace(node, op, read_status), op.Value, op.Mask, space.width);
        if (*read_status != ZEL_SUCCESS)
            return value;
    }
    if (const char *why = Refusal(node, op.Operation, op.MemoryType, op.Address)) {
        ZelMaskedDebugPrint(kScriptFailMask, "Line %d: %s offset 0x%x %s; not written\n", op.LineNumber, space.log_name,
                            op.Address, why);
        return value;
    }
    if (space.write)
        space.write(node, op.Address, value);
    return value;
}

} // namespace

void DorvSetScriptAccess(u8 allow_persistent_writes, u32 register_window_bytes)
{
    g_persistent_writes.store(allow_persistent_writes != 0, std::memory_order_relaxed);
    g_register_window.store(register_window_bytes ? register_window_bytes : kDefaultRegisterWindow,
                            std::memory_order_relaxed);
}

STATUS_CODE _DorvAddRegisterScriptNode(_ADAPTER_NODE *node, u32 operation, u32 memory_type, u32 address, u32 value,
                                       u32 mask, u32 line_number)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    auto *added = static_cast<DORV_REGISTER_SCRIPT_NODE *>(ZelAllocateMemory(sizeof(DORV_REGISTER_SCRIPT_NODE)));
    if (!added)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    ZelMaskedDebugPrint(kScriptInfoMask, "Adding Line %3d) %d, %d, 0x%x, 0x%x, Mask 0x%x\n", line_number, operation,
                        memory_type, address, value, mask);
    *added = {operation, memory_type, address, value, mask, line_number, nullptr};
    // The tail pointer keeps appending constant-time, whatever the length.
    if (!Head(node))
        Head(node) = added;
    else
        Tail(node)->Next = added;
    Tail(node) = added;
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvFreeRegisterScriptStructure(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_SUCCESS;
    for (DORV_REGISTER_SCRIPT_NODE *op = Head(node); op;) {
        DORV_REGISTER_SCRIPT_NODE *next = op->Next;
        ZelFreeMemory(op);
        op = next;
    }
    Head(node) = nullptr;
    Tail(node) = nullptr;
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvParseOpenScriptFile(_ADAPTER_NODE *node, FILE *file, u32 *line_out)
{
    if (!node || !file)
        return ZEL_INVALID_PARAMETER;
    char line[kLongestLine + 2];
    bool too_long = false;
    for (u32 number = 1; ReadLine(file, line, &too_long); number++) {
        STATUS_CODE status = ZEL_SUCCESS;
        if (too_long) {
            // A long line is refused whole: its tail must not become a line of its own.
            ZelMaskedDebugPrint(kScriptFailMask, "Line %d is longer than %d characters\n", number,
                                static_cast<int>(kLongestLine));
            status = DORV_SCRIPT_SYNTAX_ERROR;
        } else if (line[0] != '#' && line[0] != ' ' && line[0] != '\r' && line[0] != '\0') {
            status = ParseLine(node, line, number);
        }
        if (status != ZEL_SUCCESS) {
            if (line_out)
                *line_out = number;
            return status;
        }
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvTestRegistersFromScriptStructure(_ADAPTER_NODE *node, u32 *address_out, u32 *value_out,
                                                  u32 *line_out)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    for (const DORV_REGISTER_SCRIPT_NODE *op = Head(node); op; op = op->Next) {
        const Space &space = SpaceOf(op->MemoryType);
        switch (op->Operation) {
        case DORV_SCRIPT_READ:
            ZelMaskedDebugPrint(kScriptInfoMask, "Line %d: Read 0x%x from %s register 0x%x", op->LineNumber,
                                ReadSpace(node, *op), space.log_name, op->Address);
            break;
        case DORV_SCRIPT_COMPARE: {
            STATUS_CODE access = ZEL_SUCCESS;
            const u32 read = ReadSpace(node, *op, &access);
            ZelMaskedDebugPrint(kScriptInfoMask, "Line %d: Comparing value 0x%x against 0x%x from %s register 0x%x...\n",
                                op->LineNumber, read, op->Value & op->Mask, space.log_name, op->Address);
            // A script built in code is not bounded by the parser: a register
            // outside its space is never read, and its 0 is no register's.
            if (access == ZEL_SUCCESS && space.read && !InSpace(node, op->MemoryType, op->Address)) {
                ZelMaskedDebugPrint(kScriptFailMask, "Line %d: %s register 0x%x is outside the space; not read\n",
                                    op->LineNumber, space.log_name, op->Address);
                access = ZEL_INVALID_PARAMETER;
            }
            // A register that cannot be read has shown nothing: it fails the
            // compare even where the expected value is the 0 it was left at.
            if (access != ZEL_SUCCESS)
                ZelMaskedDebugPrint(kScriptFailMask, "Line %d: Cannot read %s register 0x%x: %s\n", op->LineNumber,
                                    space.log_name, op->Address, ZelGetStatusCodeDescription(access));
            const bool equal = access == ZEL_SUCCESS &&
                               (op->Mask == kWholeValue
                                    ? read == op->Value
                                    : _DorvCompareBitsWithMask(read, op->Value, op->Mask, space.width) != 0);
            if (equal) {
                ZelMaskedDebugPrint(kScriptInfoMask, "PASS\n");
                break;
            }
            if (address_out)
                *address_out = op->Address;
            if (value_out)
                *value_out = read;
            if (line_out)
                *line_out = op->LineNumber;
            ZelMaskedDebugPrint(kScriptFailMask, "Line %d: Compare failed! Read 0x%x. Expected 0x%x\n", op->LineNumber, read,
                                op->Value);
            return DORV_REGISTER_TEST_FAILED;
        }
        case DORV_SCRIPT_WRITE: {
            STATUS_CODE access = ZEL_SUCCESS;
            const u32 written = WriteSpace(node, *op, &access);
            if (access != ZEL_SUCCESS) {
                // A masked write over a register that cannot be read would
                // put bits never read into it; the run stops there, failed.
                ZelMaskedDebugPrint(kScriptFailMask, "Line %d: Cannot read %s register 0x%x: %s; not written\n",
                                    op->LineNumber, space.log_name, op->Address, ZelGetStatusCodeDescription(access));
                if (address_out)
                    *address_out = op->Address;
                if (value_out)
                    *value_out = 0;
                if (line_out)
                    *line_out = op->LineNumber;
                return DORV_REGISTER_TEST_FAILED;
            }
            ZelMaskedDebugPrint(kScriptInfoMask, "Line %d: Wrote %s offset 0x%x = 0x%x\n", op->LineNumber, space.log_name,
                                op->Address, written);
            break;
        }
        case DORV_SCRIPT_DELAY:
            ZelMaskedDebugPrint(kScriptInfoMask, "Line %d: Delay %d microseconds\n", op->LineNumber, op->Value);
            ZelDelayMicroseconds(op->Value);
            break;
        default:
            ZelMaskedDebugPrint(kScriptInfoMask, "Line %d: Unknown operation %d\n", op->LineNumber, op->Operation);
            break;
        }
    }
    return ZEL_SUCCESS;
}

STATUS_CODE DorvParseScriptFile(_ADAPTER_NODE *node, const char *path, u32 *line_out)
{
    if (!node || !path)
        return ZEL_INVALID_PARAMETER;
    // Only a regular file: a device or a pipe could block or never end.
    struct stat info = {};
    FILE *file = stat(path, &info) == 0 && S_ISREG(info.st_mode) ? ZelOpenFile(path, "r") : nullptr;
    if (file && (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))) {
        ZelCloseFile(file);
        file = nullptr;
    }
    if (!file) {
        ZelMaskedDebugPrint(kScriptFailMask, "Cannot open script file '%s'\n", path);
        if (line_out)
            *line_out = 0;
        return DORV_SCRIPT_SYNTAX_ERROR;
    }
    _DorvFreeRegisterScriptStructure(node);
    const STATUS_CODE status = _DorvParseOpenScriptFile(node, file, line_out);
    ZelCloseFile(file);
    return status;
}

STATUS_CODE DorvTestRegistersFromScriptStructure(_ADAPTER_NODE *node, u32 *address_out, u32 *value_out,
                                                 u32 *line_out)
{
    return _DorvTestRegistersFromScriptStructure(node, address_out, value_out, line_out);
}

STATUS_CODE DorvTestRegistersFromScriptFile(_ADAPTER_NODE *node, const char *path, u32 *address_out,
                                            u32 *value_out, u32 *line_out)
{
    const STATUS_CODE status = DorvParseScriptFile(node, path, line_out);
    if (status != ZEL_SUCCESS) {
        if (line_out)
            ZelMaskedDebugPrint(kScriptInfoMask, "Parsing register script file failed line %d\n", *line_out);
        return status;
    }
    return DorvTestRegistersFromScriptStructure(node, address_out, value_out, line_out);
}
