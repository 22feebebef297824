# Type stubs of the package kelvane (the compiled kelvane._kelvane and its re-exports).
import enum
import os
from types import TracebackType
from typing import Callable, Literal, Optional, TypedDict, Union

__version__: str

_Path = Union[str, os.PathLike[str]]
_Bytes = Union[bytes, bytearray, memoryview]

class Error(Exception):
    """A failure of the module, its port or a file."""
    kind: Literal["", "refused", "usage", "port", "file", "interrupted", "store"]
    result_code: Optional[int]

class RefusedError(Error):
    """The module refused, lacks the command, or the data does not fit its model."""

class UsageError(Error, ValueError):
    """A value out of range, or a call on a closed module."""

class PortError(Error):
    """The port cannot be opened, or the module gave no valid answer on it."""

class FileError(Error):
    """A file or folder cannot be read or written, or is no whole backup."""

class CancelledError(Error):
    """Module.cancel() ended the call."""

class StoreError(Error):
    """The store failed: unreachable, no store, locked, the key file, a template, a name."""

class UnknownPersonError(StoreError, KeyError):
    """No person of that name is in the store."""

class Command(enum.IntEnum):
    """The module's commands that Module.send() runs."""
    VERIFY = 0x101
    IDENTIFY = 0x102
    ENROLL = 0x103
    ENROLL_ONE_TIME = 0x104
    CLEAR_TEMPLATE = 0x105
    CLEAR_ALL_TEMPLATE = 0x106
    GET_EMPTY_ID = 0x107
    GET_TEMPLATE_STATUS = 0x108
    GET_BROKEN_TEMPLATE = 0x109
    SET_SECURITY_LEVEL = 0x10C
    GET_SECURITY_LEVEL = 0x10D
    SET_FINGER_TIME_OUT = 0x10E
    GET_FINGER_TIME_OUT = 0x10F
    SET_DEVICE_ID = 0x110
    GET_DEVICE_ID = 0x111
    GET_FW_VERSION = 0x112
    FINGER_DETECT = 0x113
    SET_BAUD_RATE = 0x114
    SET_DUPLICATION_CHECK = 0x115
    GET_DUPLICATION_CHECK = 0x116
    ENTER_STANDBY_MODE = 0x117
    ENROLL_AND_STORE_IN_RAM = 0x118
    SET_OPERATION_MODE = 0x11D
    GET_OPERATION_MODE = 0x11E
    GET_DEVICE_NAME = 0x121
    IDENTIFY_FREE = 0x125
    GET_ENROLL_COUNT = 0x128
    CHANGE_TEMPLATE = 0x129
    @property
    def table_name(self) -> str: ...

class Answer:
    """The module's answer to a command of Module.send()."""
    @property
    def command(self) -> Command: ...
    @property
    def ok(self) -> bool: ...
    @property
    def ret(self) -> int: ...
    @property
    def dat(self) -> int: ...
    @property
    def dat2(self) -> int: ...
    @property
    def result_code(self) -> Optional[int]: ...
    @property
    def text(self) -> str: ...
    @property
    def command_packet(self) -> bytes: ...
    @property
    def response_packet(self) -> bytes: ...
    def __bool__(self) -> bool: ...

class Prompt:
    """What the person at the sensor is to do while a finger command runs."""
    @property
    def kind(self) -> Literal["input_finger", "two_more", "one_more", "release_finger", "capture_again", "other"]: ...
    @property
    def text(self) -> str: ...

class Progress:
    """How far a backup or a restore has got."""
    @property
    def phase(self) -> Literal["reading", "writing", "verifying", "removing"]: ...
    @property
    def slot(self) -> int: ...
    @property
    def done(self) -> int: ...
    @property
    def total(self) -> int: ...
    @property
    def bytes(self) -> int: ...

class Info(TypedDict):
    device_name: str
    model: str
    fw_version: Optional[str]
    security_level: int
    finger_timeout: int
    enroll_count: int
    template_size: int
    slot_count: int

class BackupResult(TypedDict):
    folder: str
    slots: list[int]
    manifest: str

class RestoreResult(TypedDict):
    written: list[int]
    verified: list[int]
    removed: list[int]

_OnPrompt = Optional[Callable[[Prompt], object]]
_OnProgress = Optional[Callable[[Progress], object]]

