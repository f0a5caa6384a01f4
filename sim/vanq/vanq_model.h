// The iWARP cluster adapter model (kind "vanq"): functions 0 and 1 of one
// device are the board's two ports and share one board (found through
// SharedByKey by segment, bus and device): the indexed register space with
// its per-port banks (port x 0x200), the EEPROM, the flash, the MDIO bus
// with a PHY per port, and the clear-on-read counters. Each function has its
// own 4096-byte window in BAR 0 with the index/data pairs 0x50/0x54 and
// 0x58/0x5C in front of the shared indexed space.
//
// The queue and traffic engines plug in through VanqEngineHooks: the model
// offers them every register access first and hands them every frame that
// arrives at the port; they reach DMA memory and the clock through host().
//
// Topology settings ("setting <key> <value>"): the board's (VanqBoard,
// sim/vanq/vanq_board.cpp; given on either function they apply to the
// board), the engines', and the port's own:
//   pcap            path: frames this port sends are written there    (default none)
//   cable           name: ports naming the same cable are joined; "loopback"
//                   is a loopback plug                                (default none)
// sim/README.md lists them all.
#ifndef ZKT_SIM_VANQ_MODEL_H
#define ZKT_SIM_VANQ_MODEL_H

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/blocks/cable.h"
#include "sim/blocks/frame_log.h"
#include "sim/blocks/packets.h"
#include "sim/blocks/sent_frame_faults.h"
#include "sim/core/device_model.h"

namespace zkt::sim {

class VanqModel;
struct VanqBoard;

// What the queue and traffic engines of a function see of the model. Every
// call runs with the board's lock held (a recursive lock: the engines may
// call back into the model).
class VanqEngineHooks {
public:
    virtual ~VanqEngineHooks() = default;
    // A write or read of the function's window (offset below 0x1000) other
    // than the index/data pairs; true when the engine handled it (a read then
    // sets *value).
    virtual bool WindowWrite(u32 /*offset*/, u32 /*value*/) { return false; }
    virtual bool WindowRead(u32 /*offset*/, u32 * /*value*/) { return false; }
    // An indexed register access made through this function's pair; the
    // register number carries its bank. True when handled.
    virtual bool IndexedWrite(u32 /*reg*/, u32 /*value*/) { return false; }
    virtual bool IndexedRead(u32 /*reg*/, u32 * /*value*/) { return false; }
    // A frame arriving at the port (PHY loopback, cable or injected).
    virtual void FrameArrived(const Frame & /*frame*/) {}
    // A function-level reset of the model.
    virtual void Reset() {}
    // Topology settings of the engines; *handled false leaves the key to others.
    virtual bool Configure(const std::string & /*key*/, const std::string & /*value*/, std::string * /*error*/,
                           bool *handled)
    {
        *handled = false;
        return false;
    }
    virtual std::vector<std::string> Settings() const { return {}; }
};

// The engines of a function, made when the model is created (the engine
// code defines it; null: no engines).
std::unique_ptr<VanqEngineHooks> CreateVanqEngines(VanqModel &model);

class VanqModel : public DeviceModel, public CableEnd {
public:
    static constexpr const char *kKind = "vanq";
    static constexpr u32 kWindowBytes = 4096;
    static constexpr u32 kBankStride = 0x200;

    VanqModel();
    ~VanqModel() override;
    std::string Kind() const override { return kKind; }
    bool Configure(const std::string &key, const std::string &value, std::string *error) override;
    std::vector<std::string> Settings() const override;
    ModelDefaults Defaults(u16 vendor, u16 device) const override;
    void Attach(const DeviceHost &host) override;
    u64 Read(int bar, u64 offset, unsigned width) override;
    void Write(int bar, u64 offset, unsigned width, u64 value) override;
    void Reset() override;
    void FromCable(const Frame &frame, u8 errors) override;

    // The port: the PCI function number (0 or 1).
    u32 port() const { return port_; }
    u32 bank() const { return port_ * kBankStride; }
    // The board's lock, for code that reaches the model from outside a
    // register access (clock events, tests).
    std::recursive_mutex &lock();

    // The shared indexed space, as the hardware holds it (no side effects,
    // counters not cleared).
    u32 Indexed(u32 reg) const;
    void SetIndexed(u32 reg, u32 value);
    // The function's own window registers (no side effects).
    u32 WindowRegister(u32 offset) const;
    void SetWindowRegister(u32 offset, u32 value);

    // A frame the port sends: counted, written to the capture, and sent back
    // into the port in PHY loopback or on the cable (with link).
    void SendFrame(const Frame &frame);
    // A frame arriving from outside (tests).
    void InjectFrame(const Frame &frame);
    // Frames the port sent, in order.
    const std::vector<Frame> &sent() const { return sent_.frames(); }
    FrameLog &sent_log() { return sent_; }
    // Whether the port's PHY sends frames straight back (PHY loopback).
    bool PhyLoopback() const;
    bool LinkUp() const;

    // The board's log of what the engines did (one line an action), shared
    // by both functions: the most recent lines (model_log.h).
    void Log(const std::string &line);
    std::vector<std::string> log() const;
    void ClearLog();

    // The ready delay of the queue-status bits, in nanoseconds.
    u64 queue_ready_ns() const;

    VanqEngineHooks *engines() { return engines_.get(); }
    // Puts other engines in place of the function's own (tests).
    void SetEngines(std::unique_ptr<VanqEngineHooks> engines) { engines_ = std::move(engines); }
    // The board (built from its settings on first use): EEPROM, flash, PHYs,
    // MDIO bus, indexed space.
    VanqBoard &board();

private:
    u32 ReadWindow(u32 offset);
    void WriteWindow(u32 offset, u32 value);
    u32 ReadIndexedRegister(u32 reg);
    void WriteIndexedRegister(u32 reg, u32 value);
    void Deliver(const Frame &frame);
    void CountTransmit(const Frame &frame);
    void CountReceive(const Frame &frame);

    std::shared_ptr<VanqBoard> board_;
    std::vector<std::pair<std::string, std::string>> board_settings_; // applied at Attach
    std::unique_ptr<VanqEngineHooks> engines_;
    u32 port_ = 0;
    u32 window_[kWindowBytes / 4] = {};
    FrameLog sent_;
    SentFrameFaults sent_faults_; // the port's frames lost or corrupted on their way, looped or on the cable
    PcapWriter pcap_;
    std::string cable_;
    int cable_depth_ = 0;
};

} // namespace zkt::sim

#endif
