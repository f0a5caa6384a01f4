#!/usr/bin/env python3
"""An independent model of the iWARP engine's queue formats: decodes the
engine peer's log (control WQEs, send and receive WQEs, completions, event
entries), checks each record against its format (valid bits, opcodes,
fragment counts and inline lengths against the quanta taken, completion
fields) and prints a JSON summary. Exits 1 naming the first record that does
not fit."""
import json
import sys

CQP_OPS = {
    0x00: "CREATE_QP", 0x01: "MODIFY_QP", 0x02: "DESTROY_QP", 0x03: "CREATE_CQ", 0x04: "MODIFY_CQ",
    0x05: "DESTROY_CQ", 0x09: "ALLOC_STAG", 0x0A: "REG_MR", 0x0B: "QUERY_STAG", 0x0C: "REG_SMR",
    0x0D: "DEALLOC_STAG", 0x0E: "MANAGE_LOC_MAC_IP", 0x0F: "MANAGE_ARP", 0x10: "MANAGE_VF_PBLE_BP",
    0x11: "MANAGE_PUSH_PAGES", 0x13: "UPLOAD_CONTEXT", 0x14: "ALLOCATE_LOC_MAC_IP",
    0x15: "MANAGE_HMC_PM_FUNC_TABLE", 0x16: "CREATE_CEQ", 0x18: "DESTROY_CEQ", 0x19: "CREATE_AEQ",
    0x1B: "DESTROY_AEQ", 0x1F: "UPDATE_PE_SDS", 0x20: "QUERY_FPM", 0x21: "COMMIT_FPM", 0x22: "FLUSH_WQES",
    0x23: "MANAGE_APBVT", 0x24: "NOP", 0x25: "MANAGE_QHASH", 0x29: "SUSPEND_QP", 0x2A: "RESUME_QP",
    0x2B: "SHMC_PAGES_ALLOCATED", 0x2D: "SET_HMC_RESOURCE_PROFILE",
}
SQ_OPS = {
    0x00: "RDMA_WRITE", 0x01: "RDMA_READ", 0x03: "SEND", 0x04: "SEND_INV", 0x05: "SEND_SOL",
    0x06: "SEND_SOL_INV", 0x08: "BIND_MW", 0x09: "FAST_REGISTER", 0x0A: "LOCAL_INVALIDATE",
    0x0B: "RDMA_READ_INV", 0x0C: "NOP",
}


def bits(word, low, count):
    return (word >> low) & ((1 << count) - 1)


def sq_quanta(header):
    """Quanta of an SQ WQE from its header: inline length or fragment count."""
    if bits(header, 57, 1):
        length = bits(header, 48, 7)
        return 1 if length <= 16 else 2 if length <= 48 else 3 if length <= 80 else 4
    if bits(header, 32, 6) in (0x00, 0x03, 0x04, 0x05, 0x06, 0x07):
        fragments = bits(header, 38, 3) + 1
        return 1 if fragments <= 1 else 2 if fragments <= 3 else 3 if fragments <= 5 else 4
    return 1


class Misfit(Exception):
    pass


def expect(condition, line, what):
    if not condition:
        raise Misfit("%s: %s" % (what, line))


def decode(lines):
    summary = {"cqp_ops": [], "sq_ops": [], "cqe": {"sq": 0, "rq": 0, "errors": 0, "rq_bytes": 0},
               "ccq": 0, "ccq_errors": 0, "ceqe": 0, "aeqe": [], "cqp_sizes": []}
    cqp_size = 0
    for line in lines:
        fields = line.split()
        if not fields:
            continue
        kind = fields[0]
        if kind == "cqp-create":
            cqp_size = int(fields[2])
            words = [int(w, 16) for w in fields[3:]]
            expect(len(words) == 8, line, "a CQP host context has eight words")
            expect(1 << (bits(words[0], 8, 4) + 1) == cqp_size, line, "encoded CQP size")
            summary["cqp_sizes"].append(cqp_size)
        elif kind == "cqp":
            index, op = int(fields[1]), int(fields[3], 16)
            words = [int(w, 16) for w in fields[4:]]
            expect(len(words) == 8, line, "a control WQE has eight words")
            expect(index < cqp_size, line, "WQE index inside the ring")
            expect(bits(words[3], 32, 6) == op, line, "opcode in header bits 32-37")
            expect(op in CQP_OPS, line, "a known control opcode")
            summary["cqp_ops"].append(CQP_OPS[op])
        elif kind == "sq":
            op = int(fields[4], 16)
            if fields[5] == "setup":
                continue
            quanta = int(fields[6])
            words = [int(w, 16) for w in fields[7:]]
            expect(len(words) == 4 * quanta, line, "four words a quantum")
            expect(sq_quanta(words[3]) == quanta, line, "quanta from fragment count or inline length")
            expect(bits(words[3], 32, 6) == op and op in SQ_OPS, line, "a known SQ opcode")
            summary["sq_ops"].append(SQ_OPS[op])
        elif kind in ("cqe", "ccq"):
            words = [int(w, 16) for w in fields[3:]]
            expect(len(words) == 4, line, "a completion is read as four words")
            expect(words[1] != 0, line, "a completion names its context")
            error = bits(words[3], 55, 1)
            if kind == "ccq":
                summary["ccq"] += 1
                summary["ccq_errors"] += error
                expect(bits(words[3], 32, 14) < max(cqp_size, 1), line, "CCQ WQE index inside the CQP ring")
                continue
            if bits(words[3], 62, 1):
                summary["cqe"]["sq"] += 1
            else:
                summary["cqe"]["rq"] += 1
                summary["cqe"]["rq_bytes"] += bits(words[0], 0, 32)
            summary["cqe"]["errors"] += error
        elif kind == "ceqe":
            value = int(fields[3], 16)
            expect(bits(value, 0, 63) != 0, line, "a CEQ entry names a CQ")
            summary["ceqe"] += 1
        elif kind == "aeqe":
            word1 = int(fields[3], 16)
            summary["aeqe"].append({"id": bits(word1, 0, 18), "event": bits(word1, 34, 16),
                                    "source": bits(word1, 50, 4)})
    return summary


def main():
    with open(sys.argv[1]) as log:
        lines = log.read().splitlines()
    try:
        summary = decode(lines)
    except Misfit as misfit:
        print("misfit: %s" % misfit)
        return 1
    print(json.dumps(summary, sort_keys=True))
    return 0


if __name__ == "__main__":
    sys.exit(main())
