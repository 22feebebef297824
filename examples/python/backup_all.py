#!/usr/bin/python3
"""Backs up every module attached, each into a folder of its own, all at once.

    backup_all.py DIR [PORT...]

Without PORTs it takes every USB and ACM serial adapter (/dev/ttyUSB*, /dev/ttyACM*). Each
module is backed up in a thread of its own: the library releases the GIL while it talks to a
module, so they run side by side. DIR/<port name> receives each backup (whole or not at all).
"""
import glob
import os
import sys
import threading

import kelvane


def folder_name(port):
    return os.path.basename(port).replace(":", "-")


def back_up(port, folder, results):
    try:
        with kelvane.Module(port) as module:
            backup = module.backup(folder)
        results[port] = f"{len(backup['slots'])} templates into {backup['folder']}"
    except kelvane.Error as error:
        results[port] = f"FAILED ({error.kind}): {error}"


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__.strip())
    target = sys.argv[1]
    ports = sys.argv[2:] or sorted(glob.glob("/dev/ttyUSB*") + glob.glob("/dev/ttyACM*"))
    if not ports:
        sys.exit("backup_all: no serial adapter found; name the ports")
    names = [folder_name(port) for port in ports]
    folders = [os.path.join(target, name if names.count(name) == 1 else f"{name}-{n}")
               for n, name in enumerate(names, 1)]
    results = {}
    threads = [threading.Thread(target=back_up, args=(port, folder, results))
               for port, folder in zip(ports, folders)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for port in ports:
        print(f"{port}: {results[port]}")
    return 0 if all(not r.startswith("FAILED") for r in results.values()) else 1


if __name__ == "__main__":
    sys.exit(main())
