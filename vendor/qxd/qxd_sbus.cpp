// The PHY's internal SBus through the MDIO window 31.F440-F449: command
// execution with its busy polls, SBus writes and reads, SCPU interrupts of a
// SerDes and of the SBus master, and the SerDes access library handle whose
// SBus routine runs over the window.
#include "qxd.h"
#include "qxd_internal.h"
#include "qxd_seams.h"
#include "sdal.h"

namespace {

using qxd_internal::kGlobal;
constexpr uint16_t kStart = 0xF440, kSbusCommand = 0xF441, kWhere = 0xF442, kExecute = 0xF443, kDataLow = 0xF444,
                   kDataHigh = 0xF445, kStatus = 0xF446, kReadLow = 0xF448, kReadHigh = 0xF449;
// Bit 0 marks a write and bit 1 a read. qxdSerdesMDIO forms these words by adding its command
// number to 0x20 and then tests the two bits.
constexpr uint16_t kSbusReset = 0x20, kSbusWrite = 0x21, kSbusRead = 0x22;
constexpr uint16_t kSbusMaster = 0xFD;

Sdal_t *DefaultConstruct() { return sdal_construct(); }
// Shared by all devices and never null, since SetSerdesConstructor turns null into the default.
qxd_seams::SerdesConstructor g_construct = DefaultConstruct;

// Up to five reads until the busy bits are clear, 1 ms apart.
bool WaitIdle(QXD_DEV *dev, uint16_t port)
{
    for (int attempt = 0; attempt < 5; attempt++) {
        uint16_t word = 0;
        // A failed read counts as busy and uses up one attempt instead of ending the wait.
        if (!qxdHwXmdioRead(dev, port, kGlobal, kExecute, &word) && !(word & 3))
            return true;
        if (attempt < 4)
            qxdWait(dev, 1);
    }
    return false;
}

// One command through the window; the status word's bits 2:0 into status.
QXD_STATUS Command(QXD_DEV *dev, uint16_t port, uint16_t command, uint16_t sbusAddr, uint16_t reg, bool write,
                   uint32_t data, uint32_t *read, uint16_t *status)
{
    // Address and register share one word: address 5 with register 0x103 gives 0x0503, as just the
    // low byte of the register is kept.
    if (qxdHwXmdioWrite(dev, port, kGlobal, kSbusCommand, command) ||
        qxdHwXmdioWrite(dev, port, kGlobal, kWhere, (uint16_t)(sbusAddr << 8 | (reg & 0xFF))))
        return QXD_FAIL;
    if (write && (qxdHwXmdioWrite(dev, port, kGlobal, kDataHigh, (uint16_t)(data >> 16)) ||
                  qxdHwXmdioWrite(dev, port, kGlobal, kDataLow, (uint16_t)data)))
        return QXD_FAIL;
    uint16_t word = 0, low = 0, high = 0;
    // Command, address and data must be in the window before this point, because executing acts on
    // what the window holds.
    if (qxdHwXmdioWrite(dev, port, kGlobal, kStart, 0) || qxdExecuteIndirectSBusCmd(dev, port))
        return QXD_FAIL;
    if (read && (qxdHwXmdioRead(dev, port, kGlobal, kReadLow, &low) ||
                 qxdHwXmdioRead(dev, port, kGlobal, kReadHigh, &high)))
        return QXD_FAIL;
    if (qxdHwXmdioRead(dev, port, kGlobal, kStatus, &word))
        return QXD_FAIL;
    // The status is handed over, not judged; callers that care compare it themselves, as Write32
    // and Read32 do.
    if (status)
        *status = word & 7;
    if (read)
        *read = (uint32_t)high << 16 | low;
    // Returns the execute register to 0 for the next command. If this write fails the command
    // fails, although read and status have already been stored.
    return qxdHwXmdioWrite(dev, port, kGlobal, kExecute, 0);
}

QXD_STATUS Write32(QXD_DEV *dev, uint16_t port, uint16_t sbusAddr, uint16_t reg, uint32_t data)
{
    uint16_t status = 0;
    if (qxdIndirectSBusWrite(dev, port, sbusAddr, reg, (uint16_t)(data >> 16), (uint16_t)data, &status))
        return QXD_FAIL;
    // A completed window command is not enough: a write counts as done with status 1, a read in
    // Read32 with status 4.
    return status == 1 ? QXD_OK : QXD_FAIL;
}

QXD_STATUS Read32(QXD_DEV *dev, uint16_t port, uint16_t sbusAddr, uint16_t reg, uint32_t *data)
{
    uint16_t status = 0, high = 0, low = 0;
    if (qxdIndirectSBusRead(dev, port, sbusAddr, reg, &high, &low, &status) || status != 4)
        return QXD_FAIL;
    *data = (uint32_t)high << 16 | low;
    return QXD_OK;
}

} // namespace

