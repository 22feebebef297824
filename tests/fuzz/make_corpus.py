#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets: valid module answers, one file per case.

    tests/fuzz/make_corpus.py            # rewrites tests/fuzz/corpus/<target>/

The layouts of the control bytes in front of the packets are those documented at the top of
each *_fuzzer.cpp. Packets: 16-bit little-endian words; the checksum is the 16-bit sum of every
byte before it.
"""
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

PREFIX_RCM, PREFIX_RCM_DATA = 0x55AA, 0x5AA5

CODES = [  # the order of FUZZ_CODES in support/FuzzInput.h
    0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107, 0x108, 0x109, 0x10A, 0x10B, 0x10C, 0x10D,
    0x10E, 0x10F, 0x110, 0x111, 0x112, 0x113, 0x114, 0x115, 0x116, 0x117, 0x118, 0x119, 0x11A,
    0x11B, 0x11C, 0x11D, 0x11E, 0x121, 0x124, 0x125, 0x128, 0x129, 0x12C, 0x130, 0x150, 0x160,
    0x23, 0x24,
]
MODELS = ["", "KT06", "KT41", "KT63A", "PLX340T", "PLX290"]


def w(v):
    return struct.pack("<H", v & 0xFFFF)


def sel(code):
    return CODES.index(code)


def model(name):
    return MODELS.index(name)


def seal(p):
    return bytes(p) + w(sum(p))


def resp(code, ret=0, dat=0, dat2=None, body=None):
    """A 24-byte response packet."""
    p = bytearray(22)
    p[0:2] = w(PREFIX_RCM)
    p[2:4] = w(code)
    p[4:6] = w(4 if dat2 is None else 6)
    p[6:8] = w(ret)
    p[8:10] = w(dat)
    if dat2 is not None:
        p[10:12] = w(dat2)
    if body is not None:
        p[8:8 + len(body)] = body
    return seal(p)


def data(code, payload=b"", ret=0):
    """A response data packet: RET, then the payload; LEN counts both."""
    p = bytearray(w(PREFIX_RCM_DATA) + w(code) + w(2 + len(payload)) + w(ret) + payload)
    return seal(p)


def data_answer(code, ret=0, dat=0):
    """The response data packet that answers a sending data phase."""
    return data(code, w(dat), ret)


def pattern(n, seed=0):
    return bytes((i * 7 + seed) & 0xFF for i in range(n))


class Corpus:
    def __init__(self, target):
        self.dir = os.path.join(HERE, "corpus", target)
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.dir)

    def add(self, name, content):
        with open(os.path.join(self.dir, name), "wb") as f:
            f.write(content)


def exchange():
    c = Corpus("exchange_fuzzer")

    def case(name, op, code, wire, mdl="KT06", tsize=496, fto=0, first_len=0):
        c.add(name, bytes([op, sel(code)]) + w(code) + bytes([model(mdl)]) + w(tsize + 2)
              + bytes([fto]) + w(first_len) + wire)

    # ReceiveAck and SendCommand: one answer per code.
    for code in CODES:
        case("ack-%03x" % code, 0, code, resp(code, 0, 1))
    case("send-verify", 3, 0x101, resp(0x101, 0, 7), fto=5)
    case("send-unsupported", 3, 0x10D, resp(0x160, 1, 0x10D))
    case("ack-progress", 0, 0x103, resp(0x103, 0, 0xFFF1))
    # Receiving data phases.
    case("read-template", 1, 0x10A, data(0x10A, w(3) + pattern(496)))
    case("read-template-plx", 2, 0x10A,
         data(0x10A, w(3) + pattern(498)) + data(0x10A, w(3) + pattern(496, 1)),
         mdl="PLX340T", tsize=996)
    case("enroll-data", 1, 0x119, data(0x119, pattern(496)))
    case("feature-data-two", 2, 0x11A, data(0x11A, pattern(300)) + data(0x11A, pattern(198, 2)),
         mdl="KT41")
    case("image-packet", 2, 0x12C, data(0x12C, pattern(498)))
    case("cancelled-data", 1, 0x11A, data(0x130, w(0x41), ret=1))
    case("data-refused", 1, 0x10A, data(0x10A, w(0x13), ret=1))
    # Sending data phases and their answers.
    case("write-template", 4, 0x10B, data_answer(0x10B, 0, 3), first_len=500)
    case("write-template-plx", 4, 0x10B, data_answer(0x10B, 0, 3), mdl="PLX290", tsize=1494,
         first_len=500)
    case("verify-downloaded", 4, 0x11B, data_answer(0x11B, 0, 0), first_len=498)
    case("identify-downloaded", 4, 0x11C, data_answer(0x11C, 0, 0xA1), first_len=500)


def result_display():
    c = Corpus("result_display_fuzzer")

    def case(name, code, packet, rest=b"", flags=0, mdl="KT06", tsize=496, width=256, height=288,
             fto=0):
        c.add(name, bytes([sel(code)]) + w(code) + bytes([flags, model(mdl), fto]) + w(tsize + 2)
              + w(width - 1) + w(height - 1) + w(len(packet)) + packet + rest)

    for code in CODES:
        case("ok-%03x" % code, code, resp(code, 0, 1, 2))
    for code, dat in [(0x101, 0x11), (0x103, 0x21), (0x103, 0x19), (0x125, 0x12), (0x10A, 0x13),
                      (0x10B, 0x19), (0x12C, 0x23)]:
        case("fail-%03x-%02x" % (code, dat), code, resp(code, 1, dat, 7))
    case("device-name", 0x121, resp(0x121, 0, 0, body=b"PLX340T\0\0\0\0\0\0\0"))
    case("firmware", 0x112, resp(0x112, 0, 0x0312))
    case("baud", 0x114, resp(0x114, 0, 8))
    case("enroll-progress", 0x103, resp(0x103, 0, 0xFFF1), flags=1,
         rest=resp(0x103, 0, 0xFFF2) + resp(0x103, 0, 0xFFF3) + resp(0x103, 0, 0xFFF4)
         + resp(0x103, 0, 5))
    case("identify-free", 0x125, resp(0x125, 0, 2), flags=1,
         rest=resp(0x125, 1, 0x12) + resp(0x125, 1, 0x41))
    case("verify-release", 0x101, resp(0x101, 0, 0xFFF4), flags=1, rest=resp(0x101, 0, 1))
    case("unsupported", 0x160, resp(0x160, 1, 0x109), flags=2)
    case("failed-exchange", 0x107, resp(0x107, 0, 1), flags=3)
    case("read-template-data", 0x10A, data(0x10A, w(3) + pattern(496)))
    case("feature-data", 0x11A, data(0x11A, pattern(496)), flags=2, mdl="KT41")
    case("identify-downloaded", 0x11C, data_answer(0x11C, 0, 0xA1))
    case("image-saved", 0x12C, resp(0x12C, 0, 7, 3), flags=4, width=7, height=3)
    case("image-tall", 0x12C, resp(0x12C, 0, 1, 300), flags=4, width=1, height=300)


def dialog_commands():
    c = Corpus("dialog_commands_fuzzer")

    def case(name, row, wire, param=1, flags=0, mdl="KT06", fto=0, choice=1):
        c.add(name, bytes([row, model(mdl), fto, flags]) + w(param) + bytes([choice]) + wire)

    rows = [0x101, 0x102, 0x125, 0x103, 0x104, 0x129, 0x105, 0x106, 0x107, 0x128, 0x108, 0x109,
            0x10A, 0x10B, 0x10C, 0x10D, 0x10E, 0x10F, 0x110, 0x111, 0x112, 0x113, 0x114, 0x115,
            0x116, 0x117, 0x118, 0x119, 0x11A, 0x11B, 0x11C, 0x121, 0x11D, 0x11E, 0x12C]
    simple_param = {0x10C: 3, 0x10E: 5, 0x110: 9, 0x115: 1}
    for row, code in enumerate(rows):
        if code in (0x103, 0x129, 0x118, 0x10A, 0x10B, 0x119, 0x11A, 0x11B, 0x11C, 0x12C):
            continue
        case("row%02d-%03x" % (row, code), row, resp(code, 0, 1, 2),
             param=simple_param.get(code, 1))
    for row, code in [(3, 0x103), (5, 0x129)]:
        case("row%02d-progress" % row, row,
             resp(code, 0, 0xFFF1) + resp(code, 0, 0xFFF2) + resp(code, 1, 0x21)
             + resp(code, 0, 0xFFF3) + resp(code, 0, 0xFFF4) + resp(code, 0, 4), param=4)
    case("row26-ram", 26, resp(0x118, 0, 0xFFF1) + resp(0x118, 0, 0xFFF4) + resp(0x118, 0, 0))
    case("row12-read", 12, resp(0x10A, 0, 500) + data(0x10A, w(3) + pattern(496)), param=3)
    case("row12-read-plx", 12,
         resp(0x10A, 0, 1000) + data(0x10A, w(3) + pattern(498)) + data(0x10A, w(3) + pattern(500)),
         param=3, mdl="PLX340T")
    case("row13-write", 13, resp(0x10B, 0, 0) + data_answer(0x10B, 0, 3), param=3)
    case("row13-write-plx", 13, resp(0x10B, 0, 0) + data_answer(0x10B, 0, 3), param=3, flags=1,
         mdl="PLX340T")
    case("row27-enroll-data", 27, resp(0x119, 0, 498) + data(0x119, pattern(496)), flags=8)
    case("row28-feature", 28, resp(0x11A, 0, 498) + data(0x11A, pattern(496)), fto=2)
    case("row30-identify", 30, resp(0x11C, 0, 0) + data_answer(0x11C, 0, 0xA1)
         + data_answer(0x11C, 0, 2))
    case("row34-image", 34, resp(0x12C, 0, 16, 8) + data(0x12C, pattern(128)), flags=32)
    case("row34-image-two", 34, resp(0x12C, 0, 30, 20) + data(0x12C, pattern(498))
         + data(0x12C, pattern(102)))
    case("row35-upload", 35, resp(0x128, 0, 2) + resp(0x108, 0, 0) + resp(0x108, 0, 1)
         + resp(0x10A, 0, 500) + data(0x10A, w(2) + pattern(496)) + resp(0x108, 0, 1)
         + resp(0x10A, 0, 500) + data(0x10A, w(3) + pattern(496, 3)), flags=16)
    case("row36-download", 36, resp(0x106, 0, 3) + resp(0x10B, 0, 0) + data_answer(0x10B, 0, 1)
         + resp(0x10B, 0, 0) + data_answer(0x10B, 0, 2))
    case("connect", 37, resp(0x150) + resp(0x10D, 0, 3) + resp(0x10F, 0, 5)
         + resp(0x121, 0, 0, body=b"PLX290\0"))
    case("led", 38, resp(0x124, 0, 0))


def backup_folder():
    c = Corpus("backup_folder_fuzzer")

    def case(name, mdl, flags, entries, text=b""):
        body = bytes([MODELS.index(mdl), flags, len(entries)])
        for kind, number, size in entries:
            body += bytes([kind]) + w(number) + w(size)
        c.add(name, body + text)

    case("whole_kt06", "KT06", 0, [(0, 1, 498), (0, 5, 498), (0, 9, 498)])
    case("whole_plx", "PLX290", 0, [(0, 1, 10082), (0, 100, 10082)])
    case("beyond_last_slot", "PLX290", 1, [(0, 1, 10082), (0, 150, 10082)])
    case("five_digits", "KT06", 0, [(0, 1, 498), (1, 2, 498)])
    case("other_names", "KT06", 0, [(0, 1, 498), (3, 2, 10)])
    case("no_manifest_forced", "KT06", 3, [(0, 1, 498), (0, 2, 812)])
    case("spoilt_file", "KT06", 8, [(0, 1, 498), (0, 2, 498)])
    case("empty", "KT06", 2, [])
    case("manifest_text", "KT06", 4, [(0, 1, 498)],
         b'{"format":"kelvane-backup","version":2,"complete":true,"device_name":"KT06",'
         b'"model":"KT06","template_size":496,"count":1,"created_utc":"",'
         b'"files":[{"name":"0001.fpt","slot":1,"size":498,"sha256":"00"}],"not_saved":[]}')
    case("manifest_v1", "KT06", 4, [],
         b'{"format":"kelvane-backup","version":1,"device_name":"","model":"","template_size":496,'
         b'"count":0,"files":[]}')


def store_import():
    c = Corpus("store_import_fuzzer")

    def case(name, mdl, flags, entries, people, fingers, names, text=b""):
        body = bytes([MODELS.index(mdl), flags, len(entries)])
        for kind, number, size in entries:
            body += bytes([kind]) + w(number) + w(size)
        body += bytes([people, len(fingers)])
        for person, finger, slot in fingers:
            body += bytes([person, finger]) + w(slot)
        c.add(name, body + w(len(names)) + names + text)

    kt06 = [(0, 1, 498), (0, 2, 498), (0, 5, 498)]
    case("adopted", "KT06", 0, kt06, 2, [],
         b"slot,name,finger\r\n1,Ada Lovelace,right-index\n5,\"Grace Hopper\",left-thumb\n")
    case("already_and_held", "KT06", 0, kt06, 3, [(0, 0x80 | 6, 1), (1, 0, 9)],
         b"1,Ada Lovelace,right-index\n2,Grace Hopper,left-index\n")
    case("plx_utf8_name", "PLX290", 0, [(0, 1, 10082), (0, 100, 10082)], 3, [],
         b"\xef\xbb\xbf100,\xe5\xbc\xa0\xe4\xb8\x89,right index\n")
    case("unknown_slot", "KT06", 0, kt06, 2, [], b"3,Ada Lovelace,right-index\n")
    case("unknown_name", "KT06", 0, kt06, 1, [], b"1,Grace Hopper,right-index\n")
    case("slot_twice", "KT06", 0, kt06, 2, [], b"1,Ada Lovelace,right-index\n1,Grace Hopper,left-thumb\n")
    case("control_byte", "KT06", 0, kt06, 2, [], b"1,Ada\x1b[2J,right-index\n")
    case("bad_utf8", "KT06", 0, kt06, 2, [], b"1,Ren\xe9,right-index\n")
    case("bad_finger", "KT06", 0, kt06, 2, [], b"1,Ada Lovelace,right-pinky\n")
    case("open_quote", "KT06", 0, kt06, 2, [], b'1,"Ada Lovelace,right-index\n')
    case("no_manifest", "KT06", 2, kt06, 2, [], b"1,Ada Lovelace,right-index\n")
    case("model_differs", "KT06", 4, kt06, 2, [], b"1,Ada Lovelace,right-index\n")
    case("spoilt_file", "KT06", 8, kt06, 2, [], b"1,Ada Lovelace,right-index\n")
    case("manifest_text", "KT06", 1, [(0, 1, 498)], 1, [], b"1,Ada Lovelace,right-index\n",
         b'{"format":"kelvane-backup","version":2,"complete":true,"device_name":"KT06",'
         b'"model":"KT06","template_size":496,"count":1,"created_utc":"",'
         b'"files":[{"name":"0001.fpt","slot":1,"size":498,"sha256":"00"}],"not_saved":[]}')


if __name__ == "__main__":
    exchange()
    backup_folder()
    store_import()
    result_display()
    dialog_commands()
