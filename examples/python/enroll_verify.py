#!/usr/bin/python3
"""Enrols a finger into a slot and verifies it.

    enroll_verify.py [PORT] [SLOT]      PORT: /dev/ttyUSB0, ttyUSB0 or sim (the default)
"""
import sys

import kelvane


def main():
    port = sys.argv[1] if len(sys.argv) > 1 else "sim"
    with kelvane.Module(port) as module:
        slot = int(sys.argv[2]) if len(sys.argv) > 2 else module.send(kelvane.Command.GET_EMPTY_ID).dat
        print(f"{module.info()['device_name']}: enrolling into slot {slot}")
        module.enroll(slot, on_prompt=lambda prompt: print(" ", prompt))
        print("Place the same finger again to verify.")
        if module.verify(slot, on_prompt=lambda prompt: print(" ", prompt)):
            print(f"slot {slot}: verified")
            return 0
        print(f"slot {slot}: the finger does not match")
        return 1


if __name__ == "__main__":
    try:
        sys.exit(main())
    except kelvane.Error as error:
        sys.exit(f"enroll_verify: {error}")
