// The serial channel: opens a serial port through the platform's port seam
// (on Linux the device SerialDevicePath names, "/dev/ttyUSB0" unless
// changed, at 115200 baud raw 8N1; on Windows the COM port of the port
// number), takes the bytes waiting into a receive ring, assembles them into
// upper-cased command lines and writes the output its mask selects (results
// and "OK") to the line.
#ifndef AGENT_SHELL_SERIAL_CHANNEL_H
#define AGENT_SHELL_SERIAL_CHANNEL_H

#include <memory>
#include <string>

#include "io_controller.h"

// The device the Linux serial channel opens.
std::string &SerialDevicePath();
constexpr const char *kDefaultSerialDevice = "/dev/ttyUSB0";
constexpr u32 kSerialBaud = 115200;

// The port below the channel: the platform's device calls.
class SerialPortIo {
public:
    virtual ~SerialPortIo() = default;
    // Opens and sets up the port; false when it cannot be used.
    virtual bool Open(u32 port, u32 baud) = 0;
    // Bytes that a Read now takes without waiting (0: none, or the line is gone).
    virtual u32 Waiting() = 0;
    // Reads at most size waiting bytes; the count read.
    virtual u32 Read(u8 *buffer, u32 size) = 0;
    // Writes the whole text; false when the line does not take it.
    virtual bool Write(const std::string &text) = 0;
    virtual bool AddWaitDescriptors(std::vector<pollfd> &descriptors) {
        (void)descriptors;
        return false;
    }
    virtual void NoteWaitResult(const pollfd *descriptors, size_t count) {
        (void)descriptors;
        (void)count;
    }
};
// The port of this build (Linux device or Windows COM port).
std::unique_ptr<SerialPortIo> MakeSerialPortIo();

class CSerial : public CInterface {
public:
    static constexpr u32 kRingSize = 2048;
    static constexpr u32 kLineLimit = 2048;  // characters of one line

    // Initial values only; no device is opened.
    CSerial();
    // Opens the port and reports the outcome on the console. The port and
    // baud are recorded and shown.
    CSerial(u32 port, u32 baud);
    // The same over a given port (tests hand in their own).
    CSerial(u32 port, u32 baud, std::unique_ptr<SerialPortIo> io);
    ~CSerial() override;

    void init(u32 port, u32 baud);
    // 1 when the port was opened, else 0.
    int Open(u32 port, u32 baud);
    // Takes the bytes waiting at the port into the receive ring, as far as
    // the ring has room (one slot stays free).
    void PollSerialPort();
    // Delivers a line at CR or a line-feed-class byte (LF, 0xA0, 0xD0); an LF
    // right after a CR is skipped; "!", "<", ">", "?" and "@" at the start of
    // a line are dropped. A line longer than 2048 characters is refused
    // whole. Bytes received after a line end stay for the next line.
    u32 GetCommand(char *buffer, u32 bufferSize) override;
    int SendCommand(const char *text, u32 length, u8 flush) override;
    int Close();

    bool AddWaitDescriptors(std::vector<pollfd> &descriptors) override;
    void NoteWaitResult(const pollfd *descriptors, size_t count) override;
    bool HasPendingInput() const override { return fillIndex_ != readIndex_; }
    std::vector<std::string> StatusLines() const override;

    bool IsOpen() const { return openFlag_ != 0; }
    u32 CharacterCount() const { return characterCount_; }

private:
    void Construct(u32 port, u32 baud);
    u32 ReadIntoRing(u32 at, u32 count);

    std::unique_ptr<SerialPortIo> io_;
    u8 ring_[kRingSize] = {};
    u32 ringMask_ = kRingSize - 1;
    s32 fillIndex_ = 0;
    s32 readIndex_ = 0;
    u8 interruptFlag_ = 0;
    u32 characterCount_ = 0;
    u8 openFlag_ = 0;
    u32 baud_ = 0;
    u32 port_ = 0;

    // The line being assembled.
    char line_[kLineLimit + 1] = {};
    u32 writePosition_ = 0;
    bool crSeen_ = false;
    bool discarding_ = false;  // dropping an over-long line up to its end
};

#endif
