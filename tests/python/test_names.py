"""One name per fact: kelvane-cli's JSON and the Python module say the same things of the same
module under the same names (the README's table)."""
import json
import os
import subprocess

import pytest

import kelvane

CLI = os.environ.get("KELVANE_CLI")
pytestmark = pytest.mark.skipif(not CLI, reason="kelvane-cli is not built (KELVANE_CLI unset)")


def cli(*args):
    """kelvane-cli's standard output lines as JSON, after it ended with success."""
    env = dict(os.environ, LANG="C", LC_ALL="", LANGUAGE="", KELVANE_PORT="", KELVANE_BAUD="")
    run = subprocess.run([CLI, *args], capture_output=True, text=True, env=env, timeout=120)
    assert run.returncode == 0, run.stderr
    return [json.loads(line) for line in run.stdout.splitlines()]


def test_info_names_each_fact_as_the_module_does(sim):
    sim.enroll(3, 7)
    (doc,) = cli("--json", "-p", sim.port, "info")
    with kelvane.Module(sim.port) as m:
        info = m.info()
    assert {key: doc.get(key) for key in info} == info


def test_prompts_and_progress_are_of_the_modules_kinds_and_phases(sim, tmp_path):
    events = cli("--json-lines", "-p", sim.port, "enroll", "5")
    sim.set_auto_finger(5, finger=2)  # another finger than slot 5's
    with kelvane.Module(sim.port) as m:
        prompts = []
        m.enroll(6, on_prompt=prompts.append)
        steps = []
        m.backup(tmp_path / "lib", progress=steps.append)
    assert [e["kind"] for e in events if e["event"] == "prompt"] == [p.kind for p in prompts]
    events = cli("--json-lines", "-p", sim.port, "backup", str(tmp_path / "cli"))
    assert {e["phase"] for e in events if e["event"] == "progress"} == {s.phase for s in steps}
