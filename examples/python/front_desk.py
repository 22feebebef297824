#!/usr/bin/python3
"""A front desk and its door: a visitor is added to the store and enrols a finger by name, and
the door's module names them when they put the finger on it.

    front_desk.py NAME [--port PORT] [--store URL] [--finger FINGER] [--external-id ID]

PORT: /dev/ttyUSB0, ttyUSB0 or sim (the default). The store is --store, else KELVANE_STORE, else
the user's own (~/.local/share/kelvane/store.db); against a simulated module without --store the
script keeps a store of its own in a temporary folder, so that a try leaves nothing behind.
"""
import argparse
import contextlib
import sys
import tempfile

import kelvane


def open_store(url, port, stack):
    if url is None and port.startswith("sim"):
        folder = stack.enter_context(tempfile.TemporaryDirectory(prefix="front-desk-"))
        return kelvane.Store(f"sqlite:{folder}/store.db", key_file=f"{folder}/store.key")
    return kelvane.Store(url)


def main():
    parser = argparse.ArgumentParser(description="Enrol a visitor by name, then identify them at the door.")
    parser.add_argument("name")
    parser.add_argument("--port", default="sim")
    parser.add_argument("--store")
    parser.add_argument("--finger", default="right-index")
    parser.add_argument("--external-id")
    args = parser.parse_args()

    with contextlib.ExitStack() as stack:
        store = open_store(args.store, args.port, stack)
        module = stack.enter_context(kelvane.Module(args.port))
        if not any(person["name"] == args.name for person in store.people()):
            store.add_person(args.name, external_id=args.external_id)
        print(f"Desk: {args.name}, please place your {args.finger.replace('-', ' ')} three times.")
        finger = store.enroll(module, args.name, args.finger, on_prompt=lambda prompt: print(" ", prompt.text))
        print(f"Desk: enrolled into slot {finger['slot']} on {finger['enrolled_on']}.")

        print("Door: place a finger.")
        match = store.identify(module, on_prompt=lambda prompt: print(" ", prompt.text))
        if match is None:
            print("Door: no template matches this finger.")
            return 1
        if match["person"] is None:
            print(f"Door: slot {match['slot']} is no one the store knows.")
            return 1
        print(f"Door: welcome, {match['person']['name']} ({match['finger']}, slot {match['slot']}).")
        return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except kelvane.Error as error:
        sys.exit(f"front_desk: {error}")
