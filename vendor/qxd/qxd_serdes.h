/* The Quillon PHY's eight SerDes (numbers 1 to 8) through the SerDes access
 * library handle of the record: thin operations that hand one SerDes to the
 * library, the SBus master's sensors, tuning, bit-rate initialisation,
 * loopbacks, the PRBS diagnostic, eye capture and the training log. Every
 * operation fails (QXD_FAIL) for a number outside 1 to 8 or a record without
 * its handle, before any MDIO access. */
#ifndef QXD_SERDES_H
#define QXD_SERDES_H

#include "qxd.h"
#include "sdal.h"
#include "sdal_eye.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QXD_TRAINING_LOG_WORDS 39

QXD_STATUS qxdSerdesGetTxFFE(QXD_DEV *dev, uint16_t serdes, int16_t *pre, int16_t *atten, int16_t *post,
                             int16_t *slew);
QXD_STATUS qxdSerdesSetTxFFE(QXD_DEV *dev, uint16_t serdes, int16_t pre, int16_t atten, int16_t post, int16_t slew);
/* flags: status bits 0, 1, 2, 4, 5 and 9 in this order. */
QXD_STATUS qxdSerdesGetRxDFEStatus(QXD_DEV *dev, uint16_t serdes, uint16_t flags[6]);
/* values: dc, lf, hf, bw, dfe_gain, dfe_gain2. */
QXD_STATUS qxdSerdesGetRxDFE(QXD_DEV *dev, uint16_t serdes, uint16_t values[6]);
QXD_STATUS qxdSerdesGetTxPolarity(QXD_DEV *dev, uint16_t serdes, uint16_t *polarity);
QXD_STATUS qxdSerdesSetTxPolarity(QXD_DEV *dev, uint16_t serdes, uint16_t polarity);
QXD_STATUS qxdSerdesGetRxPolarity(QXD_DEV *dev, uint16_t serdes, uint16_t *polarity);
QXD_STATUS qxdSerdesSetRxPolarity(QXD_DEV *dev, uint16_t serdes, uint16_t polarity);
QXD_STATUS qxdSerdesGetCDRLock(QXD_DEV *dev, uint16_t serdes, uint16_t *lock);
QXD_STATUS qxdSerdesTxInjectError(QXD_DEV *dev, uint16_t serdes, uint16_t errors);
QXD_STATUS qxdSerdesRxInjectError(QXD_DEV *dev, uint16_t serdes, uint16_t errors);
QXD_STATUS qxdSerdesSetRxCmpMode(QXD_DEV *dev, uint16_t serdes, uint16_t mode);
QXD_STATUS qxdSerdesGetRxCmpMode(QXD_DEV *dev, uint16_t serdes, uint16_t *mode);
QXD_STATUS qxdSerdesSetTxPRBS(QXD_DEV *dev, uint16_t serdes, uint16_t selection);
QXD_STATUS qxdSerdesGetTxPRBS(QXD_DEV *dev, uint16_t serdes, uint16_t *selection);
QXD_STATUS qxdSerdesSetTxOutputEnable(QXD_DEV *dev, uint16_t serdes, uint16_t enable);
QXD_STATUS qxdSerdesGetTxOutputEnable(QXD_DEV *dev, uint16_t serdes, uint16_t *enable);
QXD_STATUS qxdSerdesSetTxRxEnable(QXD_DEV *dev, uint16_t serdes, uint16_t tx, uint16_t rx, uint16_t output);
QXD_STATUS qxdSerdesGetTxRxReady(QXD_DEV *dev, uint16_t serdes, uint16_t *tx, uint16_t *rx);
QXD_STATUS qxdSerdesSetTxUserData(QXD_DEV *dev, uint16_t serdes, const int64_t pattern[4]);
QXD_STATUS qxdSerdesGetTxUserData(QXD_DEV *dev, uint16_t serdes, int64_t pattern[4]);
QXD_STATUS qxdSerdesSetRxCmpData(QXD_DEV *dev, uint16_t serdes, uint16_t selection);
QXD_STATUS qxdSerdesGetRxCmpData(QXD_DEV *dev, uint16_t serdes, uint16_t *selection);
QXD_STATUS qxdSerdesGetErrCount(QXD_DEV *dev, uint16_t serdes, uint16_t reset, int64_t *count);
QXD_STATUS qxdSerdesSetRxLoopback(QXD_DEV *dev, uint16_t serdes, uint16_t loopback);
QXD_STATUS qxdSerdesReset(QXD_DEV *dev, uint16_t serdes);
QXD_STATUS qxdSerdesGetRevision(QXD_DEV *dev, uint16_t *serdesRev, uint16_t *sbmRev);
QXD_STATUS qxdSerdesGetTemperature(QXD_DEV *dev, int64_t *sensor0, int64_t *sensor1);
QXD_STATUS qxdSerdesGetVoltage(QXD_DEV *dev, int16_t *v0, int16_t *v1, int16_t *v2);
QXD_STATUS qxdSerdesTune_iCal(QXD_DEV *dev, uint16_t serdes, int dc, int lf, int hf, int bw, int useDefaults);
QXD_STATUS qxdSerdesTune_pCal(QXD_DEV *dev, uint16_t serdes, int mode);
QXD_STATUS qxdSerdesInitBitRate(QXD_DEV *dev, uint16_t serdes, uint16_t divider, uint16_t loopback);
QXD_STATUS qxdSerdesSetLoopback(QXD_DEV *dev, uint16_t serdes, uint16_t kind);
QXD_STATUS qxdSerdesPRBSDiagnostic(QXD_DEV *dev, uint16_t txSerdes, uint16_t rxSerdes, uint16_t divider,
                                   uint16_t loopback, uint16_t cmpMode, uint16_t pattern, int64_t *errors);
QXD_STATUS qxdSerdesGetEye(QXD_DEV *dev, uint16_t serdes, uint16_t dwellClass, uint16_t eyeFlag, uint16_t debugLevel,
                           Kelvra_serdes_eye_data_t *eyeData);
QXD_STATUS qxdSerdesPMDTrainingLog(QXD_DEV *dev, uint16_t serdes, uint32_t log[QXD_TRAINING_LOG_WORDS]);

#ifdef __cplusplus
}
#endif

#endif
