# Independent readers of the packet builder's frames, for the packet tests:
# tshark's expert summary, scapy's decoding, scapy-written frames, and the
# CRC-32 / CRC-32c references of zlib and crcmod. Output goes to a file.
import json
import subprocess
import sys
import zlib


# Extra arguments "decode:<rule>" become tshark's "-d <rule>" (decode as).
def decode_rules(arguments):
    argv = []
    for argument in arguments:
        if argument.startswith("decode:"):
            argv += ["-d", argument[len("decode:"):]]
    return argv


def tshark_expert(capture, out, *decodes):
    argv = ["/usr/bin/tshark", "-r", capture, "-o", "ip.check_checksum:TRUE", "-o", "tcp.check_checksum:TRUE",
            "-o", "udp.check_checksum:TRUE", "-o", "sctp.checksum:crc32c", "-z", "expert", "-q"]
    argv += decode_rules(decodes)
    with open(out, "w") as f:
        return subprocess.run(argv, stdout=f, stderr=subprocess.STDOUT).returncode


def tshark_fields(capture, out, *fields):
    argv = ["/usr/bin/tshark", "-r", capture, "-T", "fields"] + decode_rules(fields)
    for field in fields:
        if not field.startswith("decode:"):
            argv += ["-e", field]
    with open(out, "w") as f:
        return subprocess.run(argv, stdout=f, stderr=subprocess.DEVNULL).returncode


def scapy_read(capture, out):
    from scapy.all import rdpcap, Ether, IP, IPv6, TCP, UDP, SCTP, SCTPChunkData
    frames = []
    for packet in rdpcap(capture):
        f = {"length": len(packet), "type": packet[Ether].type}
        if IP in packet:
            ip = packet[IP]
            f.update(ip_len=ip.len, proto=ip.proto, ihl=ip.ihl, ttl=ip.ttl, src=ip.src, dst=ip.dst,
                     options=bytes(packet)[14 + 20:14 + ip.ihl * 4].hex())
        if IPv6 in packet:
            f.update(hlim=packet[IPv6].hlim, src6=packet[IPv6].src, plen=packet[IPv6].plen)
        if TCP in packet:
            f.update(dataofs=packet[TCP].dataofs, sport=packet[TCP].sport, dport=packet[TCP].dport)
        if UDP in packet:
            f.update(sport=packet[UDP].sport, dport=packet[UDP].dport, udp_len=packet[UDP].len)
        if SCTP in packet:
            f.update(sport=packet[SCTP].sport, dport=packet[SCTP].dport)
            if SCTPChunkData in packet:
                chunk = packet[SCTPChunkData]
                f.update(chunk_len=chunk.len, chunk_data=len(chunk.data))
        frames.append(f)
    with open(out, "w") as f:
        json.dump(frames, f)


def scapy_write(capture):
    # Frames of the layer-2 kinds the classifier tells apart.
    from scapy.all import wrpcap, Ether, Dot1Q, Dot3, LLC, SNAP, IP, IPv6, TCP, UDP, Raw
    frames = [
        Ether(type=0x0800) / IP() / UDP() / Raw(b"x" * 20),
        Ether(type=0x86DD) / IPv6() / TCP(),
        Ether(type=0x8887) / Raw(b"\0" * 50),
        Ether(type=0x88F7) / Raw(b"\0" * 50),
        Dot3() / LLC(dsap=0xAA, ssap=0xAA, ctrl=3) / SNAP(code=0x0800) / IP() / TCP(),
        Dot3() / LLC(dsap=0x42, ssap=0x42, ctrl=3) / Raw(b"\0" * 40),
        Ether() / Dot1Q(vlan=5) / IP() / TCP(),
        Ether() / Dot1Q(vlan=5, type=0x88F7) / Raw(b"\0" * 50),
        Ether() / Dot1Q(vlan=5, type=0x8906) / Raw(b"\0" * 60),
        Ether() / Dot1Q(vlan=5, type=48) / LLC(dsap=0xAA, ssap=0xAA, ctrl=3) / SNAP(code=0x0800) / IP(),
        Ether() / Dot1Q(vlan=5, type=43) / LLC(dsap=0x42, ssap=0x42, ctrl=3) / Raw(b"\0" * 40),
    ]
    wrpcap(capture, frames)


def crcs(data_file, out):
    import crcmod.predefined
    crc32c = crcmod.predefined.mkCrcFun("crc-32c")
    with open(data_file, "rb") as f:
        blob = f.read()
    lines = []
    at = 0
    while at + 4 <= len(blob):
        size = int.from_bytes(blob[at:at + 4], "little")
        data = blob[at + 4:at + 4 + size]
        at += 4 + size
        lines.append("%08x %08x" % (zlib.crc32(data), crc32c(data)))
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    command, arguments = sys.argv[1], sys.argv[2:]
    result = {"tshark-expert": tshark_expert, "tshark-fields": tshark_fields, "scapy-read": scapy_read,
              "scapy-write": scapy_write, "crcs": crcs}[command](*arguments)
    sys.exit(result or 0)
