/* The Quillon PHY interface: the device record, register and bit-field
 * access over the caller's Clause 45 MDIO callbacks, identification, resets
 * and driver load, the port modes with their register sequences, and the
 * PHY's SerDes over the indirect SBus window. Plain C interface: every
 * operation returns 0 for success and 1 (QXD_FAIL) for failure;
 * qxdInitDriver adds the numbered codes below. */
#ifndef QXD_H
#define QXD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t QXD_STATUS;
#define QXD_OK 0u
#define QXD_FAIL 1u
#define QXD_NOT_ANSWERING 19u
#define QXD_UNSUPPORTED_CHIP 26u
#define QXD_BAD_ARGUMENT 28u
#define QXD_ALREADY_INITIALISED 29u
#define QXD_DOWNLOAD_FAILED 30u
#define QXD_NO_SERDES_HANDLE 31u

#define QXD_LINE_SIDE 3u
#define QXD_HOST_SIDE 4u
#define QXD_LANES 4
#define QXD_SERDES_COUNT 8
#define QXD_PORT_MODES 133
#define QXD_OP_MODES 73
#define QXD_SELECTION_APPLYING 0xFFFFu

struct _QXD_DEV;
typedef QXD_STATUS (*QXD_READ_MDIO)(struct _QXD_DEV *dev, uint16_t port, uint16_t mmd, uint16_t reg,
                                    uint16_t *value);
typedef QXD_STATUS (*QXD_WRITE_MDIO)(struct _QXD_DEV *dev, uint16_t port, uint16_t mmd, uint16_t reg,
                                     uint16_t value);

typedef struct _QXD_LANE_CONFIG {
    uint32_t opMode;
    uint32_t pcsMode;
    uint32_t speedGroup;
    uint32_t laneRate;
    uint16_t fecType;
    uint16_t pauseAdv;
} QXD_LANE_CONFIG;

typedef struct _QXD_DEV {
    uint32_t chipRevision;
    uint32_t deviceType;
    uint16_t mdioPort;
    uint16_t initMark;
    void *hostPointer;
    uint32_t portModeSel[QXD_LANES];
    QXD_LANE_CONFIG hostLane[QXD_LANES];
    QXD_LANE_CONFIG lineLane[QXD_LANES];
    uint16_t serdesId[QXD_SERDES_COUNT];
    uint32_t devEnabled;
    uint64_t modeFlags;
    QXD_READ_MDIO readMdio;
    QXD_WRITE_MDIO writeMdio;
    void *hostContext;
    void *serdesDev;
} QXD_DEV;

#define QXD_MODE_MULTI_LANE 0x1ull
#define QXD_MODE_MIXED_SPEED 0x2ull

/* Register and field access, waits and helpers. */
QXD_STATUS qxdHwXmdioRead(QXD_DEV *dev, uint16_t port, uint16_t mmd, uint16_t reg, uint16_t *value);
QXD_STATUS qxdHwXmdioWrite(QXD_DEV *dev, uint16_t port, uint16_t mmd, uint16_t reg, uint16_t value);
QXD_STATUS qxdHwGetRegFieldFromWord(uint16_t word, uint16_t offset, uint16_t length, uint16_t *field);
QXD_STATUS qxdHwSetRegFieldToWord(uint16_t word, uint16_t value, uint16_t offset, uint16_t length, uint16_t *result);
QXD_STATUS qxdHwGetPhyRegField(QXD_DEV *dev, uint16_t port, uint16_t mmd, uint16_t reg, uint16_t offset,
                               uint16_t length, uint16_t *field);
QXD_STATUS qxdHwSetPhyRegField(QXD_DEV *dev, uint16_t port, uint16_t mmd, uint16_t reg, uint16_t offset,
                               uint16_t length, uint16_t value);
QXD_STATUS qxdWait(QXD_DEV *dev, uint32_t ms);
QXD_STATUS qxdGetAPIVersion(uint8_t *major, uint8_t *minor, uint8_t *build);
void *qxdMemSet(void *destination, int fill, uint32_t count);
void *qxdMemCpy(void *destination, const void *source, uint32_t count);
int qxdMemCmp(const void *a, const void *b, uint32_t count);
uint32_t qxdStrlen(const char *text);
int qxdIsPortValid(QXD_DEV *dev, uint16_t port);

