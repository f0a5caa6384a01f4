// The MDIO and I2C roads: raw MDIO operations, the SBus bridge of MDIO
// device 8 with its busy/toggle handshake and one retry, raw I2C reads and
// writes, and the seven-byte SBus frames of the chip's I2C slave.
#include <errno.h>
#include <string.h>

#include <string>

#include "sdal_scpu_util.h"

namespace {

const char *const kMdioOps[] = {"ADDR", "WRITE", "READ", "WAIT"};
enum { kAddr = 0, kWrite = 1, kRead = 2 };

// Reads MDIO register 0x8006 until done(status) or the loop counter passes
// the limit; the counter carries over between the waits of one attempt.
template <typename Done> bool WaitStatus(Sdal_t *sdal, uint port, int *loops, uint *status, Done done)
{
    kelvra_mdio(sdal, kAddr, port, 8, 0x8006);
    for (;;) {
        *status = kelvra_mdio(sdal, kRead, port, 8, 0);
        if (done(*status))
            return true;
        if (++*loops > sdal->sbus_mdio_timeout)
            return false;
    }
}

std::string ByteText(const unsigned char *bytes, uint length)
{
    std::string text;
    char part[8];
    for (uint i = 0; i < length; i++) {
        snprintf(part, sizeof part, i ? " %02x" : "%02x", bytes[i]);
        text += part;
    }
    return text;
}

} // namespace

