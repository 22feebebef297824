#!/usr/bin/python3
"""A production line's check of one module: it answers and identifies, enrols a finger into a
free slot, verifies and identifies it, clears the slot, and prints PASS or FAIL.

    production_check.py [PORT]      PORT: /dev/ttyUSB0, ttyUSB0 or sim (the default)

Exit code 0 for PASS, 1 for FAIL.
"""
import sys

import kelvane


def check(module):
    info = module.info()
    print(f"module {info['device_name']} ({info['model']}), F/W {info['fw_version']}, "
          f"{info['enroll_count']} of {info['slot_count']} slots used")
    slot = module.send(kelvane.Command.GET_EMPTY_ID).dat
    try:
        module.enroll(slot, on_prompt=lambda prompt: print(" ", prompt))
        if not module.verify(slot):
            return f"the finger enrolled into slot {slot} does not verify"
        found = module.identify()
        if found != slot:
            return f"identify found slot {found}, not {slot}"
    finally:
        module.clear(slot)
    if slot in module.slots():
        return f"slot {slot} is not empty after the clear"
    return None


def main():
    port = sys.argv[1] if len(sys.argv) > 1 else "sim"
    try:
        with kelvane.Module(port) as module:
            problem = check(module)
    except kelvane.Error as error:
        problem = f"{error} ({error.kind})"
    print(f"FAIL: {problem}" if problem else "PASS")
    return 1 if problem else 0


if __name__ == "__main__":
    sys.exit(main())