/* Identification, resets and the driver. */
QXD_STATUS qxdGetChipRevision(QXD_DEV *dev, uint16_t port, QXD_DEV *out);
QXD_STATUS qxdGetChipFWRevision(QXD_DEV *dev, uint16_t *major, uint16_t *minor);
QXD_STATUS qxdMappedSerdesIDs(QXD_DEV *dev);
QXD_STATUS qxdChipAndZ80ResetControl(QXD_DEV *dev, uint16_t action, uint16_t ignored);
QXD_STATUS qxdPortReset(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t resetType, uint32_t timeoutMs);
QXD_STATUS qxdPortResetTimeout(QXD_DEV *dev, uint16_t port, uint32_t timeoutMs);
QXD_STATUS qxdInitDriver(QXD_READ_MDIO readMdio, QXD_WRITE_MDIO writeMdio, uint16_t port, const uint16_t *z80Image,
                         uint16_t z80Words, const uint16_t *sbmImage, uint16_t sbmWords, const uint16_t *serdesImage,
                         uint16_t serdesWords, void *hostContext, QXD_DEV *dev);
QXD_STATUS qxdUnloadDriver(QXD_DEV *dev);

/* Firmware download. Status words: 0, or the code of what went wrong. */
#define QXD_FW_CHECK_FAILED 160u
#define QXD_FW_NOT_ACKNOWLEDGED 161u
#define QXD_FW_EEPROM_INCOMPLETE 162u
#define QXD_FW_BAD_IMAGE_SET 164u
#define QXD_FW_READBACK_MISMATCH 165u
QXD_STATUS qxdLoadZ80FWImage(QXD_DEV *dev, uint16_t port, uint16_t words, const uint16_t *image, int resetFirst,
                             uint16_t *status);
QXD_STATUS qxdIndirectSBusFwImageWrite(QXD_DEV *dev, uint16_t port, uint16_t sbusAddr, uint16_t reg,
                                       const uint16_t *words, uint16_t count);
QXD_STATUS qxdLoadSBusMasterFW(QXD_DEV *dev, uint16_t port, uint16_t words, const uint16_t *image,
                               uint16_t *status);
QXD_STATUS qxdLoadSBusSerdesFW(QXD_DEV *dev, uint16_t port, uint16_t words, const uint16_t *image,
                               uint16_t *status);
QXD_STATUS qxdLoadEEPROMImageToRAM(QXD_DEV *dev, uint16_t port);
/* z80: one program byte per entry. */
QXD_STATUS qxdUpdateEEPROMImage(QXD_DEV *dev, uint16_t port, const uint16_t *sbm, uint16_t sbmWords,
                                const uint16_t *serdes, uint16_t serdesWords, const uint16_t *z80, uint16_t z80Bytes,
                                uint16_t *status);

/* Port modes and lane configuration. */
typedef struct {
    uint8_t pcs;
    uint8_t fec;
    uint8_t an;
    uint8_t speedGroup;
    uint8_t variant; /* 16: the mode register takes bit 15 alone */
    const char *name;
} QXD_OP_MODE_INFO;
typedef struct {
    uint16_t hostOpMode;
    uint16_t lineOpMode;
    const char *name;
} QXD_PORT_MODE_INFO;
extern const QXD_OP_MODE_INFO qxdOpModeTable[QXD_OP_MODES];
/* Indexed 0 to 133; entry 0 is not a mode. */
extern const QXD_PORT_MODE_INFO qxdPortModeTable[QXD_PORT_MODES + 1];

QXD_STATUS qxdSetFixedModeSelection(QXD_DEV *dev, uint16_t port, uint16_t lane, uint16_t index, uint16_t overwrite,
                                    uint16_t *error);
QXD_STATUS qxdSetUserFixedModeSelection(QXD_DEV *dev, uint16_t port, uint16_t lane, uint16_t hostOpMode,
                                        uint16_t lineOpMode, uint16_t overwrite, uint16_t *error);
QXD_STATUS qxdGetFixedModeSelection(QXD_DEV *dev, uint16_t port, uint32_t selections[QXD_LANES],
                                    uint32_t hostOpModes[QXD_LANES], uint32_t lineOpModes[QXD_LANES],
                                    uint16_t *multiLane);
QXD_STATUS qxdIsOpModeValid(QXD_DEV *dev, uint16_t hostOpMode, uint16_t lineOpMode);
QXD_STATUS qxdIsLaneOffsetValid(QXD_DEV *dev, uint16_t port, uint16_t lane);
QXD_STATUS qxdGetModeSpeed(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint32_t *speedGroup,
                           uint32_t *pcsMode);
QXD_STATUS qxdSetConfigInfo(QXD_DEV *dev, uint16_t side, uint16_t lane, uint16_t opMode);
QXD_STATUS qxdSetFixedMode(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t opMode);
QXD_STATUS qxdPortPowerHwReset(QXD_DEV *dev, uint16_t port);
QXD_STATUS qxdPortPowerHwResetTimeout(QXD_DEV *dev, uint16_t port, uint32_t timeoutMs);
QXD_STATUS qxdLaneSoftReset(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint32_t timeoutMs);
QXD_STATUS qxdLaneResetTimeout(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint32_t timeoutMs);
QXD_STATUS qxdCheckFecLaneOffset(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t fecType);

