// The serial channel: opens the serial device (the setting SerialDevicePath,
// "/dev/ttyUSB0" unless changed), sets it to 115200 baud raw 8N1, takes one
// received byte per poll, assembles the bytes into upper-cased command lines
// and writes the output its mask selects (results and "OK") to the line.
#ifndef AGENT_SHELL_SERIAL_CHANNEL_H
#define AGENT_SHELL_SERIAL_CHANNEL_H

#include <string>

#include "io_controller.h"

// The device the serial channel opens.
std::string &SerialDevicePath();
constexpr const char *kDefaultSerialDevice = "/dev/ttyUSB0";
constexpr u32 kSerialBaud = 115200;

class CSerial : public CInterface {
public:
    static constexpr u32 kRingSize = 2048;
    static constexpr u32 kLineLimit = 2048;  // characters of one line

    // Initial values only; no device is opened.
    CSerial();
    // Opens the device and reports the outcome on the console. The port and
    // baud are recorded and shown; the device and speed are the settings.
    CSerial(u32 port, u32 baud);
    ~CSerial() override;

    void init(u32 port, u32 baud);
    // 1 when the device was opened, else 0 ("Error: Cannot open Serial Port").
    int Open(u32 port, u32 baud);
    // Raw 8N1 at the speed; 0, or -1 when the attributes cannot be read or set.
    int set_interface_attribs(int descriptor, int speed, int parity);
    void set_blocking(int descriptor, int block);
    // Takes at most one waiting byte into the receive ring.
    void PollSerialPort();
    // Delivers a line at CR or a line-feed-class byte (LF, 0xA0, 0xD0); an LF
    // right after a CR is skipped; "!", "<", ">", "?" and "@" at the start of
    // a line are dropped. A line longer than 2048 characters is refused whole.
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
    bool WriteAll(const std::string &text);

    u8 ring_[kRingSize] = {};
    u32 ringMask_ = kRingSize - 1;
    s32 fillIndex_ = 0;
    s32 readIndex_ = 0;
    u8 interruptFlag_ = 0;
    u32 characterCount_ = 0;
    u8 openFlag_ = 0;
    u32 baud_ = 0;
    u8 port_ = 0;
    int descriptor_ = -1;
    bool hungUp_ = false;

    // The line being assembled.
    char line_[kLineLimit + 1] = {};
    u32 writePosition_ = 0;
    bool crSeen_ = false;
    bool discarding_ = false;  // dropping an over-long line up to its end
};

#endif
