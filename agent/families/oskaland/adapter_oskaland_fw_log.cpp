// Adapter_Oskaland's firmware logging: one module's logging switched on,
// logging stopped for every module, one log record read, the firmware's log
// buffer read and cleared, and the DNL log capture ("LINK DNL-LOGGER") with
// its event thread writing the firmware's log events into a file.
#include <array>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "adapter_oskaland.h"
#include "admin_queue_ctrl_status_okl.h"
#include "ascii85.h"
#include "command_checks.h"
#include "io_controller.h"
#include "json_writer.h"
#include "number_word.h"
#include "zel_firmware_calls.h"
#include "zel_os.h"

namespace {

using LogDescriptor = std::array<u8, 32>;

constexpr u16 kFwLogging = 0xFF09, kFwLogBuffer = 0xFF11;
constexpr u16 kFwLogBufferBytes = 4096;
constexpr u8 kDnlModule = 4, kAllLevels = 0xF0, kNoLevel = 0x00;
constexpr size_t kEventBytes = 100;
constexpr const char *kHeaderFile = "okl_fw_logger_header.bin";

const char *const kLogModules[] = {"GENERAL", "CONTROL", "LM",       "LTD",       "DNL",     "I2C",    "SDP",
                                   "MDIO",    "AQ",      "HDMA",     "LLDP",      "DCBX",    "DCB",    "NETPROXY",
                                   "NVM",     "AUTH",    "VPD",      "OXBR",      "PARSER",  "SWITCH", "SCHEDULER",
                                   "TXEQMNG", "ACL",     "POST",     "WATCHDOG",  "TASKDISP", "MNG"};
static_assert(std::size(kLogModules) == 27, "27 firmware log modules");

struct LogLevel {
    const char *name;
    u8 mask;
};
constexpr LogLevel kLogLevels[] = {{"NOLOG", 0x00}, {"INFO", 0x10}, {"INIT", 0x20},
                                   {"FLOW", 0x40},  {"ERROR", 0x80}, {"ALL", 0xF0}};

int ModuleNumber(const std::string &name)
{
    for (size_t i = 0; i < std::size(kLogModules); i++)
        if (name == kLogModules[i])
            return (int)i;
    return -1;
}

int LevelMask(const std::string &name)
{
    for (const LogLevel &level : kLogLevels)
        if (name == level.name)
            return level.mask;
    return -1;
}

bool IsFormat(const std::string &value) { return value == "BIN" || value == "HEX" || value == "DEC"; }

// Decimal digits of a number that fits 32 bits, leading zeros or not.
bool IsPollInterval(const std::string &value)
{
    return ReadDecimal(value, 0xFFFFFFFFull);
}

u16 Get16(const u8 *bytes) { return (u16)(bytes[0] | bytes[1] << 8); }

// The log-buffer command: read (0) or clear (1).
LogDescriptor LogBuffer(u8 clear)
{
    // The clear carries no buffer, so neither the buffer flag nor a length.
    LogDescriptor desc{};
    desc[1] = clear ? 0x00 : 0x10; // flags 0x1000
    desc[2] = (u8)kFwLogBuffer;
    desc[3] = (u8)(kFwLogBuffer >> 8);
    if (!clear) {
        desc[4] = (u8)kFwLogBufferBytes;
        desc[5] = (u8)(kFwLogBufferBytes >> 8);
    }
    desc[16] = clear;
    return desc;
}

// The configure-logging command: logging over the admin queue on or off
// (and whether that bit counts), with the module and level buffer or none.
u32 SendLogging(ADAPTER_HANDLE handle, bool on, bool valid, const u8 *moduleAndLevel)
{
    LogDescriptor desc{};
    // The buffer flags only with a buffer: the stop-all command has none.
    desc[1] = moduleAndLevel ? 0x14 : 0x00; // flags 0x1400
    desc[2] = (u8)kFwLogging;
    desc[3] = (u8)(kFwLogging >> 8);
    desc[16] = on ? 1 : 0;
    desc[18] = valid ? 1 : 0;
    u8 buffer[2] = {};
    if (moduleAndLevel) {
        desc[4] = sizeof(buffer);
        buffer[0] = moduleAndLevel[0];
        buffer[1] = moduleAndLevel[1];
    }
    return ZelSendAdminQCmd(handle, desc.data(), (u32)desc.size(), moduleAndLevel ? buffer : nullptr,
                            moduleAndLevel ? sizeof(buffer) : 0, 0);
}

// The capture file for a format: BIN appended to (after the header file's
// bytes when there is one), HEX and DEC emptied; none for another format,
// or when the file cannot be opened or the header not written to it.
std::unique_ptr<std::ofstream> OpenCapture(const std::string &name, const std::string &format)
{
    if (!IsFormat(format))
        return nullptr;
    const bool binary = format == "BIN";
    auto file = std::make_unique<std::ofstream>(
        name, binary ? std::ios::binary | std::ios::app : std::ios::binary | std::ios::trunc);
    if (!*file)
        return nullptr;
    if (binary) {
        // Copied in blocks: an empty header file adds nothing and leaves the
        // capture file writable (inserting an empty stream buffer would mark
        // the file failed, and every event after it would be lost).
        std::ifstream header(kHeaderFile, std::ios::binary);
        char block[4096];
        while (header) {
            header.read(block, sizeof block);
            file->write(block, header.gcount());
        }
        file->flush();
        if (!*file)
            return nullptr;
    }
    return file;
}

void WriteEvent(std::ostream &file, const std::string &format, const u8 *bytes, size_t count)
{
    if (format == "BIN") {
        file.write(reinterpret_cast<const char *>(bytes), (std::streamsize)count);
    } else {
        char text[8];
        for (size_t i = 0; i < count; i++) {
            std::snprintf(text, sizeof text, format == "HEX" ? "0x%02x " : "%u ", bytes[i]);
            file << text;
        }
        file << "\r\n";
    }
    file.flush();
}

// The capture file's name from the local time and the DNL version, every
// number two digits at least (the year four), so that no two times share
// a name; empty when the local time cannot be had.
std::string CaptureName(const std::string &version)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == (std::time_t)-1 || !localtime_r(&now, &local))
        return "";
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d_%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return std::string("DnlLog_") + stamp + "_LM_FW_Ver_" + version + ".bin";
}

