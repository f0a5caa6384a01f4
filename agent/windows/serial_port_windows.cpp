// The Windows serial port: a COM port opened for synchronous I/O with
// driver queues of 4096 bytes and the port's own settings changed only to
// the baud rate and 8N1; reads take what the input queue holds, writes are
// flushed and not checked.
#include <windows.h>

#include <cstdio>

#include "serial_channel.h"

namespace {

constexpr u32 kQueueBytes = 4096;
constexpr u32 kHighestPort = 255;

class ComSerialPort final : public SerialPortIo {
public:
    // The handle is released when the process ends.
    bool Open(u32 port, u32 baud) override {
        // The device name reaches every COM port, also those from COM10 on,
        // which a bare "COMn" name does not.
        if (port < 1 || port > kHighestPort) return false;
        char name[16];
        std::snprintf(name, sizeof(name), "\\\\.\\COM%u", port);
        HANDLE handle = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return false;
        handle_ = handle;
        SetupComm(handle_, kQueueBytes, kQueueBytes);
        settings_.DCBlength = sizeof(DCB);
        if (!GetCommState(handle_, &settings_)) return false;
        DCB settings = settings_;
        settings.BaudRate = baud;
        settings.ByteSize = 8;
        settings.Parity = NOPARITY;
        settings.StopBits = ONESTOPBIT;
        return SetCommState(handle_, &settings) != 0;
    }

    u32 Waiting() override {
        DWORD errors = 0;
        COMSTAT status = {};
        if (!ClearCommError(handle_, &errors, &status)) return 0;
        return status.cbInQue;
    }

    u32 Read(u8 *buffer, u32 size) override {
        DWORD got = 0;
        if (!ReadFile(handle_, buffer, size, &got, nullptr)) return 0;
        return got;
    }

    bool Write(const std::string &text) override {
        DWORD written = 0;
        WriteFile(handle_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        FlushFileBuffers(handle_);
        return true;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    DCB settings_{};  // the port's settings as found
};

} // namespace

// No serial device paths on Windows (the port is a COM port by number);
// the setting exists for the shared command line.
std::string &SerialDevicePath() {
    static std::string path;
    return path;
}

std::unique_ptr<SerialPortIo> MakeSerialPortIo() { return std::make_unique<ComSerialPort>(); }
