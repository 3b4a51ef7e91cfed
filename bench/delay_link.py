#!/usr/bin/python3
"""A link with a fixed delay between two TUN devices, for machines without
netem: every packet read from one device is written to the other DELAY_MS
later, in order.

    bench/delay_link.py NAME_A NAME_B DELAY_MS

Creates both devices in the caller's namespace, prints "ready" once they
exist (the caller then moves them into namespaces and gives them addresses;
the open descriptors follow them) and forwards until stdin closes.
"""
import fcntl
import heapq
import os
import select
import struct
import sys
import time

TUNSETIFF = 0x400454CA
IFF_TUN = 0x0001
IFF_NO_PI = 0x1000


def open_tun(name):
    fd = os.open("/dev/net/tun", os.O_RDWR | os.O_NONBLOCK)
    fcntl.ioctl(fd, TUNSETIFF, struct.pack("16sH", name.encode(), IFF_TUN | IFF_NO_PI))
    return fd


def main():
    name_a, name_b, delay_ms = sys.argv[1], sys.argv[2], float(sys.argv[3])
    delay = delay_ms / 1000.0
    a, b = open_tun(name_a), open_tun(name_b)
    peer = {a: b, b: a}
    print("ready", flush=True)
    stdin = sys.stdin.fileno()
    # (due time, sequence, device, packet): the sequence keeps packets of the
    # same due time in arrival order.
    queue = []
    sequence = 0
    while True:
        now = time.monotonic()
        while queue and queue[0][0] <= now:
            _, _, fd, packet = heapq.heappop(queue)
            try:
                os.write(fd, packet)
            except OSError:
                pass  # the device is down or full: the packet is lost, as on a wire
        timeout = max(0.0, queue[0][0] - time.monotonic()) if queue else 1.0
        ready, _, _ = select.select([a, b, stdin], [], [], timeout)
        if stdin in ready and not os.read(stdin, 4096):
            return
        arrived = time.monotonic()
        for fd in ready:
            if fd == stdin:
                continue
            while True:
                try:
                    packet = os.read(fd, 65536)
                except BlockingIOError:
                    break
                heapq.heappush(queue, (arrived + delay, sequence, peer[fd], packet))
                sequence += 1


if __name__ == "__main__":
    main()
