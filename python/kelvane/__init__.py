"""Fingerprint sensor modules on serial ports.

    import kelvane

    with kelvane.Module("/dev/ttyUSB0", baud=115200) as m:
        print(m.info()["device_name"], m.enroll_count())
        m.enroll(5, on_prompt=print)
        assert m.verify(5)
        m.backup("door1")

Module("sim") (or kelvane.simulate()) starts a simulated module in this process, so programs
and their tests run without hardware. kelvane.Store keeps people and their fingers for a site's
modules:

    store = kelvane.Store()                        # KELVANE_STORE, else the user's SQLite file
    store.add_person("Ada Lovelace")
    store.enroll(m, "Ada Lovelace", "right-index", on_prompt=print)
    print(store.identify(m)["person"]["name"])

Failures raise kelvane.Error or one of its subclasses (RefusedError, UsageError, PortError,
FileError, CancelledError, StoreError, UnknownPersonError). The calls release the GIL
while they talk to a module: modules on several ports work in several threads at once.
"""

from ._kelvane import (
    Answer,
    CancelledError,
    Command,
    Error,
    FileError,
    Module,
    PortError,
    Progress,
    Prompt,
    RefusedError,
    Simulator,
    Store,
    StoreError,
    UnknownPersonError,
    UsageError,
    __version__,
    simulate,
)

__all__ = [
    "Answer",
    "CancelledError",
    "Command",
    "Error",
    "FileError",
    "Module",
    "PortError",
    "Progress",
    "Prompt",
    "RefusedError",
    "Simulator",
    "Store",
    "StoreError",
    "UnknownPersonError",
    "UsageError",
    "simulate",
]
