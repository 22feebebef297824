"""The Python module kelvane against a simulated module in the same process."""
import ast
import os
import pathlib
import signal
import subprocess
import sys
import threading
import time

import pytest

import kelvane

WAIT = 60  # seconds for another thread's moment; never reached when all is well


def wait_until(condition):
    """Waits at most WAIT seconds for condition; True once it holds."""
    deadline = time.monotonic() + WAIT
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.01)
    return True


def in_thread(target):
    thread = threading.Thread(target=target, daemon=True)
    thread.start()
    return thread


def test_a_module_is_enrolled_matched_and_backed_up(sim, module, tmp_path):
    info = module.info()
    assert (info["device_name"], info["model"], info["slot_count"]) == ("KT06", "KT06", 3000)
    assert isinstance(info["fw_version"], str)
    prompts = []
    assert module.enroll(5, on_prompt=prompts.append) == 5
    assert [p.kind for p in prompts] == ["input_finger", "two_more", "one_more", "release_finger"]
    assert str(prompts[0]) == "Input your finger"
    assert module.verify(5) is True
    assert module.identify() == 5
    record = module.read_template(5)
    assert isinstance(record, bytes) and len(record) == info["template_size"] + 2
    module.write_template(9, bytearray(record))
    assert module.slots() == [5, 9]
    answer = module.send("get-enroll-count")
    assert answer.ok and answer.dat == 2 and answer.command == kelvane.Command.GET_ENROLL_COUNT

    steps = []
    backup = module.backup(tmp_path / "door", progress=steps.append)
    assert backup["slots"] == [5, 9] and [s.phase for s in steps] == ["reading", "reading"]
    assert sorted(os.listdir(backup["folder"])) == ["0005.fpt", "0009.fpt", "manifest.json"]
    assert module.clear_all() == 2
    restored = module.restore(tmp_path / "door", verify=True)
    assert restored == {"written": [5, 9], "verified": [5, 9], "removed": []}
    assert sim.slots() == [5, 9]


@pytest.mark.parametrize("call, error, kind", [
    (lambda m: m.send(kelvane.Command.SET_SECURITY_LEVEL, 9), kelvane.UsageError, "usage"),
    (lambda m: m.write_template(1, b"short"), kelvane.RefusedError, "refused"),
    (lambda m: m.clear(3), kelvane.RefusedError, "refused"),
    (lambda m: m.restore("/nonexistent/backup"), kelvane.FileError, "file"),
])
def test_failures_raise_by_kind(module, call, error, kind):
    with pytest.raises(error) as raised:
        call(module)
    assert raised.value.kind == kind and isinstance(raised.value, kelvane.Error)
    assert str(raised.value)
    assert module.enroll_count() == 0  # the module still answers


def test_error_details():
    with pytest.raises(kelvane.PortError, match="No such file or directory"):
        kelvane.Module("/nonexistent/ttyUSB9")
    assert issubclass(kelvane.UsageError, ValueError)
    with kelvane.Module("sim") as m:
        with pytest.raises(kelvane.RefusedError) as refused:
            m.clear(3)
        assert refused.value.result_code == 0x13
    with pytest.raises(kelvane.UsageError):
        m.enroll_count()  # closed


def test_the_gil_is_released_while_a_module_waits(sim, module):
    """verify() waits for a finger in one thread; only this thread, running Python meanwhile,
    places it."""
    module.enroll(1)
    sim.set_auto_finger(-1)
    result = {}
    waiter = in_thread(lambda: result.setdefault("matched", module.verify(1)))
    assert wait_until(lambda: sim.waiting_for_finger)
    sim.place_finger(1)
    waiter.join(WAIT)
    assert not waiter.is_alive() and result == {"matched": True}


def test_cancel_from_another_thread(sim, module):
    sim.enroll(2, 2)
    sim.set_auto_finger(-1)
    canceller = in_thread(lambda: wait_until(lambda: sim.waiting_for_finger) and module.cancel())
    with pytest.raises(kelvane.CancelledError):
        module.identify()
    canceller.join(WAIT)
    assert module.enroll_count() == 1


def test_ctrl_c_during_a_finger_wait_cancels_it(sim, module):
    module.send(kelvane.Command.SET_FINGER_TIME_OUT, 0)  # the module waits for ever
    sim.set_auto_finger(-1)
    fired = threading.Event()  # the watchdog ends a wait the interrupt failed to end
    watchdog = threading.Timer(WAIT, lambda: (fired.set(), module.cancel()))
    watchdog.daemon = True
    watchdog.start()
    interrupter = in_thread(lambda: wait_until(lambda: sim.waiting_for_finger) and os.kill(os.getpid(), signal.SIGINT))
    try:
        with pytest.raises(KeyboardInterrupt):
            module.enroll(3)
    finally:
        watchdog.cancel()
        interrupter.join(WAIT)
    assert not fired.is_set()
    assert sim.slots() == [] and module.enroll_count() == 0


def test_a_callbacks_exception_stops_the_backup(sim, module, tmp_path):
    for slot in (1, 2, 3):
        sim.enroll(slot, slot)

    def stop(progress):
        raise LookupError(f"stop at {progress.slot}")

    with pytest.raises(LookupError, match="stop at 1"):
        module.backup(tmp_path / "b", progress=stop)
    assert os.listdir(tmp_path) == []
    assert module.enroll_count() == 3


def stub_members(classdef):
    names = set()
    for node in classdef.body:
        if isinstance(node, ast.FunctionDef):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
        elif isinstance(node, ast.Assign):
            names.update(target.id for target in node.targets)
    return names


def test_every_name_has_a_docstring_and_a_stub():
    folder = pathlib.Path(kelvane.__file__).parent
    stub = ast.parse((folder / "__init__.pyi").read_text())
    stubbed = {node.name: node for node in stub.body if isinstance(node, (ast.ClassDef, ast.FunctionDef))}
    assert (folder / "py.typed").exists()
    for name in kelvane.__all__:
        value = getattr(kelvane, name)
        assert value.__doc__, name
        assert name in stubbed, f"{name} has no stub"
        if not isinstance(value, type) or issubclass(value, BaseException):
            continue
        members = {m for m in dir(value) if not m.startswith("_")} - {"name", "value"}
        missing = members - stub_members(stubbed[name])
        assert not missing, f"{name}: no stub for {sorted(missing)}"
        for member in members:
            assert getattr(value, member).__doc__, f"{name}.{member}"


@pytest.mark.parametrize("script, args, says", [
    ("enroll_verify.py", ["sim"], "verified"),
    ("production_check.py", ["sim:KT41"], "PASS"),
    ("backup_all.py", ["{tmp}", "sim", "sim:PLX340T"], "templates into"),
    ("front_desk.py", ["Ada Lovelace"], "Door: welcome, Ada Lovelace (right-index, slot 1)."),
])
def test_examples_run_against_a_simulated_module(tmp_path, script, args, says):
    path = pathlib.Path(os.environ.get("KELVANE_EXAMPLES", pathlib.Path(__file__).parents[2] / "examples/python"))
    run = subprocess.run([sys.executable, str(path / script)] + [a.format(tmp=tmp_path) for a in args],
                         capture_output=True, text=True, timeout=WAIT, cwd=tmp_path)
    assert run.returncode == 0, run.stdout + run.stderr
    assert says in run.stdout