std::string CaptureResult(bool on, const std::string &message)
{
    JSONWriter w;
    w.AddKeyValue("LOG-STATUS", on);
    w.AddKeyValue("LOG-MESSAGE", message);
    return w.GetJsonString();
}

} // namespace

u32 Adapter_Oskaland::FwStartLog(std::list<std::string> &words)
{
    if (words.empty())
        return 1;
    OskalandWords read({{"SEVERITY:", [](const std::string &v) { return LevelMask(v) >= 0; }},
                        {"MODULE:", [](const std::string &v) { return v == "DNL"; }}});
    if (read.Read(*this, words) != 0 || !read.Has("MODULE:"))
        return 1;
    const u8 moduleAndLevel[2] = {kDnlModule,
                                  (u8)(read.Has("SEVERITY:") ? LevelMask(read.Value("SEVERITY:")) : kAllLevels)};
    return SendLogging(adapterNode.AdapterHandle, true, true, moduleAndLevel);
}

u32 Adapter_Oskaland::ApplyPhyWords(const std::list<std::string> &words, std::string *last)
{
    std::list<std::string> phyWords;
    for (const std::string &word : words)
        if (word.rfind("PHY:", 0) == 0)
            phyWords.push_back(word);
    OskalandWords phy({});
    if (phy.Read(*this, phyWords) != 0)
        return 1;
    if (last && !phyWords.empty())
        *last = phyWords.back();
    return 0;
}

u32 Adapter_Oskaland::FwStopLog(std::list<std::string> &words)
{
    std::string phyWord;
    if (ApplyPhyWords(words, &phyWord) != 0)
        return 1;
    phyWord = phyWord.substr(0, 19);
    for (const char *module : kLogModules) {
        std::list<std::string> call = {phyWord, std::string("MODULE:") + module, "SEVERITY:NOLOG"};
        FwStartLog(call); // only the DNL module is taken; the others answer 1
    }
    return SendLogging(adapterNode.AdapterHandle, false, false, nullptr);
}

