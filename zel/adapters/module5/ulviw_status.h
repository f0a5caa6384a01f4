/* Status values of the iWARP shared code: 0 for success, a negative value
 * for a failure. */
#ifndef ULVIW_STATUS_H
#define ULVIW_STATUS_H

enum ulviw_status_code {
    ULVIW_SUCCESS = 0,
    ULVIW_ERR_PARAM = -5,
    ULVIW_ERR_NO_MEMORY = -9,
    ULVIW_ERR_BAD_PTR = -10,
    ULVIW_ERR_INVALID_QP_ID = -12,
    ULVIW_ERR_INVALID_CQ_ID = -13,
    ULVIW_ERR_INVALID_CEQ_ID = -14,
    ULVIW_ERR_INVALID_SIZE = -16,
    ULVIW_ERR_INVALID_ARP_INDEX = -17,
    ULVIW_ERR_QP_INVALID_MSG_SIZE = -19,
    ULVIW_ERR_QP_TOOMANY_WRS_POSTED = -20,
    ULVIW_ERR_INVALID_FRAG_COUNT = -21,
    ULVIW_ERR_QUEUE_EMPTY = -22,
    ULVIW_ERR_INVALID_PUSH_PAGE_INDEX = -25,
    ULVIW_ERR_INVALID_IMM_DATA_SIZE = -26,
    ULVIW_ERR_TIMEOUT = -27,
    ULVIW_ERR_CQP_COMPL_ERROR = -29,
    ULVIW_ERR_INVALID_VF_ID = -30,
    ULVIW_ERR_INVALID_HMCFN_ID = -31,
    ULVIW_ERR_INVALID_PBLE_INDEX = -34,
    /* The function's SDs cannot hold the objects for the requested QP
     * count even with the PBLE and type-6 counts at their floor. */
    ULVIW_ERR_FPM_QP_COUNT_UNMET = -42,
    ULVIW_ERR_INVALID_QP = -44,
    ULVIW_ERR_PE_DOORBELL_NOT_ENABLED = -47,
    ULVIW_NOT_SUPPORTED = -49,
    ULVIW_ERR_RING_FULL = -51,
    ULVIW_ERR_BAD_STAG = -66,
};

typedef int ulviw_status;

#endif
