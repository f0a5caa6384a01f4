// A network port model with a flash fitted: the register file of BAR 0 with
// the flash access registers, and the flash window in BAR 1. It carries an
// SPI flash chip (driven through the bit-banged lines, read and byte-
// programmed through the window) or a parallel flash chip (whose bus cycles
// are the window's byte accesses).
//
// Registers (BAR 0):
//   0x001C flash access: bit 0 clock, bit 1 chip select (1 = not selected),
//          bit 2 data in, bit 3 data out (read only), bit 4 request,
//          bit 5 grant (read only); the lines reach the chip only while
//          granted
//   0x0020 split layout, clock and chip select: bit 4 clock, bit 5 chip select
//   0x0024 split layout, data: bit 0 data in, bit 7 data out (read only);
//          the split registers drive the lines without a request
//   0x0028 window write enable: bit 0 lets window writes reach the chip
//   0x002C flash ownership: write 1 to take it (reads 1 once taken, 0 while
//          the firmware holds the flash), write 0 to give it back
//   0x0040 / 0x0044 / 0x0048 software-sequenced flash engine: control, data
//          and burst count (see sim/blocks/flash_swseq_engine.h), over the same
//          flash store; writes and erases need the flash ownership above
//   0x0050 MDIO command: bits 0-15 register, 16-20 device, 21-25 PHY
//          address, bit 26 write, bit 30 start (clears when done), bit 31
//          set when no PHY answered; 0x0054 MDIO data (16 bits)
//   0x0058 I2C command: bits 0-15 register, 16-23 device address, bit 24
//          write, bit 30 start, bit 31 no device answered; 0x005C I2C data
//   0x0060 PHY NVM ownership: write 1 to take it (reads 1 once taken, 0
//          while the PHY's firmware holds it), write 0 to give it back
//
// Topology settings ("setting <key> <value>"):
//   chip            spi | parallel                      (default spi)
//   jedec           manufacturer, type and capacity, e.g. 0xef4015
//   jedec-answers   yes | no                            (default yes)
//   legacy-id       the 16-bit answer of the older ID commands
//   size            chip size in bytes (suffix K or M allowed)
//   auto-increment  yes | no: two-byte auto-increment programming
//   protected       yes | no: block protection set at power-up
//   erase-unit      <opcode>:<bytes>, e.g. 0x52:65536 (0 bytes: whole chip)
//   parallel-kind   toggle | page | verify
//   parallel-id     the 16-bit ID of the parallel chip
//   page-size       page of a page-program parallel chip
//   image           a file holding the chip's content
//   ext-phy         MDIO address of an external copper PHY with an SPI flash
//                   behind its NVR interface (sim/blocks/ext_phy_flash.h)
//   ext-phy-jedec   that flash's JEDEC bytes (default 0xef4015)
//   ext-phy-size    that flash's size (default 2M)
//   ext-phy-program-ns the time that flash takes to program a page
//   ext-phy-paged   yes | no: that flash is a paged flash part
//   ext-phy-register <device>:<register>:<value>, a register of that PHY
//   phy-eeprom      mdio:<PHY address> | i2c:<device address>: a fibre PHY with
//                   its EEPROM (sim/blocks/ext_phy_eeprom.h)
//   phy-eeprom-version the fibre PHY's firmware version word
//
// Faults on demand: MDIO or I2C accesses that find no device answering
// (FailBusAccesses).
#ifndef ZKT_SIM_FLASH_PORT_MODEL_H
#define ZKT_SIM_FLASH_PORT_MODEL_H

#include <mutex>
#include <string>

#include "sim/core/device_model.h"
#include "sim/blocks/ext_phy_eeprom.h"
#include "sim/blocks/ext_phy_flash.h"
#include "sim/blocks/flash_parallel_chip.h"
#include "sim/blocks/flash_spi_chip.h"
#include "sim/blocks/flash_swseq_engine.h"