namespace qxd_seams {

SerdesConstructor SetSerdesConstructor(SerdesConstructor construct)
{
    // The previous constructor is returned so that the caller can put it back later.
    const SerdesConstructor before = g_construct;
    g_construct = construct ? construct : DefaultConstruct;
    return before;
}

} // namespace qxd_seams

extern "C" {

QXD_STATUS qxdExecuteIndirectSBusCmd(QXD_DEV *dev, uint16_t port)
{
    // The first wait keeps a command from being started on top of a running one; the second makes
    // sure results are read after it has ended.
    if (!WaitIdle(dev, port) || qxdHwXmdioWrite(dev, port, kGlobal, kExecute, 1) || !WaitIdle(dev, port))
        return QXD_FAIL;
    return QXD_OK;
}

QXD_STATUS qxdIndirectSBusWrite(QXD_DEV *dev, uint16_t port, uint16_t sbusAddr, uint16_t reg, uint16_t dataHigh,
                                uint16_t dataLow, uint16_t *status)
{
    return Command(dev, port, kSbusWrite, sbusAddr, reg, true, (uint32_t)dataHigh << 16 | dataLow, nullptr, status);
}

QXD_STATUS qxdIndirectSBusRead(QXD_DEV *dev, uint16_t port, uint16_t sbusAddr, uint16_t reg, uint16_t *dataHigh,
                               uint16_t *dataLow, uint16_t *status)
{
    uint32_t data = 0;
    // A QXD_OK here means the window worked; whether the SBus read itself succeeded is in status.
    // On failure the data halves are not written.
    if (Command(dev, port, kSbusRead, sbusAddr, reg, false, 0, &data, status))
        return QXD_FAIL;
    *dataHigh = (uint16_t)(data >> 16);
    *dataLow = (uint16_t)data;
    return QXD_OK;
}

QXD_STATUS qxdSerdesInterrupt(QXD_DEV *dev, uint16_t port, uint16_t sbusAddr, uint16_t intCode, uint16_t intData,
                              uint16_t *result)
{
    // Register 3 takes the code in the upper half and the data in the lower: code 0x3D with data
    // 0x9004 is written as 0x003D9004.
    if (Write32(dev, port, sbusAddr, 3, (uint32_t)intCode << 16 | intData))
        return QXD_FAIL;
    uint32_t word = 0;
    // Up to 100 polls 5 ms apart, about half a second plus access time. Bit 16 of register 4 means
    // the interrupt is still in progress, and the low half is the result.
    for (int poll = 0; poll < 100; poll++) {
        if (Read32(dev, port, sbusAddr, 4, &word))
            return QXD_FAIL;
        if (!(word & 0x10000)) {
            *result = (uint16_t)word;
            return QXD_OK;
        }
        qxdWait(dev, 5);
    }
    *result = (uint16_t)word;
    // On a timeout the last low half read is still passed out; after a failed access result stays
    // untouched.
    return QXD_FAIL;
}

QXD_STATUS qxdSbusInterrupt(QXD_DEV *dev, uint16_t port, uint16_t intCode, uint16_t intData, uint16_t *result,
                            uint16_t *rawLow)
{
    // The halves are the other way round from qxdSerdesInterrupt: data above, code below. Register
    // 2 must hold them before the write to register 7 raises the interrupt.
    if (Write32(dev, port, kSbusMaster, 2, (uint32_t)intData << 16 | intCode) || Write32(dev, port, kSbusMaster, 7, 1))
        return QXD_FAIL;
    uint32_t word = 0;
    for (int poll = 0; poll < 500; poll++) {
        if (Read32(dev, port, kSbusMaster, 8, &word))
            return QXD_FAIL;
        // For the master the busy flag is bit 15, within the half returned as rawLow; the result
        // is the upper half.
        if (!(word & 0x8000)) {
            *result = (uint16_t)(word >> 16);
            *rawLow = (uint16_t)word;
            return QXD_OK;
        }
        qxdWait(dev, 1);
    }
    *result = (uint16_t)(word >> 16);
    *rawLow = (uint16_t)word;
    return QXD_FAIL;
}

QXD_STATUS qxdSerdesIntWrite(QXD_DEV *dev, uint16_t port, uint16_t addrWord, uint16_t intCode, uint16_t intData)
{
    // The SBus address is the high byte of addrWord; the low byte is dropped and register 3 is
    // used regardless. The call does not wait for the SerDes to finish, unlike qxdSerdesInterrupt.
    return Write32(dev, port, (uint16_t)(addrWord >> 8), 3, (uint32_t)intCode << 16 | intData);
}

// Called by the SerDes library for its SBus accesses. It returns 1 for success and 0 for failure,
// the reverse of the QXD_STATUS convention used elsewhere here.
unsigned int qxdSerdesMDIO(struct _Sdal_t *handle, unsigned int sbusAddr, unsigned char reg, unsigned char command,
                           unsigned int *data)
{
    auto *dev = handle ? static_cast<QXD_DEV *>(handle->qxd_dev) : nullptr;
    if (!dev)
        return 0;
    const uint16_t port = dev->mdioPort;
    // Command 1 becomes 0x21 and 2 becomes 0x22. A number above 2 gives word 0, which is run as
    // neither read nor write.
    const uint16_t word = command <= 2 ? (uint16_t)(kSbusReset | command) : 0;
    const bool write = (word & 1) != 0, read = (word & 2) != 0;
    uint32_t value = 0;
    // The null status pointer means the SBus status bits are not looked at, so a 1 tells of the
    // window access alone.
    if (Command(dev, port, word, (uint16_t)sbusAddr, reg, write, data ? *data : 0, read ? &value : nullptr, nullptr))
        return 0;
    if (read && data)
        *data = value;
    return 1;
}

QXD_STATUS qxdInitSerdesDev(QXD_DEV *dev)
{
    Sdal_t *sdal = g_construct();
    if (!sdal)
        return QXD_FAIL;
    dev->serdesDev = sdal;
    // The back pointer has to be in place before the library connects and runs discovery, because
    // qxdSerdesMDIO finds its device through it and returns 0 without one.
    sdal->qxd_dev = dev;
    sdal->debug = 0;
    (void)sdal_is_sbus_communication_method(sdal);
    sdal_register_sbus_fn(sdal, qxdSerdesMDIO, nullptr, nullptr);
    sdal_connect(sdal, nullptr, 0);
    sdal_get_ip_info(sdal, 0);
    // A discovery that failed on the indirect SBus leaves a handle that
    // cannot reach the SerDes: it is no open handle.
    if (sdal->return_code < 0) {
        sdal_destruct(sdal);
        // Clearing the pointer makes a later qxdFreeSerdesDev return QXD_FAIL instead of
        // destroying the handle a second time.
        dev->serdesDev = nullptr;
        return QXD_FAIL;
    }
    return QXD_OK;
}

QXD_STATUS qxdFreeSerdesDev(QXD_DEV *dev)
{
    // Having no open handle is reported as a failure, not as nothing to do.
    if (!dev || !dev->serdesDev)
        return QXD_FAIL;
    sdal_destruct(static_cast<Sdal_t *>(dev->serdesDev));
    return QXD_OK;
}

} // extern "C"