/* Mode application sequences. */
QXD_STATUS qxdPortPowerUp(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t opMode);
QXD_STATUS qxdRestoreStart(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t opMode);
QXD_STATUS qxdSetFecConfig(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t fecType,
                           uint16_t opMode);
QXD_STATUS qxdRepeaterConfig(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t opMode);
QXD_STATUS qxdStartEnhance(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t opMode);
QXD_STATUS qxdPerfConfig(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t opMode);
QXD_STATUS qxdOverrideClockModifier(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t opMode);
QXD_STATUS qxdTapConfig(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t opMode);
/* Autonegotiation and pause. */
QXD_STATUS qxdAutoNegStart(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t opMode,
                           uint16_t restart);
QXD_STATUS qxdSetPauseAdvertisement(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t pause,
                                    uint16_t restart);
QXD_STATUS qxdGetPauseAdvertisement(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *pause);
QXD_STATUS qxdGetLPAdvertisedPause(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *pause);
QXD_STATUS qxdGetTxRxPauseResolution(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *resolved,
                                     uint16_t *txPause, uint16_t *rxPause);

QXD_STATUS qxdGetAutoNegResolution(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *value);
QXD_STATUS qxdAutoNegCheckComplete(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *complete);
QXD_STATUS qxdCL37AutoNeg(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t mode, uint16_t enable);

/* Link status, faults and interrupts. */
QXD_STATUS qxdCheckLinkStatus(QXD_DEV *dev, uint16_t port, uint16_t lane, uint16_t perLane, uint16_t *current,
                              uint16_t *latched, uint16_t detail[16]);
QXD_STATUS qxdGetDetailedLinkStatus(QXD_DEV *dev, uint16_t port, uint16_t lane, uint16_t side, uint16_t *current,
                                    uint16_t *latched);
QXD_STATUS qxdReadPCSLinkStatus(QXD_DEV *dev, uint16_t port, uint16_t lane, uint16_t perLane, uint16_t *current,
                                uint16_t *latched, uint16_t detail[16]);
QXD_STATUS qxdReadRepeaterLinkStatus(QXD_DEV *dev, uint16_t port, uint16_t lane, uint16_t perLane, uint16_t *status,
                                     uint16_t detail[8]);
QXD_STATUS qxdGetPcsFaultStatus(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *txFault,
                                uint16_t *rxFault, uint16_t *latchedTxFault, uint16_t *latchedRxFault);
QXD_STATUS qxdSetInterruptEnable(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t enable,
                                 uint16_t enable2);
QXD_STATUS qxdGetInterruptEnable(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *enable,
                                 uint16_t *enable2);
QXD_STATUS qxdGetInterruptStatus(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *latched,
                                 uint16_t *current, uint16_t *latched2, uint16_t *current2);
QXD_STATUS qxdGetRealtimeStatus(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *value,
                                uint16_t *value2);
QXD_STATUS qxdSetGlobalInterruptCntl(QXD_DEV *dev, uint16_t port, uint16_t value);
QXD_STATUS qxdGetGlobalInterruptStatus(QXD_DEV *dev, uint16_t port, uint16_t *value);
QXD_STATUS qxdSetRmFifoCntl(QXD_DEV *dev, uint16_t port, uint16_t t1, uint16_t t2, uint16_t t3, uint16_t t4);
QXD_STATUS qxdGetRmFifoCntl(QXD_DEV *dev, uint16_t port, uint16_t *t1, uint16_t *t2, uint16_t *t3, uint16_t *t4);
QXD_STATUS qxdGetRmFifoPktDropCntr(QXD_DEV *dev, uint16_t port, uint16_t clear, uint16_t *count);
QXD_STATUS qxdSetRmFifoInterruptEnable(QXD_DEV *dev, uint16_t port, uint16_t value);
QXD_STATUS qxdGetRmFifoInterruptStatus(QXD_DEV *dev, uint16_t port, uint16_t *value);
QXD_STATUS qxdSetIPGMode(QXD_DEV *dev, uint16_t port, uint16_t mode, uint16_t mode2, uint16_t length);
QXD_STATUS qxdGetIPGMode(QXD_DEV *dev, uint16_t port, uint16_t *mode, uint16_t *mode2, uint16_t *length);

/* Diagnostics: signal detect, loopbacks, packet generator and checker,
 * PRBS, square waves, polarity and transmit FFE. */
QXD_STATUS qxdGetSerdesSignalDetectAndDspLock(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane,
                                              uint16_t *signalDetect, uint16_t *dspLock);
