#!/usr/bin/python3
"""The Python module on two modules at once: two threads each back up a paced simulated module
(kelvane-sim at 115200 baud, in a process of its own, as bench/run.py runs them), against one
thread backing up one. The library releases the GIL while it talks to a module, so the two
backups should take about as long as one (goal: at most 1.5 times).

  bench/lib_threads.py BUILD_DIR [--templates N] [--repeat N]

BUILD_DIR holds kelvane-sim and the built package (BUILD_DIR/python/kelvane): build the targets
kelvane-sim and kelvane_python first. Each figure is the median of the runs; the table goes to
standard output, progress to standard error.
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from run import Sim, log  # noqa: E402  (the benchmarks' paced simulator, in its own process)

GOAL = 1.5


def timed_backups(kelvane, ports, folder):
    """Backs up every port in a thread of its own, all started together; returns the wall time
    from the start to the last one's end, and each backup's own time."""
    modules = [kelvane.Module(port) for port in ports]
    start = threading.Barrier(len(ports) + 1)
    own = [0.0] * len(ports)

    def back_up(index):
        start.wait()
        began = time.perf_counter()
        modules[index].backup(os.path.join(folder, "m%d" % index))
        own[index] = time.perf_counter() - began

    threads = [threading.Thread(target=back_up, args=(i,)) for i in range(len(ports))]
    for thread in threads:
        thread.start()
    start.wait()
    began = time.perf_counter()
    for thread in threads:
        thread.join()
    wall = time.perf_counter() - began
    for module in modules:
        module.close()
    return wall, own


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--templates", type=int, default=100)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    sys.path.insert(0, os.path.join(os.path.abspath(args.build), "python"))
    import kelvane

    work = tempfile.mkdtemp(prefix="kelvane-bench-")
    sims = [Sim(args.build, os.path.join(work, "tty%d" % i), pace=True) for i in range(2)]
    try:
        for sim in sims:
            sim.enroll(args.templates)
        one, two, each = [], [], []
        for run in range(args.repeat):
            log("run %d of %d: one module, then two at once" % (run + 1, args.repeat))
            with tempfile.TemporaryDirectory(dir=work) as folder:
                one.append(timed_backups(kelvane, [sims[0].path], folder)[0])
            with tempfile.TemporaryDirectory(dir=work) as folder:
                wall, own = timed_backups(kelvane, [s.path for s in sims], folder)
                two.append(wall)
                each.extend(own)
    finally:
        for sim in sims:
            sim.stop()
        shutil.rmtree(work, ignore_errors=True)

    ratio = statistics.median(two) / statistics.median(one)
    rows = [
        ("Python: 2 modules backed up in 2 threads @115200", "%.3f s" % statistics.median(two),
         "one %.3f s" % statistics.median(one), "%.3f" % ratio, "<= %.1f" % GOAL,
         "yes" if ratio <= GOAL else "NO"),
        ("  each backup's own time in the pair", "%.3f s" % statistics.median(each),
         "one %.3f s" % statistics.median(one), "%.3f" % (statistics.median(each) / statistics.median(one)),
         "", "info"),
    ]
    print("%d templates a module, median of %d runs" % (args.templates, args.repeat))
    print("%-52s %-11s %-13s %-7s %-7s %s" % ("figure", "ours", "reference", "ratio", "goal", "met"))
    for row in rows:
        print("%-52s %-11s %-13s %-7s %-7s %s" % row)
    return 0 if ratio <= GOAL else 1


if __name__ == "__main__":
    sys.exit(main())