class Module:
    """One fingerprint module on a serial port."""
    def __init__(self, port: str, baud: int = 115200) -> None: ...
    @property
    def port(self) -> str: ...
    @property
    def device(self) -> str: ...
    @property
    def is_open(self) -> bool: ...
    def close(self) -> None: ...
    def cancel(self) -> None: ...
    def __enter__(self) -> "Module": ...
    def __exit__(self, exc_type: Optional[type[BaseException]], exc: Optional[BaseException],
                 traceback: Optional[TracebackType]) -> None: ...
    def info(self) -> Info: ...
    def enroll_count(self) -> int: ...
    def slots(self) -> list[int]: ...
    def read_template(self, slot: int) -> bytes: ...
    def write_template(self, slot: int, data: _Bytes) -> None: ...
    def backup(self, folder: _Path, progress: _OnProgress = None) -> BackupResult: ...
    def restore(self, folder: _Path, force: bool = False, verify: bool = False,
                remove_others: bool = True, progress: _OnProgress = None) -> RestoreResult: ...
    def send(self, command: Union[Command, int, str], value: Optional[int] = None,
             on_prompt: _OnPrompt = None) -> Answer: ...
    def enroll(self, slot: int, on_prompt: _OnPrompt = None) -> int: ...
    def verify(self, slot: int, on_prompt: _OnPrompt = None) -> bool: ...
    def identify(self, on_prompt: _OnPrompt = None) -> Optional[int]: ...
    def clear(self, slot: int) -> None: ...
    def clear_all(self) -> int: ...

class Simulator:
    """A simulated module on a pseudo-terminal."""
    def __init__(self, model: str = "KT06", *, pace: bool = False, baud: int = 115200,
                 finger_delay_ms: int = 300, finger: int = 1,
                 state_file: Optional[_Path] = None) -> None: ...
    @property
    def port(self) -> str: ...
    @property
    def model(self) -> str: ...
    @property
    def baud(self) -> int: ...
    def place_finger(self, finger: int) -> None: ...
    def place_unknown_finger(self) -> None: ...
    def lift_finger(self) -> None: ...
    def set_auto_finger(self, delay_ms: int, finger: int = 1) -> None: ...
    @property
    def waiting_for_finger(self) -> bool: ...
    def enroll(self, slot: int, finger: int) -> bool: ...
    def slots(self) -> list[int]: ...
    def clear_all(self) -> None: ...
    def stop(self) -> None: ...
    def __enter__(self) -> "Simulator": ...
    def __exit__(self, exc_type: Optional[type[BaseException]], exc: Optional[BaseException],
                 traceback: Optional[TracebackType]) -> None: ...

def simulate(model: str = "KT06", *, pace: bool = False, baud: int = 115200,
             finger_delay_ms: int = 300, finger: int = 1,
             state_file: Optional[_Path] = None) -> Simulator: ...

_Finger = Literal["left-thumb", "left-index", "left-middle", "left-ring", "left-little",
                  "right-thumb", "right-index", "right-middle", "right-ring", "right-little"]

class EnrolledFinger(TypedDict):
    finger: _Finger
    slot: int
    model: str
    template_size: int
    enrolled_at: str
    enrolled_on: str

class Person(TypedDict):
    name: str
    external_id: Optional[str]
    fingers: list[EnrolledFinger]

class MatchedPerson(TypedDict):
    name: str
    external_id: Optional[str]

class Match(TypedDict):
    slot: int
    person: Optional[MatchedPerson]
    finger: Optional[_Finger]

class ImportResult(TypedDict):
    model: str
    adopted: list[int]
    already: list[int]
    unnamed: list[int]

class ExportResult(TypedDict):
    folder: str
    model: str
    slots: list[int]
    manifest: str

class AuditEntry(TypedDict):
    time: str
    actor: str
    action: str
    subject: str

class Store:
    """People, their fingers and the modules that hold them, in a store a site's modules share."""
    def __init__(self, url: Optional[str] = None, key_file: Optional[_Path] = None) -> None: ...
    @property
    def url(self) -> str: ...
    def add_person(self, name: str, external_id: Optional[str] = None) -> Person: ...
    def people(self) -> list[Person]: ...
    def rename_person(self, old_name: str, new_name: str) -> None: ...
    def remove_person(self, name: str) -> list[EnrolledFinger]: ...
    def enroll(self, module: Module, person: str, finger: str, on_prompt: _OnPrompt = None) -> EnrolledFinger: ...
    def who(self, slot: int) -> Optional[Match]: ...
    def identify(self, module: Module, on_prompt: _OnPrompt = None) -> Optional[Match]: ...
    def import_backup(self, folder: _Path, names: _Path) -> ImportResult: ...
    def export_backup(self, folder: _Path, model: Optional[str] = None) -> ExportResult: ...
    def audit(self) -> list[AuditEntry]: ...