QXD_STATUS qxdSetHostLoopback(QXD_DEV *dev, uint16_t port, uint16_t lane, uint16_t type, uint16_t enable);
QXD_STATUS qxdSetLineLoopback(QXD_DEV *dev, uint16_t port, uint16_t lane, uint16_t type, uint16_t enable);
QXD_STATUS qxdSetDeepPCSLoopback(QXD_DEV *dev, uint16_t port, uint16_t lane, uint16_t side, uint16_t rateMatched,
                                 uint16_t autoNeg, uint32_t speedGroup, uint16_t pcsControl, uint16_t enable);
QXD_STATUS qxdSetDeepPMALoopback100G(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t autoNeg, uint16_t enable);
QXD_STATUS qxdGetPktGenRegOffset(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *base);
QXD_STATUS qxdConfigurePktGeneratorChecker(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane,
                                           uint16_t readToClear, uint16_t flag2, uint16_t pattern, uint16_t flag3,
                                           uint32_t payload, uint16_t frameLength, uint16_t packetCount,
                                           uint16_t countEnable, uint16_t gap);
QXD_STATUS qxdEnablePktGeneratorChecker(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t generator,
                                        uint16_t checker);
QXD_STATUS qxdPktGeneratorCounterReset(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane);
QXD_STATUS qxdPktGeneratorGetCounter(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t set,
                                     uint64_t *first, uint64_t *second);
QXD_STATUS qxdSetLineSidePRBSPattern(QXD_DEV *dev, uint16_t port, uint16_t lane, uint16_t pattern, uint16_t kind,
                                     uint16_t squareWave);
QXD_STATUS qxdSetHostSidePRBSPattern(QXD_DEV *dev, uint16_t port, uint16_t lane, uint16_t pattern, uint16_t kind,
                                     uint16_t squareWave);
QXD_STATUS qxdSetPRBSEnableTxRx(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t tx, uint16_t rx);
QXD_STATUS qxdPRBSCounterReset(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane);
QXD_STATUS qxdSetPRBSWaitForLock(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t value);
QXD_STATUS qxdGetPRBSWaitForLock(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *value);
QXD_STATUS qxdSetPRBSClearOnRead(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t value);
QXD_STATUS qxdGetPRBSClearOnRead(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *value);
QXD_STATUS qxdGetPRBSLocked(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *value);
QXD_STATUS qxdGetPRBSCounts(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint64_t *first,
                            uint64_t *second, uint64_t *third);
QXD_STATUS qxdSetSquareWave(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t pattern);
QXD_STATUS qxdSetTxPolarity(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t invert,
                            uint16_t softReset);
QXD_STATUS qxdGetTxPolarity(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *invert);
QXD_STATUS qxdSetRxPolarity(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t invert,
                            uint16_t softReset);
QXD_STATUS qxdGetRxPolarity(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *invert);
QXD_STATUS qxdSetTxFFE(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, int16_t pre, int16_t main,
                       int16_t post, uint16_t softReset);
QXD_STATUS qxdGetTxFFE(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, int16_t *pre, int16_t *main,
                       int16_t *post);

/* The indirect SBus and the PHY's SerDes. */
QXD_STATUS qxdExecuteIndirectSBusCmd(QXD_DEV *dev, uint16_t port);
QXD_STATUS qxdIndirectSBusWrite(QXD_DEV *dev, uint16_t port, uint16_t sbusAddr, uint16_t reg, uint16_t dataHigh,
                                uint16_t dataLow, uint16_t *status);
QXD_STATUS qxdIndirectSBusRead(QXD_DEV *dev, uint16_t port, uint16_t sbusAddr, uint16_t reg, uint16_t *dataHigh,
                               uint16_t *dataLow, uint16_t *status);
QXD_STATUS qxdSerdesInterrupt(QXD_DEV *dev, uint16_t port, uint16_t sbusAddr, uint16_t intCode, uint16_t intData,
                              uint16_t *result);
QXD_STATUS qxdSbusInterrupt(QXD_DEV *dev, uint16_t port, uint16_t intCode, uint16_t intData, uint16_t *result,
                            uint16_t *rawLow);
QXD_STATUS qxdSerdesIntWrite(QXD_DEV *dev, uint16_t port, uint16_t addrWord, uint16_t intCode, uint16_t intData);
/* The SBus routine of the PHY's SerDes access library handle (1 done, 0 failed). */
struct _Sdal_t;
unsigned int qxdSerdesMDIO(struct _Sdal_t *handle, unsigned int sbusAddr, unsigned char reg, unsigned char command,
                           unsigned int *data);
QXD_STATUS qxdInitSerdesDev(QXD_DEV *dev);
QXD_STATUS qxdFreeSerdesDev(QXD_DEV *dev);

#ifdef __cplusplus
}
#endif

#endif