namespace zkt::sim {

class FlashPortModel : public RegisterFileModel {
public:
    static constexpr const char *kKind = "flash-port";
    static constexpr u32 kFlashAccess = 0x001C;
    static constexpr u32 kAccessClock = 0x01;
    static constexpr u32 kAccessSelect = 0x02;
    static constexpr u32 kAccessDataIn = 0x04;
    static constexpr u32 kAccessDataOut = 0x08;
    static constexpr u32 kAccessRequest = 0x10;
    static constexpr u32 kAccessGrant = 0x20;
    static constexpr u32 kSplitControl = 0x0020;
    static constexpr u32 kSplitClock = 0x10;
    static constexpr u32 kSplitSelect = 0x20;
    static constexpr u32 kSplitData = 0x0024;
    static constexpr u32 kSplitDataIn = 0x01;
    static constexpr u32 kSplitDataOut = 0x80;
    static constexpr u32 kWindowControl = 0x0028;
    static constexpr u32 kWindowWriteEnable = 0x01;
    static constexpr u32 kOwnership = 0x002C;
    static constexpr int kWindowBar = 1;
    static constexpr u32 kFlswControl = 0x0040;
    static constexpr u32 kFlswData = 0x0044;
    static constexpr u32 kFlswCount = 0x0048;
    static constexpr u32 kMdioCommand = 0x0050;
    static constexpr u32 kMdioData = 0x0054;
    static constexpr u32 kI2cCommand = 0x0058;
    static constexpr u32 kI2cData = 0x005C;
    static constexpr u32 kPhyNvmOwnership = 0x0060;
    static constexpr u32 kBusStart = 0x40000000;
    static constexpr u32 kBusError = 0x80000000;
    static constexpr u32 kMdioWrite = 0x04000000;
    static constexpr u32 kI2cWrite = 0x01000000;

    std::string Kind() const override { return kKind; }
    // The topology settings of this kind itself.
    static constexpr const char *kOwnSettings[] = {"chip", "jedec", "jedec-answers", "legacy-id", "size", "auto-increment", "protected", "erase-unit", "parallel-kind", "parallel-id", "page-size", "ext-phy", "ext-phy-jedec", "ext-phy-size", "ext-phy-paged", "ext-phy-program-ns", "ext-phy-register", "phy-eeprom", "phy-eeprom-version", "image"};
    bool Configure(const std::string &key, const std::string &value, std::string *error) override;
    std::vector<std::string> Settings() const override;
    ModelDefaults Defaults(u16 vendor, u16 device) const override;
    void Attach(const DeviceHost &host) override;
    u64 Read(int bar, u64 offset, unsigned width) override;
    void Write(int bar, u64 offset, unsigned width, u64 value) override;

    bool parallel() const { return parallel_; }
    SpiFlashChip &spi() { return spi_; }
    ParallelFlashChip &parallel_chip() { return parallel_chip_; }
    FlashStore &store() { return parallel_ ? parallel_chip_.store() : spi_.store(); }
    void SetFirmwareHoldsFlash(bool holds) { firmware_holds_ = holds; }
    SoftwareSequencedFlash &flsw() { return flsw_; }
    ExternalPhyFlash &ext_phy() { return ext_phy_; }
    PhyEepromModel &phy_eeprom() { return phy_eeprom_; }
    void SetFirmwareHoldsPhyNvm(bool holds) { firmware_holds_phy_ = holds; }
    // Faults: the next count accesses on the MDIO or I2C bus, once `spared`
    // of them have passed, find no device answering (the command's bus-error
    // bit) and reach nothing.
    void FailBusAccesses(u32 spared, u32 count = 1)
    {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        bus_spared_ = spared;
        bus_failures_ = count;
    }
    u32 mdio_accesses() const { return mdio_accesses_; }
    // Accesses on either bus, failed ones included.
    u32 bus_accesses() const { return bus_accesses_; }
    u32 register_accesses() const { return register_accesses_; }
    u32 window_reads() const { return window_reads_; }

private:
    void Rebuild();
    void DrivePins();
    // One access on the MDIO bus or the I2C bus; false when nothing answered.
    bool Mdio(u32 command, u16 *data);
    bool I2c(u32 command, u16 *data);

    std::recursive_mutex mutex_;
    bool parallel_ = false;
    SpiFlashConfig spi_config_;
    ParallelFlashConfig parallel_config_;
    std::string image_;
    SpiFlashChip spi_;
    ParallelFlashChip parallel_chip_;
    bool firmware_holds_ = false;
    bool clock_ = false;
    bool select_line_ = true;
    bool data_in_ = false;
    bool granted_ = false;
    bool split_used_ = false;
    u32 register_accesses_ = 0;
    u32 window_reads_ = 0;
    SoftwareSequencedFlash flsw_;
    SpiFlashConfig ext_phy_config_;
    bool ext_phy_paged_ = false;
    ExternalPhyFlash ext_phy_;
    int ext_phy_address_ = -1;
    PhyEepromModel phy_eeprom_;
    enum class EepromBus { None, Mdio, I2c } eeprom_bus_ = EepromBus::None;
    u32 eeprom_address_ = 0;
    bool firmware_holds_phy_ = false;
    u32 mdio_accesses_ = 0;
    u32 bus_accesses_ = 0;
    u32 bus_spared_ = 0;
    u32 bus_failures_ = 0;
};

} // namespace zkt::sim

#endif
