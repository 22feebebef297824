#!/usr/bin/python3
"""A scripted peer of the host: the Upload All Templates procedure in a few lines of Python with
pyserial (Debian's python3-serial), for comparison with the host.

  peer_upload.py PORT upload FOLDER [REPEAT]   Get Enroll Count, Get Template Status per slot,
                                               Read Template with its data packets, one file
                                               per template; one JSON line per run
  peer_upload.py PORT turnaround SECONDS       Get Enroll Count as often as it can; one JSON line
"""
import json
import os
import struct
import sys
import time

import serial

PREFIX_CMD = 0xAA55
PREFIX_RCM = 0x55AA
PREFIX_RCM_DATA = 0x5AA5
CMD_GET_TEMPLATE_STATUS = 0x108
CMD_READ_TEMPLATE = 0x10A
CMD_GET_ENROLL_COUNT = 0x128
MAX_TEMPLATE_NO = 3000


class Peer:
    def __init__(self, port):
        self.port = serial.Serial(port, 115200, timeout=15)
        self.port.reset_input_buffer()
        self.bytes_out = 0
        self.bytes_in = 0

    def read(self, count):
        data = self.port.read(count)
        self.bytes_in += len(data)
        if len(data) != count:
            raise IOError("short read: %d of %d bytes" % (len(data), count))
        return data

    def command(self, code, param=None):
        body = struct.pack("<HHH", PREFIX_CMD, code, 2 if param is not None else 0)
        body += struct.pack("<H", param or 0) + bytes(14)
        packet = body + struct.pack("<H", sum(body) & 0xFFFF)
        self.port.write(packet)
        self.bytes_out += len(packet)
        answer = self.read(24)
        prefix, rcm, _, ret, dat = struct.unpack_from("<HHHHH", answer)
        if prefix != PREFIX_RCM or rcm != code or struct.unpack_from("<H", answer, 22)[0] != sum(answer[:22]) & 0xFFFF:
            raise IOError("bad response to 0x%X" % code)
        return ret, dat

    def data_packet(self, code):
        head = self.read(6)
        prefix, rcm, length = struct.unpack("<HHH", head)
        rest = self.read(length + 2)
        packet = head + rest
        if prefix != PREFIX_RCM_DATA or rcm != code or struct.unpack_from("<H", packet, 6 + length)[0] != sum(packet[:6 + length]) & 0xFFFF:
            raise IOError("bad data packet of 0x%X" % code)
        return packet, length

    def read_template(self, n):
        ret, announced = self.command(CMD_READ_TEMPLATE, n)
        if ret != 0:
            return None
        expected = announced - 4  # template bytes; the record is 2 longer
        data = bytearray()
        while True:
            packet, length = self.data_packet(CMD_READ_TEMPLATE)
            if struct.unpack_from("<H", packet, 6)[0] != 0:
                return None
            data += packet[10:6 + length]
            if len(data) >= expected:
                return bytes(data[:expected + 2])
            expected += 2

    def upload_all(self, folder):
        ret, remaining = self.command(CMD_GET_ENROLL_COUNT)
        files = 0
        n = 1
        while ret == 0 and n <= MAX_TEMPLATE_NO and remaining > 0:
            status_ret, occupied = self.command(CMD_GET_TEMPLATE_STATUS, n)
            if status_ret == 0 and occupied:
                record = self.read_template(n)
                if record is not None:
                    with open(os.path.join(folder, "%04d.fpt" % n), "wb") as f:
                        f.write(record)
                    files += 1
                    remaining -= 1
            n += 1
        return files


def main():
    port, mode = sys.argv[1], sys.argv[2]
    peer = Peer(port)
    if mode == "upload":
        folder = sys.argv[3]
        repeat = int(sys.argv[4]) if len(sys.argv) > 4 else 1
        os.makedirs(folder, exist_ok=True)
        for run in range(repeat):
            for name in os.listdir(folder):
                if name.endswith(".fpt"):
                    os.unlink(os.path.join(folder, name))
            peer.bytes_out = peer.bytes_in = 0
            t0 = time.perf_counter()
            files = peer.upload_all(folder)
            seconds = time.perf_counter() - t0
            print(json.dumps({"op": "peer-upload", "run": run, "seconds": seconds, "files": files,
                              "bytes_out": peer.bytes_out, "bytes_in": peer.bytes_in}), flush=True)
    elif mode == "turnaround":
        duration = float(sys.argv[3])
        count = 0
        t0 = time.perf_counter()
        while time.perf_counter() - t0 < duration:
            peer.command(CMD_GET_ENROLL_COUNT)
            count += 1
        seconds = time.perf_counter() - t0
        print(json.dumps({"op": "peer-turnaround", "commands": count, "seconds": seconds,
                          "per_second": count / seconds}), flush=True)
    else:
        sys.exit("unknown mode " + mode)


if __name__ == "__main__":
    main()