u32 Adapter_Oskaland::FwGetLog(std::list<std::string> &words, std::string &result)
{
    if (ApplyPhyWords(words, nullptr) != 0)
        return 1;
    LogDescriptor desc{};
    u8 buffer[32] = {};
    s32 pending = 0;
    const u32 status = ZelReceiveAdminQCmd(adapterNode.AdapterHandle, desc.data(), (u32)desc.size(), buffer,
                                           sizeof(buffer), &pending);
    if (status != 0 || Get16(&desc[6]) != 0 || Get16(&desc[2]) != kFwLogging) {
        std::cout << "No events to log" << std::endl;
        return status;
    }
    char encoded[40] = {};
    const int length = encode_ascii85(buffer, sizeof(buffer), encoded, sizeof(encoded));
    std::string codes;
    for (int i = 0; i < length; i++)
        codes += std::to_string((unsigned char)encoded[i]);
    JSONWriter w;
    w.AddKeyValue("FW-LOG", codes);
    result = w.GetJsonString();
    return 0;
}

u32 Adapter_Oskaland::ConfigureAqFwLogForDNL(std::list<std::string> words, std::string &result)
{
    if (words.empty())
        return 1;
    OskalandWords read({{"EN:", OskalandWords::IsBool},
                        {"DIR:", nullptr},
                        {"F:", IsFormat},
                        {"POLL:", IsPollInterval},
                        {"MODULE:", [](const std::string &v) { return ModuleNumber(v) >= 0; }}});
    if (read.Read(*this, words) != 0 || !read.Has("EN:"))
        return 1;
    // "DIR:" is kept and not used: the file goes to the working directory.
    fwLogDirectory = read.Value("DIR:");
    const u8 module = read.Has("MODULE:") ? (u8)ModuleNumber(read.Value("MODULE:")) : kDnlModule;
    const std::string format = read.Has("F:") ? read.Value("F:") : "BIN";
    const u32 poll = read.Has("POLL:") ? static_cast<u32>(CheckedDecimal(read.Value("POLL:"))) : 0;
    const ADAPTER_HANDLE handle = adapterNode.AdapterHandle;

    if (!OskalandWords::ToBool(read.Value("EN:"))) {
        if (const u32 stopped = ThreadedFwEventStartStop(false, 0, format))
            return stopped;
        const u8 off[2] = {module, kNoLevel};
        if (const u32 status = SendLogging(handle, false, true, off))
            return status;
        result = CaptureResult(false, "Logging Disabled. Last output file:" + lastFwLogFileName);
        return 0;
    }

    // A capture that runs keeps its name and its firmware set-up.
    if (fwLoggerRunning) {
        vexasend("Warning: Logger running. New thread not created.\r\n", PRI_SILENT);
        return 1;
    }
    std::string version = "Unknown", state;
    AdminQueueCtrlStatusOKL *queue = AdminQueue();
    if (!queue || queue->GetDNLStatus(version, state) != 0)
        version = "Unknown";
    fwLogFileName = lastFwLogFileName = CaptureName(version);
    if (format == "BIN" && !std::ifstream(kHeaderFile, std::ios::binary)) {
        result = CaptureResult(false, std::string("Logging failed. Header file '") + kHeaderFile + "' not found.");
        return 0;
    }
    const u8 on[2] = {module, kAllLevels};
    if (const u32 status = SendLogging(handle, true, true, on))
        return status;
    if (const u32 started = ThreadedFwEventStartStop(true, poll, format)) {
        // No capture: the firmware's logging goes off again.
        const u8 off[2] = {module, kNoLevel};
        SendLogging(handle, false, true, off);
        result = CaptureResult(false, "Logging failed. Output file:" + lastFwLogFileName);
        return started;
    }
    result = CaptureResult(true, "Logging Enabled. Writing to file:" + lastFwLogFileName);
    return 0;
}

