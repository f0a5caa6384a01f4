# Frames for the 100-gigabit cable test, built with scapy independently of
# the module: a few UDP and TCP frames written to a pcap capture.
import sys

from scapy.all import Ether, IP, TCP, UDP, Raw, wrpcap


def main(capture):
    frames = []
    for i, port in enumerate((4789, 5000, 6081)):
        frames.append(Ether(src="00:1b:21:0a:0b:0c", dst="00:1b:21:01:02:03") /
                      IP(src="192.0.2.1", dst="192.0.2.2", id=i) /
                      UDP(sport=1024 + i, dport=port) / Raw(bytes(range(i, i + 40 + 100 * i))))
    frames.append(Ether(src="00:1b:21:0a:0b:0c", dst="ff:ff:ff:ff:ff:ff") /
                  IP(src="192.0.2.1", dst="192.0.2.255") / TCP(sport=80, dport=8080, flags="S") /
                  Raw(b"x" * 900))
    wrpcap(capture, frames)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
