"""What a caller can get wrong, and what the module does about it: buffers of every shape, values
of the wrong type or range, model names, calls from inside a callback, Ctrl-C while opening."""
import os
import re
import signal
import subprocess
import sys

import pytest

import kelvane

WAIT = 60  # seconds; never reached when all is well


def every_second_byte(record):
    return memoryview(bytes(b for byte in record for b in (byte, 0xEE)))[::2]


def reversed_view(record):
    return memoryview(record[::-1])[::-1]


def two_rows(record):
    return memoryview(record).cast("B", shape=[2, len(record) // 2])


def words(record):
    return memoryview(bytearray(record)).cast("H")


@pytest.mark.parametrize("view", [every_second_byte, reversed_view, two_rows, words])
def test_a_template_is_written_as_python_sees_the_buffer(module, view):
    module.enroll(1)
    record = module.read_template(1)
    data = view(record)
    assert bytes(data) == record
    module.write_template(2, data)
    assert module.read_template(2) == record


@pytest.mark.parametrize("port, baud", [("sim", 12345), ("sim", 1), ("/nonexistent/ttyUSB9", 12345)])
def test_a_rate_the_module_lacks_is_refused_before_any_port_is_opened(port, baud):
    with pytest.raises(kelvane.UsageError) as raised:
        kelvane.Module(port, baud=baud)
    message = str(raised.value)
    assert str(baud) in message and "9600" in message and "115200" in message, message
    assert not re.search(r"error \d", message), message


def test_send_takes_a_command_its_code_or_its_name(module):
    for command in (kelvane.Command.GET_ENROLL_COUNT, 0x128, "get-enroll-count"):
        assert module.send(command).command == kelvane.Command.GET_ENROLL_COUNT
    with pytest.raises(kelvane.UsageError, match="0x10b"):
        module.send(0x10B)  # read-template has a call of its own
    for wrong in (1.5, None, [0x128]):
        with pytest.raises(TypeError, match="kelvane.Command"):
            module.send(wrong)


@pytest.mark.parametrize("start, model_of", [
    (lambda name: kelvane.Module("sim:" + name), lambda m: m.info()["model"]),
    (lambda name: kelvane.simulate(name), lambda s: s.model),
])
def test_simulated_models_are_named_in_any_case_and_no_other_name_is_taken(start, model_of):
    with start("kt41") as simulated:
        assert model_of(simulated) == "KT41"
    with start("Plx340t") as simulated:
        assert model_of(simulated) == "PLX340T"
    for wrong in ("NOPE", "KT4"):
        with pytest.raises(kelvane.UsageError) as raised:
            start(wrong)
        assert wrong in str(raised.value) and "KT06, " in str(raised.value) and "PLX340T" in str(raised.value)


# A callback that calls its own module, in a process of its own: a deadlock there ends with the
# time-out instead of hanging the tests.
REENTRY = """
import sys, kelvane
call, inner, folder = sys.argv[1:]
with kelvane.simulate("KT06", finger_delay_ms=5) as sim:
    sim.enroll(1, 1)
    m = kelvane.Module(sim.port)
    callback = {"enroll_count": lambda _: m.enroll_count(), "close": lambda _: m.close(),
                "exit": lambda _: m.__exit__(None, None, None)}[inner]
    try:
        if call == "backup":
            m.backup(folder, progress=callback)
        else:
            m.verify(1, on_prompt=callback)
        print("returned, open:", m.is_open)
    except kelvane.UsageError as e:
        print("UsageError:", e, "| still answers:", m.enroll_count())
"""


@pytest.mark.parametrize("call", ["backup", "verify"])
@pytest.mark.parametrize("inner, says", [
    ("enroll_count", "UsageError: .*inside a callback of the same module.*still answers: 1"),
    ("close", "returned, open: False"),
    ("exit", "returned, open: False"),
])
def test_a_callback_that_calls_its_own_module_is_refused_or_closes_after_the_call(tmp_path, call, inner, says):
    run = subprocess.run([sys.executable, "-c", REENTRY, call, inner, str(tmp_path / "b")],
                         capture_output=True, text=True, timeout=WAIT)
    assert run.returncode == 0, run.stdout + run.stderr
    assert re.search(says, run.stdout), run.stdout + run.stderr


OPEN_INTERRUPTED = """
import os, signal, sys, threading, time, kelvane
threading.Timer(0.5, lambda: os.kill(os.getpid(), signal.SIGINT)).start()
start = time.monotonic()
try:
    kelvane.Module(sys.argv[1], baud=0)
    print("opened")
except KeyboardInterrupt:
    print("interrupted after %.1f s" % (time.monotonic() - start))
"""


def test_ctrl_c_ends_the_rate_search_of_the_open():
    master, slave = os.openpty()  # a line where nothing answers: every rate is tried
    path = os.ttyname(slave)
    os.close(slave)
    try:
        run = subprocess.run([sys.executable, "-c", OPEN_INTERRUPTED, path],
                             capture_output=True, text=True, timeout=WAIT)
    finally:
        os.close(master)
    interrupted = re.search(r"interrupted after ([0-9.]+) s", run.stdout)
    assert interrupted, run.stdout + run.stderr
    assert float(interrupted.group(1)) < 5  # the whole search takes 11 s