u32 Adapter_Oskaland::ThreadedFwEventStartStop(bool start, u32 poll, std::string format)
{
    if (!start) {
        if (!fwLoggerRunning) {
            vexasend("Error: Log is not enabled. Please start log first.\r\n", PRI_SILENT);
            return 1;
        }
        StopFwEventThread();
        return 0;
    }
    if (fwLoggerRunning) {
        vexasend("Warning: Logger running. New thread not created.\r\n", PRI_SILENT);
        return 1;
    }
    // The file is opened before the thread starts: a capture that could
    // not write is refused rather than taking events and losing them. A
    // format of no file is a bad argument (1); a file that cannot be
    // created or written is an I/O failure, not the caller's words.
    if (!IsFormat(format))
        return 1;
    fwLogFile = OpenCapture(fwLogFileName, format);
    if (!fwLogFile)
        return ZEL_OS_IO_FAILURE;
    std::atomic_ref<bool>(fwEventRun).store(true);
    try {
        fwEventThread = std::make_unique<std::thread>(
            [this, poll, format] { GetFwEvent(&fwEventRun, poll, format); });
    } catch (const std::exception &e) {
        std::unique_ptr<char[]> text(new (std::nothrow) char[0xFFFF]);
        if (text) {
            std::snprintf(text.get(), 0xFFFF, "Error: %s", e.what());
            vexasend(text.get(), PRI_SILENT);
        }
        std::atomic_ref<bool>(fwEventRun).store(false);
        fwLogFile.reset();
        return 1;
    }
    fwLoggerRunning = true;
    return 0;
}

void Adapter_Oskaland::StopFwEventThread()
{
    std::atomic_ref<bool>(fwEventRun).store(false);
    if (fwEventThread && fwEventThread->joinable())
        fwEventThread->join();
    fwEventThread.reset();
    fwLoggerRunning = false;
}

u32 Adapter_Oskaland::GetFwEvent(bool *run, u32 poll, std::string format)
{
    // The file the start opened, else this format's own.
    std::unique_ptr<std::ofstream> file = std::move(fwLogFile);
    if (!file) {
        if (!IsFormat(format))
            return 1;
        file = OpenCapture(fwLogFileName, format);
    }
    LogDescriptor desc{};
    u8 buffer[kEventBytes] = {};
    s32 length = 0;
    u32 status = ZEL_NOT_IMPLEMENTED;
    while (std::atomic_ref<bool>(*run).load()) {
        status = ZelReceiveAdminQCmd(adapterNode.AdapterHandle, desc.data(), (u32)desc.size(), buffer,
                                     sizeof(buffer), &length);
        if (status == 0 && Get16(&desc[6]) == 0 && Get16(&desc[2]) == kFwLogging && file)
            WriteEvent(*file, format, buffer, std::min<size_t>(Get16(&desc[4]), kEventBytes));
        // Nothing waiting at a poll of 0: give the processor away rather
        // than spin on the queue.
        if (poll == 0 && status != 0)
            std::this_thread::yield();
        ZelDelayMilliseconds(poll);
    }
    return status;
}

u32 Adapter_Oskaland::GetAqFwLog(std::string &result)
{
    LogDescriptor desc = LogBuffer(0);
    std::vector<u8> buffer(kFwLogBufferBytes);
    const u32 status = ZelSendAdminQCmd(adapterNode.AdapterHandle, desc.data(), (u32)desc.size(), buffer.data(),
                                        kFwLogBufferBytes, 0);
    std::vector<std::string> bytes;
    char text[4];
    for (u8 b : buffer) {
        std::snprintf(text, sizeof text, "%02x", b);
        bytes.push_back(text);
    }
    JSONWriter w;
    w.AddKeyValue("ERROR-MSG", status == 0 ? std::string("No Error") : std::to_string(Get16(&desc[6])));
    w.AddKeyValue("BUFFER", bytes);
    result = w.GetJsonString();
    return status;
}

u32 Adapter_Oskaland::ClearAqFwLog()
{
    LogDescriptor desc = LogBuffer(1);
    return ZelSendAdminQCmd(adapterNode.AdapterHandle, desc.data(), (u32)desc.size(), nullptr, 0, 0);
}