extern "C" {

uint kelvra_mdio(Sdal_t *sdal, int operation, uint port, uint device, uint value)
{
    if (sdal->debug > 11)
        SDAL_LOG(sdal, SDAL_DEBUG12, "kelvra_mdio(sdal, %s, port=0x%x, dev=0x%x, data=0x%x)\n",
                 operation >= 0 && operation < 4 ? kMdioOps[operation] : "?", port, device, value);
    if (port == 255) {
        uint result = 0;
        for (uint p = 0; p < sdal->chips; p++)
            result = kelvra_mdio(sdal, operation, p, device, value);
        return result;
    }
    if (port < SDAL_MAX_CHIPS && operation == kAddr)
        sdal->mdio_addr[port] = value;
    if (!sdal->mdio_fn) {
        SDAL_LOG(sdal, SDAL_WARNING, "MDIO function function not registered.\n");
        return 0;
    }
    const uint stored = port < SDAL_MAX_CHIPS ? sdal->mdio_addr[port] : value;
    return sdal->mdio_fn(sdal, operation, port + sdal->mdio_base_port, device, stored, value);
}

uint kelvra_mdio_wr(Sdal_t *sdal, uint port, uint device, uint reg, uint data)
{
    if (sdal->debug > 10)
        SDAL_LOG(sdal, SDAL_DEBUG11, "kelvra_mdio_wr(0x%x, 0x%x, 0x%04x <= 0x%04x)\n", port, device, reg, data);
    kelvra_mdio(sdal, kAddr, port, device, reg);
    kelvra_mdio(sdal, kWrite, port, device, data & 0xFFFF);
    return data & 0xFFFF;
}

uint kelvra_mdio_rd(Sdal_t *sdal, uint port, uint device, uint reg)
{
    kelvra_mdio(sdal, kAddr, port, device, reg);
    const uint value = kelvra_mdio(sdal, kRead, port, device, 0) & 0xFFFF;
    if (sdal->debug > 10)
        SDAL_LOG(sdal, SDAL_DEBUG11, "kelvra_mdio_rd(0x%x, 0x%x, 0x%04x) => 0x%04x\n", port, device, reg, value);
    return value;
}

uint kelvra_mdio_sbus_fn(Sdal_t *sdal, uint addr, unsigned char reg, unsigned char command, uint *data)
{
    const uint port = (addr >> 12) & 0xF;
    kelvra_mdio_wr(sdal, port, 8, 0x8001, addr & 0xFFFF);
    kelvra_mdio_wr(sdal, port, 8, 0x8002, reg);
    kelvra_mdio_wr(sdal, port, 8, 0x8000, command | 0x20u);
    if (command == 1) {
        kelvra_mdio_wr(sdal, port, 8, 0x8003, *data & 0xFFFF);
        kelvra_mdio_wr(sdal, port, 8, 0x8004, *data >> 16);
    }
    uint status = 0;
    int loops = 0;
    for (int attempt = 0; attempt < 2; attempt++) {
        loops = 0;
        WaitStatus(sdal, port, &loops, &status, [](uint s) { return !(s & 1); });
        const uint toggle = status & 2;
        kelvra_mdio_wr(sdal, port, 8, 0x8005, 3);
        WaitStatus(sdal, port, &loops, &status, [](uint s) { return (s & 1) != 0; });
        if (command != 2) {
            kelvra_mdio_wr(sdal, port, 8, 0x8005, 2);
            return 1;
        }
        const bool seen = WaitStatus(sdal, port, &loops, &status, [&](uint s) {
            if ((s & 2) == toggle)
                return false;
            if (((s >> 2) & 7) == 4)
                return true;
            if (sdal->debug > 7)
                SDAL_LOG(sdal, SDAL_DEBUG8, "MDIO read did not receive a read complete result: 0x%x\n", s);
            return false;
        });
        kelvra_mdio_wr(sdal, port, 8, 0x8005, 2);
        if (seen) {
            const uint low = kelvra_mdio_rd(sdal, port, 8, 0x8007);
            *data = low | kelvra_mdio_rd(sdal, port, 8, 0x8008) << 16;
            if (sdal->debug > 7)
                SDAL_LOG(sdal, SDAL_DEBUG8, "MDIO loop retries/count/limit = %d/%d/%d\n", attempt, loops,
                         sdal->sbus_mdio_timeout);
            return 1;
        }
    }
    SDAL_FAIL(sdal, "SBus %s, MDIO response timed out after %d loops when reading address 0x%x, result = 0x%x.\n",
              sdal_addr_to_str(addr), loops, reg, status);
    return 0;
}

int kelvra_i2c_read(Sdal_t *sdal, uint device, uint length, unsigned char *buffer)
{
    if (!sdal->i2c_read_fn) {
        SDAL_LOG(sdal, SDAL_WARNING, "I2C read function function not registered.\n");
        return 0;
    }
    const int got = sdal->i2c_read_fn(sdal, device, length, buffer);
    if (got != (int)length) {
        SDAL_FAIL(sdal, "i2c read(dev_addr=0x%x,length=%u) failed: returned %d (%s).\n", device, length, got,
                  strerror(errno));
        return -1;
    }
    if (sdal->debug > 7) {
        std::string text = ByteText(buffer, length);
        if (text.size() > 56)
            text = text.substr(0, 56) + " ...";
        SDAL_LOG(sdal, SDAL_DEBUG8, "i2c read of %d bytes from 0x%x --> %s\n", got, device, text.c_str());
    }
    return got;
}

int kelvra_i2c_write(Sdal_t *sdal, uint device, uint length, unsigned char *bytes)
{
    if (!sdal->i2c_write_fn) {
        SDAL_LOG(sdal, SDAL_WARNING, "I2C write function function not registered.\n");
        return 0;
    }
    char head[16];
    snprintf(head, sizeof head, "i2c w %x", device);
    const std::string text = std::string(head) + (length ? " " + ByteText(bytes, length) : "");
    const int put = sdal->i2c_write_fn(sdal, device, length, bytes);
    const bool failed = put != (int)length;
    if (failed)
        SDAL_FAIL(sdal, "i2c write failed (%s): %u bytes to addr 0x%x. Data: %s -> %d\n", strerror(errno), length, device,
                  text.c_str(), put);
    if (sdal->debug > 7 || failed)
        SDAL_LOG(sdal, SDAL_DEBUG8, "i2c write of %d bytes to addr 0x%x. Data: %s -> %d\n", (int)length, device,
                 text.c_str(), put);
    return put;
}

uint kelvra_i2c_sbus_fn(Sdal_t *sdal, uint addr, unsigned char reg, unsigned char command, uint *data)
{
    const uint device = sdal->i2c_base_addr + ((addr >> 12) & 0xF) + ((addr >> 8) & 0xF);
    const unsigned char sbus = (unsigned char)(addr & 0xFF);
    uint result = 1;
    switch (command) {
    case 0: {
        unsigned char frame[7] = {3, 0, sbus, 0, 0, 0, 0};
        kelvra_i2c_write(sdal, device, 7, frame);
        break;
    }
    case 1: {
        unsigned char frame[7] = {1,
                                  reg,
                                  sbus,
                                  (unsigned char)*data,
                                  (unsigned char)(*data >> 8),
                                  (unsigned char)(*data >> 16),
                                  (unsigned char)(*data >> 24)};
        kelvra_i2c_write(sdal, device, 7, frame);
        break;
    }
    case 2: {
        unsigned char frame[3] = {2, reg, sbus};
        kelvra_i2c_write(sdal, device, 3, frame);
        unsigned char bytes[4] = {0, 0, 0, 0};
        if (kelvra_i2c_read(sdal, device, 4, bytes) != 4) {
            result = 0;
            break;
        }
        *data = (uint)bytes[0] | (uint)bytes[1] << 8 | (uint)bytes[2] << 16 | (uint)bytes[3] << 24;
        break;
    }
    default: {
        unsigned char frame[7] = {4, 0, 0, 0, 0, 0, 0};
        kelvra_i2c_write(sdal, device, 7, frame);
        const uint controller = kelvra_make_sbus_controller_addr(addr);
        sdal->suppress_errors++;
        for (int tries = 0; tries < 101 && !kelvra_diag_sbus_rw_test(sdal, controller, 2); tries++) {
        }
        sdal->suppress_errors--;
        break;
    }
    }
    if (sdal->debug > 7)
        SDAL_LOG(sdal, SDAL_DEBUG8, "%s %02x %02x -> 0x%08x\n", sdal_addr_to_str(addr), reg, command, *data);
    return result;
}

} // extern "C"
