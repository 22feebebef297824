"""Shared fixtures of the Python module's tests: a simulated module in this process and a
Module on it. The package under test is the build tree's (PYTHONPATH, set by CTest)."""
import pytest

import kelvane


@pytest.fixture
def sim():
    with kelvane.simulate("KT06", finger_delay_ms=5) as simulator:
        yield simulator


@pytest.fixture
def module(sim):
    with kelvane.Module(sim.port) as m:
        yield m
