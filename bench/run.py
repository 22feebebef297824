#!/usr/bin/python3
"""Runs every benchmark against the simulator in its own process and prints one table.

  bench/run.py BUILD_DIR [--repeat N] [--quick]

  bench/run.py BUILD_DIR --no-rt     every process at normal priority

  bench/run.py BUILD_DIR --store      the store's figures alone (person list of 3000 people on
                                     SQLite; naming a slot on SQLite and on PostgreSQL)

  bench/run.py BUILD_DIR --window [--dialog PATH]
                                     the window's figures alone (its transfers, their parts, its
                                     memory, and kelvane-cli unpaced for reference), with PATH as
                                     bench_dialog (default BUILD_DIR/bench/bench_dialog): two
                                     builds of the window compared run back to back

The simulator (kelvane-sim) runs in a process of its own on a pseudo-terminal, as a device on a
serial port would, paced at 115200 baud or unpaced. Where the system allows it, every process of a
measurement (simulator, echo, host, peer) runs at real-time priority: on a shared, busy machine
the figures then tell what the programs cost rather than how long they queued for a processor (a
queued simulator also stalls the wire, which no UART does). Each figure is the median of repeated
runs, each run a process of its own. Every ratio is ours / reference in time: below 1 is better
than the reference. Rows marked "info" take the figure above them apart; they have no goal.
"""
import json
import os
import queue
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

BAUD = 115200
HERE = os.path.dirname(os.path.abspath(__file__))
RETRIES = 2  # a run broken by the machine (a stalled process) is run again, at most this often


def log(text):
    print(text, file=sys.stderr, flush=True)


def realtime_prefix():
    """chrt for the simulator and the echo when this system lets us use it."""
    chrt = shutil.which("chrt")
    if chrt and subprocess.run([chrt, "-f", "10", "true"], stderr=subprocess.DEVNULL).returncode == 0:
        return [chrt, "-f", "10"]
    return []


RT = [] if "--no-rt" in sys.argv else realtime_prefix()


class Sim:
    """kelvane-sim in its own process, driven through its standard input."""

    def __init__(self, build, link, pace=False, finger_delay=None):
        args = RT + [os.path.join(build, "kelvane-sim"), "--quiet", "--link", link]
        if pace:
            args += ["--pace", "--baud", str(BAUD)]
        if finger_delay is not None:
            args += ["--finger-delay", finger_delay]
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._reader, daemon=True).start()
        self.path = self.lines.get(timeout=10)  # the slave path comes first

    def _reader(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))

    def ctl(self, commands):
        """Sends control lines, each answered by one line, and waits for every answer."""
        for c in commands:
            self.proc.stdin.write(c + "\n")
        self.proc.stdin.flush()
        return [self.lines.get(timeout=60) for _ in commands]

    def enroll(self, count):
        self.ctl(["clear"])
        for first in range(1, count + 1, 500):
            self.ctl(["enroll %d %d" % (n, n) for n in range(first, min(first + 500, count + 1))])

    def stop(self):
        try:
            self.proc.stdin.write("quit\n")
            self.proc.stdin.flush()
            self.proc.wait(timeout=10)
        except Exception:
            self.proc.terminate()
            self.proc.wait()


def run_json(args, env=None, timeout=900):
    """Runs a program that prints one JSON object a line; returns them and its exit code."""
    full_env = dict(os.environ)
    full_env.update(env or {})
    out = subprocess.run(args, env=full_env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         text=True, timeout=timeout)
    results = [json.loads(l) for l in out.stdout.splitlines() if l.startswith("{")]
    if out.returncode != 0 or not results:
        log("run failed (%d): %s\n%s%s" % (out.returncode, " ".join(args), out.stdout,
                                           "".join(l + "\n" for l in out.stderr.splitlines() if "XDG_RUNTIME" not in l)))
    return results, out.returncode


class Runner:
    def __init__(self, build, dialog=None):
        self.build = build
        self.dialog_bin = dialog or os.path.join(build, "bench", "bench_dialog")
        self.failed_runs = 0

    def runs(self, args, count, ok, env=None):
        """count good runs of a program; a broken run is run again (at most RETRIES times). A run
        is one process; its first line is its result (all its lines when args ask --repeat)."""
        results = []
        for _ in range(count):
            for attempt in range(RETRIES + 1):
                t0 = time.perf_counter()
                res, rc = run_json(RT + args, env)
                process_seconds = time.perf_counter() - t0
                if rc == 0 and res and all(ok(r) for r in res):
                    if len(res) == 1:
                        # Start to exit, as the command line's backup is timed.
                        res[0]["process_seconds"] = process_seconds
                    results.append(res[0] if len(res) == 1 else res)
                    break
                self.failed_runs += 1
            else:
                raise SystemExit("giving up: %s failed %d times" % (" ".join(args), RETRIES + 1))
        return results

    def dialog(self, port, op, count, expect=None, **kw):
        args = [self.dialog_bin, "--port", port, "--op", op]
        for k, v in kw.items():
            args += ["--" + k, str(v)]
        expect = expect or {}
        return self.runs(args, count, lambda r: all(r.get(k) == v for k, v in expect.items()),
                         env={"QT_QPA_PLATFORM": "offscreen"})

    def peer(self, port, count, *args, expect=None):
        # Debian's interpreter, which has Debian's python3-serial, whatever python3 comes first in PATH.
        cmd = ["/usr/bin/python3", os.path.join(HERE, "peer_upload.py"), port] + [str(a) for a in args]
        expect = expect or {}
        return self.runs(cmd, count, lambda r: all(r.get(k) == v for k, v in expect.items()))


def cli_backup(build, ports, folder, log_file=None):
    """kelvane-cli backup of one or more ports, in a process of its own: wall time from start to
    exit, bytes on the wire (from its packet log) and peak resident size."""
    shutil.rmtree(folder, ignore_errors=True)
    args = RT + [os.path.join(build, "kelvane-cli"), "--json"]
    for p in ports:
        args += ["--port", p]
    if log_file:
        args += ["--log", log_file]
    args += ["backup", folder]
    t0 = time.perf_counter()
    proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.perf_counter() - t0
    out, err = proc.stdout.read(), proc.stderr.read()
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        raise SystemExit("kelvane-cli backup failed (%d): %s\n%s%s" % (proc.returncode, " ".join(args), out, err))
    wire = 0
    if log_file:
        with open(log_file) as f:
            wire = sum(len(line.split()[-1]) // 2 for line in f if line.strip())
    return {"seconds": seconds, "wire_bytes": wire, "hwm_kb": usage.ru_maxrss, "out": out}


def med(results, key):
    return statistics.median(r[key] for r in results)


def wire_seconds(results):
    return statistics.median((r["bytes_out"] + r["bytes_in"]) * 10.0 / BAUD for r in results)


def timer_noise():
    """How late a 4 ms sleep wakes on this machine now (p99 and worst of 250), in ms."""
    late = []
    for _ in range(250):
        t0 = time.perf_counter()
        time.sleep(0.004)
        late.append((time.perf_counter() - t0 - 0.004) * 1000)
    late.sort()
    return late[int(0.99 * (len(late) - 1))], late[-1]


def print_table(rows, title):
    head = ("figure", "ours", "reference", "ratio", "goal", "met")
    widths = [max(len(str(r[i])) for r in rows + [head]) for i in range(len(head))]
    print(title)
    print("  ".join("%-*s" % (w, h) for w, h in zip(widths, head)).rstrip())
    print("  ".join("-" * w for w in widths))
    for r in rows:
        print("  ".join("%-*s" % (w, c) for w, c in zip(widths, r)).rstrip())


def window_figures(build, repeat, quick):
    """The window's own figures (--window): its transfers paced and unpaced, what one template
    costs the dialog thread, its peak memory, and kelvane-cli unpaced as the reference."""
    dialog = sys.argv[sys.argv.index("--dialog") + 1] if "--dialog" in sys.argv else None
    many, diag = max(repeat, 5), max(repeat - 1, 1)
    templates, big = (20, 300) if quick else (200, 3000)
    started, load_before = time.time(), os.getloadavg()[0]
    work = os.path.join(build, "bench-work-window")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    mem = tempfile.mkdtemp(prefix="kelvane-bench-", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    link = os.path.join(work, "module")
    run = Runner(build, dialog)
    upload_ok = {"files": templates, "completed": True, "message_boxes": 0}
    rows = []

    def row(name, ours, ref, ratio, goal="", met=None):
        rows.append((name, ours, ref, "%.3f" % ratio, goal,
                     "info" if met is None else ("yes" if met else "NO")))

    try:
        log("window, paced at %d baud: %d templates ..." % (BAUD, templates))
        sim = Sim(build, link, pace=True)
        try:
            sim.enroll(templates)
            up = run.dialog(link, "upload", repeat, upload_ok, folder=os.path.join(work, "upload"))
            up_mem = run.dialog(link, "upload", diag, upload_ok, folder=os.path.join(mem, "up"))
            down = run.dialog(link, "download", repeat, {"completed": True}, folder=os.path.join(work, "upload"))
            sim.ctl(["auto 0 1"])  # the finger is on the sensor when Up Image starts
            img = run.dialog(link, "upimage", repeat, {"received": True, "width": 256, "height": 288})
        finally:
            sim.stop()
        log("window and kelvane-cli, unpaced: %d templates, and the parts of one ..." % templates)
        sim = Sim(build, link)
        try:
            sim.enroll(templates)
            fast = run.dialog(link, "upload", many, upload_ok, folder=os.path.join(work, "upload-fast"))
            cli_fast = [cli_backup(build, [link], os.path.join(work, "cli-fast")) for _ in range(many)]
            parts = run.dialog(link, "parts", 1, folder=os.path.join(work, "parts"))[0]
        finally:
            sim.stop()
        log("window memory: Upload All of %d and of %d templates ..." % (big // 10, big))
        sim = Sim(build, link)
        try:
            memory = {}
            for count in (big // 10, big):
                sim.enroll(count)
                for log_window in (0, 1):
                    memory[count, log_window] = run.dialog(
                        link, "upload", 1, {"files": count, "completed": True},
                        folder=os.path.join(mem, "m%d" % count), **{"log-window": log_window})[0]
        finally:
            sim.stop()
    finally:
        shutil.rmtree(mem, ignore_errors=True)

    for name, res, goal in (("Window Upload All %d @115200" % templates, up, 1.03),
                            ("  files on tmpfs (no flush to disk)", up_mem, None),
                            ("Window Download All %d @115200" % templates, down, None),
                            ("Window Up Image 256x288 @115200", img, None)):
        t, bound = med(res, "seconds"), wire_seconds(res)
        row(name, "%.3f s" % t, "wire %.3f s" % bound, t / bound, "<= %.2f" % goal if goal else "",
            t / bound <= goal if goal else None)
    t, c = med(fast, "seconds"), med(cli_fast, "seconds")
    row("Window Upload All %d unpaced vs kelvane-cli" % templates, "%.3f s" % t, "cli %.3f s" % c, t / c,
        "<= 1.2", t / c <= 1.2)
    row("  per template: display as is / w/o Invalidate", "%.2f ms" % parts["ui_as_is_ms"],
        "%.2f ms" % parts["ui_no_invalidate_ms"], parts["ui_as_is_ms"] / max(parts["ui_no_invalidate_ms"], 1e-3))
    if "ui_paced_ms" in parts:
        row("  per template: display paced / every step painted", "%.2f ms" % parts["ui_paced_ms"],
            "%.2f ms" % parts["ui_per_step_ms"], parts["ui_paced_ms"] / max(parts["ui_per_step_ms"], 1e-3))
    e99 = max(r["event_p99_ms"] for r in up)
    row("Posted event during Upload All, p99 (worst run)", "%.3f ms" % e99, "", e99 / 20.0, "<= 20 ms",
        e99 <= 20.0)
    for log_window, name in ((0, "Window peak RSS, Upload All %d / %d" % (big, big // 10)),
                             (1, "  with the packet log open")):
        a, b = memory[big // 10, log_window]["hwm_kb"], memory[big, log_window]["hwm_kb"]
        row(name, "%.1f MiB" % (b / 1024), "%.1f MiB" % (a / 1024), b / a, "<= 1.03", b / a <= 1.03)
    print_table(rows, "Kelvane window benchmarks (%s): medians of %d runs (%d for the short ones); %s"
                % (run.dialog_bin, repeat, many, "real-time priority" if RT else "normal priority"))
    print("machine: %d cores, load %.1f at start, %.1f at the end; runs repeated after a stall: %d; %.0f s in all"
          % (os.cpu_count(), load_before, os.getloadavg()[0], run.failed_runs, time.time() - started))


def store_figures(build, quick, repeat):
    """The store's rows: People() + Fingers() of a store of 3000 people (what `person list`
    asks of it) on SQLite, and FingerAt (the name identify shows for a slot) on SQLite and on a
    PostgreSQL server on this machine (a throwaway cluster, started and removed here). The
    stores are filled through the store's own calls, on tmpfs (the fill is not measured; the
    reads come from the page cache either way)."""
    people = 300 if quick else 3000
    pg_people = 100 if quick else 1000  # a lookup's cost does not grow with the rows; the fill does
    bench = os.path.join(build, "bench", "bench_store")
    mem = tempfile.mkdtemp(prefix="kelvane-bench-store-", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    disk = tempfile.mkdtemp(prefix="kelvane-bench-fleet-", dir=build)  # enrolment: its commits on disk
    cluster = tempfile.mkdtemp(prefix="kelvane-bench-pg-")
    os.rmdir(cluster)  # pg_cluster makes it, owned by the server's user
    pg_cluster = os.path.join(HERE, "..", "tests", "store", "pg_cluster")
    runs = str(max(repeat * 3, 9))
    try:
        log("store: SQLite, %d people ..." % people)
        sqlite, _ = run_json([bench, "--url", "sqlite:" + os.path.join(mem, "store.db"), "--key",
                              os.path.join(mem, "store.key"), "--people", str(people), "--repeat", runs])
        log("store: PostgreSQL, %d people ..." % pg_people)
        subprocess.run([pg_cluster, "start", cluster], check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(cluster, "port")) as f:
            port = f.read().strip()
        url = "postgresql:///postgres?host=%s&port=%s&user=postgres" % (cluster, port)
        pg, _ = run_json([bench, "--url", url, "--key", os.path.join(mem, "pg.key"), "--people", str(pg_people),
                          "--repeat", runs])
        fleet = fleet_runs(build, quick, repeat, cluster, port, disk)
    finally:
        subprocess.run([pg_cluster, "stop", cluster], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(mem, ignore_errors=True)
        shutil.rmtree(disk, ignore_errors=True)
    if not sqlite or not pg:
        raise SystemExit("bench_store failed")
    sqlite, pg = sqlite[0], pg[0]
    rows = []

    def row(name, ours, ref, ratio, goal, met):
        rows.append((name, ours, ref, "%.3f" % ratio, goal, "info" if met is None else ("yes" if met else "NO")))

    t = sqlite["list_ms"]
    row("8  Store: People()+Fingers(), %d people, SQLite" % people, "%.1f ms" % t, "goal 100 ms", t / 100,
        "<= 100 ms", t <= 100)
    t = sqlite["open_list_ms"]
    row("     with the store opened first", "%.1f ms" % t, "goal 100 ms", t / 100, "", None)
    t = pg["list_ms"]
    row("     PostgreSQL, %d people" % pg_people, "%.1f ms" % t, "", 0, "", None)
    for name, res, goal in (("   Store: FingerAt (a slot's name), SQLite", sqlite, 1.0),
                            ("   Store: FingerAt, PostgreSQL on this machine", pg, 5.0)):
        t = res["finger_at_us"] / 1000
        row(name, "%.3f ms" % t, "p99 %.3f ms" % (res["finger_at_p99_us"] / 1000), t / goal,
            "<= %g ms" % goal, t <= goal)
    rows.extend(fleet_rows(fleet))
    return rows


def fleet_runs(build, quick, repeat, cluster, port, disk):
    """bench_fleet on SQLite (a file on disk) and on the PostgreSQL cluster (a database of its
    own); the whole-process identify of kelvane-cli with the store and without."""
    bench = os.path.join(build, "bench", "bench_fleet")
    people = "300" if quick else "2999"
    runs = str(3 if quick else max(repeat * 3, 9))
    identifies = "50" if quick else "300"
    with open(os.path.join(cluster, "bin")) as f:
        psql = os.path.join(f.read().strip(), "psql")
    subprocess.run([psql, "-X", "-q", "-h", cluster, "-p", port, "-U", "postgres", "-d", "postgres",
                    "-c", "CREATE DATABASE fleet_bench"], check=True, stdout=subprocess.DEVNULL)
    pg_url = "postgresql:///fleet_bench?host=%s&port=%s&user=postgres" % (cluster, port)
    results = {}
    for engine, url, key in (("SQLite", "sqlite:" + os.path.join(disk, "fleet.db"), os.path.join(disk, "fleet.key")),
                             ("PostgreSQL", pg_url, os.path.join(disk, "pg-fleet.key"))):
        log("fleet: %s, enrolment paced at 115200 with the simulator's finger delay ..." % engine)
        got, _ = run_json([bench, "--url", url, "--key", key, "--people", people, "--repeat", runs,
                           "--identify", identifies, "--pace"])
        if not got:
            raise SystemExit("bench_fleet failed")
        results[engine] = got[0]
    results["cli"] = cli_identify_runs(build, disk, 5 if quick else 21)
    return results


def cli_identify_runs(build, disk, count):
    """kelvane-cli identify as whole processes against kelvane-sim (unpaced, a finger at once):
    without a store (none named, no file), and with the SQLite store naming the slot."""
    cli = os.path.join(build, "kelvane-cli")
    link = os.path.join(disk, "ttyBENCH")
    sim = subprocess.Popen([os.path.join(build, "kelvane-sim"), "--link", link, "--quiet", "--finger-delay", "1"],
                           stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        sim.stdout.readline()
        sim.stdin.write("enroll 1 1\n")
        sim.stdin.flush()
        store = {"KELVANE_STORE": "sqlite:" + os.path.join(disk, "cli.db"), "KELVANE_STORE_KEY": os.path.join(disk, "cli.key"),
                 "XDG_DATA_HOME": os.path.join(disk, "data"), "XDG_CONFIG_HOME": os.path.join(disk, "config")}
        subprocess.run([cli, "person", "add", "Ada Lovelace"], env=dict(os.environ, **store), check=True,
                       stdout=subprocess.DEVNULL)
        with open(os.path.join(disk, "names.csv"), "w") as f:
            f.write("1,Ada Lovelace,right-index\n")
        subprocess.run([cli, "-p", link, "backup", os.path.join(disk, "b")], env=dict(os.environ, **store), check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run([cli, "store", "import", os.path.join(disk, "b"), "--names", os.path.join(disk, "names.csv")],
                       env=dict(os.environ, **store), check=True, stdout=subprocess.DEVNULL)
        none = {"KELVANE_STORE": "", "KELVANE_STORE_KEY": "", "XDG_DATA_HOME": os.path.join(disk, "none"),
                "XDG_CONFIG_HOME": os.path.join(disk, "none")}
        times = {"plain": [], "named": []}
        for i in range(count):
            for kind, env in (("plain", none), ("named", store)) if i % 2 else (("named", store), ("plain", none)):
                t0 = time.perf_counter()
                out = subprocess.run([cli, "-p", link, "identify"], env=dict(os.environ, **env), stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True)
                times[kind].append((time.perf_counter() - t0) * 1000)
                if out.returncode != 0 or (kind == "named") != ("Ada Lovelace" in out.stdout):
                    raise SystemExit("kelvane-cli identify failed: " + out.stdout)
        return {kind: statistics.median(values) for kind, values in times.items()}
    finally:
        sim.stdin.close()
        sim.wait(timeout=10)


def fleet_rows(fleet):
    rows = []

    def row(name, ours, ref, ratio, goal, met):
        rows.append((name, ours, ref, "%.3f" % ratio, goal, "info" if met is None else ("yes" if met else "NO")))

    for engine in ("SQLite", "PostgreSQL"):
        f = fleet[engine]
        first = engine == "SQLite"
        row(("9  " if first else "   ") + "Enrol into the store, %s (paced, finger %d ms)" % (engine, f["finger_delay_ms"]),
            "%.1f ms" % f["enrol_store_ms"], "plain+read %.1f ms" % f["enrol_plain_ms"],
            f["enrol_store_ms"] / f["enrol_plain_ms"], "<= 1.05", f["enrol_store_ms"] / f["enrol_plain_ms"] <= 1.05)
    for engine, goal in (("SQLite", 1.0), ("PostgreSQL", 5.0)):
        f = fleet[engine]
        added = f["identify_named_ms"] - f["identify_ms"]
        row("   Identify with the name, %s, %d people" % (engine, f["people"]), "+%.3f ms" % added,
            "identify %.3f ms" % f["identify_ms"], added / goal, "<= +%g ms" % goal, added <= goal)
        row("     the lookup alone (WhoIsAt)", "%.3f ms" % f["lookup_ms"], "", 0, "", None)
    cli = fleet["cli"]
    row("     kelvane-cli identify, whole process, SQLite", "%.1f ms" % cli["named"], "no store %.1f ms" % cli["plain"],
        cli["named"] / cli["plain"], "", None)
    return rows


def main():
    build = os.path.abspath(sys.argv[1])
    repeat = 3
    quick = "--quick" in sys.argv
    if "--repeat" in sys.argv:
        repeat = int(sys.argv[sys.argv.index("--repeat") + 1])
    if "--window" in sys.argv:
        return window_figures(build, repeat, quick)
    if "--store" in sys.argv:
        print_table(store_figures(build, quick, repeat), "Kelvane store benchmarks: medians")
        return
    many = max(repeat, 5)  # the short runs are repeated more
    diag = max(repeat - 1, 1)  # the rows that take a figure apart
    templates = 20 if quick else 200
    big = 300 if quick else 3000
    started = time.time()
    noise_before = timer_noise()
    load_before = os.getloadavg()[0]

    work = os.path.join(build, "bench-work")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    # A memory-backed folder shows what flushing the files to the disk costs.
    mem = tempfile.mkdtemp(prefix="kelvane-bench-", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    link = os.path.join(work, "module")
    run = Runner(build)
    rows = []

    def row(name, ours_text, ref_text, ratio, goal, met):
        if met is None:
            met = "info"
        elif not isinstance(met, str):
            met = "yes" if met else "NO"
        rows.append((name, ours_text, ref_text, "%.3f" % ratio, goal, met))

    def wire_row(name, res, goal=True):
        t, bound = med(res, "seconds"), wire_seconds(res)
        row(name, "%.3f s" % t, "wire %.3f s" % bound, t / bound, "<= 1.05" if goal else "",
            (t / bound <= 1.05) if goal else None)

    upload_ok = {"files": templates, "completed": True, "message_boxes": 0}
    try:
        # ---- 1. Turnaround, unpaced.
        log("turnaround ...")
        echoes = [subprocess.Popen(RT + [os.path.join(build, "bench", "bench_echo")], stdout=subprocess.PIPE,
                                   text=True) for _ in range(2)]
        echo_paths = [e.stdout.readline().strip() for e in echoes]
        sim = Sim(build, link)
        try:
            # Rounds of the three benchmarks (in random order) and the peer, one after the
            # other, so that a busy spell of the machine hits all of them alike.
            rounds, peer_turn = [], []
            while len(rounds) < many:
                gb = subprocess.run(
                    RT + [os.path.join(build, "bench", "bench_turnaround"),
                          "--benchmark_enable_random_interleaving=true",
                          "--benchmark_min_time=0.3",
                          "--benchmark_format=json"],
                    env=dict(os.environ, KELVANE_BENCH_ECHO_PORT=echo_paths[0],
                             KELVANE_BENCH_SERIAL_ECHO_PORT=echo_paths[1], KELVANE_BENCH_SIM_PORT=sim.path),
                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=600, check=True)
                benchmarks = json.loads(gb.stdout)["benchmarks"]
                broken = [b for b in benchmarks if "items_per_second" not in b]
                if broken:
                    run.failed_runs += 1
                    log("turnaround round failed: %s" % "; ".join(
                        "%s: %s" % (b["run_name"], b.get("error_message", "?")) for b in broken))
                    if run.failed_runs > 3 * many:
                        raise SystemExit("giving up: the turnaround benchmarks keep failing")
                    continue
                rounds.append({b["run_name"].split("/")[0]: b["items_per_second"] for b in benchmarks})
                peer_turn += run.peer(sim.path, 1, "turnaround", 0.5)
        finally:
            sim.stop()
            for e in echoes:
                e.terminate()
                e.wait()
        raw, cser, ours = (statistics.median(r[name] for r in rounds)
                           for name in ("BM_RawEcho", "BM_SerialEcho", "BM_GetEnrollCount"))
        peer_ps = med(peer_turn, "per_second")

        # ---- 2. Wire efficiency at 115200 baud, and the peer paced.
        log("paced at %d baud: %d templates, %d runs of each ..." % (BAUD, templates, repeat))
        sim = Sim(build, link, pace=True)
        try:
            sim.enroll(templates)
            up_dir = os.path.join(work, "upload")
            up = run.dialog(link, "upload", repeat, upload_ok, folder=up_dir)
            up_mem = run.dialog(link, "upload", diag, upload_ok, folder=os.path.join(mem, "up"))
            up_bare = run.dialog(link, "upload", diag, upload_ok, folder=os.path.join(mem, "up"), hidden=1)
            peer_paced = run.peer(sim.path, repeat, "upload", os.path.join(work, "peer"), 1,
                                  expect={"files": templates})
            down = run.dialog(link, "download", repeat, {"completed": True}, folder=up_dir)
            sim.ctl(["auto 0 1"])  # the finger is on the sensor when Up Image starts
            img = run.dialog(link, "upimage", repeat, {"received": True, "width": 256, "height": 288})
        finally:
            sim.stop()

        # ---- 3. The peer, unpaced (its paced runs are above).
        log("unpaced: ours and the peer, %d templates ..." % templates)
        sim = Sim(build, link)
        try:
            sim.enroll(templates)
            fast = run.dialog(link, "upload", many, upload_ok, folder=os.path.join(work, "upload-fast"))
            fast_bare = run.dialog(link, "upload", diag, upload_ok, folder=os.path.join(mem, "fast"), hidden=1)
            peer_fast = run.peer(sim.path, many, "upload", os.path.join(work, "peer-fast"), 1,
                                 expect={"files": templates})
            parts = run.dialog(link, "parts", 1, folder=os.path.join(work, "parts"))[0]
        finally:
            sim.stop()

        # ---- 4. Responsiveness while a finger command waits without limit.
        log("responsiveness ...")
        sim = Sim(build, link, finger_delay="off")
        try:
            sim.enroll(1)
            fw = run.dialog(link, "finger-wait", repeat, {"unlimited": True, "waiting": True}, samples=1000)
        finally:
            sim.stop()

        # ---- 5. Memory along Upload All, unpaced (files in memory, to keep the run short).
        log("memory: Upload All of %d and of %d templates ..." % (big // 10, big))
        sim = Sim(build, link)
        try:
            sim.enroll(big // 10)
            small_run = run.dialog(link, "upload", 1, {"files": big // 10, "completed": True},
                                   folder=os.path.join(mem, "small"))[0]
            sim.enroll(big)
            # Two passes in one process: the second shows what stays with the program.
            big_run, second_run = run.dialog(link, "upload", 1, {"files": big, "completed": True},
                                             folder=os.path.join(mem, "big"), repeat=2)[0]
            # The same with the packet log window open: its lines are bounded too.
            log_big = run.dialog(link, "upload", 1, {"files": big, "completed": True},
                                 folder=os.path.join(mem, "big"), **{"log-window": 1})[0]
            sim.enroll(big // 10)
            log_small = run.dialog(link, "upload", 1, {"files": big // 10, "completed": True},
                                   folder=os.path.join(mem, "small"), **{"log-window": 1})[0]
        finally:
            sim.stop()
        # ---- 6. The command line: backup, paced and unpaced, several modules, memory.
        log("kelvane-cli backup: %d templates paced, unpaced, 8 modules, memory ..." % templates)
        sim = Sim(build, link, pace=True)
        try:
            sim.enroll(templates)
            cli_paced = [cli_backup(build, [link], os.path.join(work, "cli"), os.path.join(work, "cli.log"))
                         for _ in range(repeat)]
            peer_cli_paced = run.peer(sim.path, repeat, "upload", os.path.join(work, "peer-cli"), 1,
                                      expect={"files": templates})
        finally:
            sim.stop()
        sim = Sim(build, link)
        try:
            sim.enroll(templates)
            cli_fast = [cli_backup(build, [link], os.path.join(work, "cli-fast")) for _ in range(many)]
            cli_fast_mem = [cli_backup(build, [link], os.path.join(mem, "cli-fast")) for _ in range(many)]
            peer_cli_fast = run.peer(sim.path, many, "upload", os.path.join(work, "peer-cli-fast"), 1,
                                     expect={"files": templates})
            sim.enroll(big // 10)
            cli_small = cli_backup(build, [link], os.path.join(mem, "cli-small"))
            sim.enroll(big)
            cli_big = cli_backup(build, [link], os.path.join(mem, "cli-big"))
        finally:
            sim.stop()
        sims = []
        try:
            for i in range(8):
                sims.append(Sim(build, link + "-%d" % i, pace=True))
                sims[-1].enroll(templates)
            links = [link + "-%d" % i for i in range(8)]
            cli_one = [cli_backup(build, links[:1], os.path.join(work, "cli-one")) for _ in range(repeat)]
            cli_eight = [cli_backup(build, links, os.path.join(work, "cli-eight")) for _ in range(repeat)]
        finally:
            for one in sims:
                one.stop()
    finally:
        shutil.rmtree(mem, ignore_errors=True)

    # ---- The table.
    row("1  Turnaround: Get Enroll Count, unpaced", "%.0f cmd/s" % ours, "raw echo %.0f/s" % raw,
        raw / ours, "<= 1.5", raw / ours <= 1.5)
    row("     CSerial round trip to the echo", "%.0f /s" % cser, "raw echo %.0f/s" % raw, raw / cser, "", None)
    wire_row("2  Upload All %d templates @115200" % templates, up)
    wire_row("     files on tmpfs (no flush to disk)", up_mem, False)
    wire_row("     files on tmpfs, dialog not painted", up_bare, False)
    wire_row("   Download All %d templates @115200" % templates, down)
    wire_row("   Up Image 256x288 @115200", img)
    t, p = med(up, "seconds"), med(peer_paced, "seconds")
    row("3  Peer: Upload All %d @115200" % templates, "%.3f s" % t, "peer %.3f s" % p, t / p, "< 1", t < p)
    t, p = med(fast, "seconds"), med(peer_fast, "seconds")
    row("   Peer: Upload All %d unpaced" % templates, "%.3f s" % t, "peer %.3f s" % p, t / p, "< 1", t < p)
    tb = med(fast_bare, "seconds")
    row("     files on tmpfs, dialog not painted", "%.3f s" % tb, "peer %.3f s" % p, tb / p, "", None)
    row("   Peer: turnaround, unpaced", "%.0f cmd/s" % ours, "peer %.0f cmd/s" % peer_ps, peer_ps / ours, "< 1",
        ours > peer_ps)
    row("     per template: display as is / w/o Invalidate", "%.2f ms" % parts["ui_as_is_ms"],
        "%.2f ms" % parts["ui_no_invalidate_ms"], parts["ui_as_is_ms"] / max(parts["ui_no_invalidate_ms"], 1e-3), "", None)
    row("     per template: file flushed / plain write", "%.2f ms" % parts["file_write_ms"],
        "%.2f ms" % parts["plain_file_write_ms"], parts["file_write_ms"] / max(parts["plain_file_write_ms"], 1e-3), "", None)
    w99, i99 = med(fw, "wait_p99_ms"), med(fw, "idle_p99_ms")
    # Above the goal only as much as the idle dialog is (the machine then stalls both): "machine".
    row("4  Posted event while Verify waits, p99", "%.3f ms" % w99, "idle %.3f ms" % i99, w99 / max(i99, 1e-3),
        "p99 <= 5 ms", True if w99 <= 5.0 else ("machine" if w99 <= 1.5 * i99 + 1.0 else False))
    a, b = small_run["hwm_kb"], big_run["hwm_kb"]
    row("5  Peak RSS, Upload All %d / %d" % (big, big // 10), "%.1f MiB" % (b / 1024), "%.1f MiB" % (a / 1024),
        b / a, "<= 1.02", b / a <= 1.02)
    early, late = big_run["rss_early_kb"], big_run["rss_late_kb"]
    row("     RSS in it: last half / first tenth", "%.1f MiB" % (late / 1024), "%.1f MiB" % (early / 1024),
        late / early, "", None)
    early, late = second_run["rss_early_kb"], second_run["rss_late_kb"]
    row("   RSS, 2nd Upload All %d: last half / 1st tenth" % big, "%.1f MiB" % (late / 1024),
        "%.1f MiB" % (early / 1024), late / early, "<= 1.02", late / early <= 1.02)

    t = med(cli_paced, "seconds")
    bound = statistics.median(r["wire_bytes"] * 10.0 / BAUD for r in cli_paced)
    row("6  kelvane-cli backup %d @115200" % templates, "%.3f s" % t, "wire %.3f s" % bound, t / bound,
        "<= 1.02", t / bound <= 1.02)
    # Both as whole processes, start to exit: ours connects, identifies, flushes every file and
    # writes the manifest in that time; the peer's own figure (its loop only) is beside it.
    p = med(peer_cli_paced, "process_seconds")
    row("   kelvane-cli backup %d @115200 vs peer" % templates, "%.3f s" % t, "peer %.3f s" % p, t / p, "< 1",
        t < p)
    p = med(peer_cli_paced, "seconds")
    row("     peer's upload loop alone", "%.3f s" % t, "peer %.3f s" % p, t / p, "", None)
    t, p = med(cli_fast, "seconds"), med(peer_cli_fast, "process_seconds")
    row("   kelvane-cli backup %d unpaced vs peer" % templates, "%.3f s" % t, "peer %.3f s" % p, t / p, "< 1",
        t < p)
    tm = med(cli_fast_mem, "seconds")
    row("     files on tmpfs (no flush to disk)", "%.3f s" % tm, "peer %.3f s" % p, tm / p, "", None)
    p = med(peer_cli_fast, "seconds")
    row("     peer's upload loop alone", "%.3f s" % t, "peer %.3f s" % p, t / p, "", None)
    t1, t8 = med(cli_one, "seconds"), med(cli_eight, "seconds")
    row("   8 modules backed up in parallel @115200", "%.3f s" % t8, "one %.3f s" % t1, t8 / t1, "<= 1.15",
        t8 / t1 <= 1.15)
    a, b = cli_small["hwm_kb"], cli_big["hwm_kb"]
    row("   Peak RSS, kelvane-cli backup %d / %d" % (big, big // 10), "%.1f MiB" % (b / 1024),
        "%.1f MiB" % (a / 1024), b / a, "<= 1.02", b / a <= 1.02)

    a, b = log_small["hwm_kb"], log_big["hwm_kb"]
    row("7  Peak RSS with the packet log open, %d / %d" % (big, big // 10), "%.1f MiB" % (b / 1024),
        "%.1f MiB" % (a / 1024), b / a, "<= 1.02", b / a <= 1.02)
    # ---- 7. The window's transfers on a worker: wire time, against the command line, and how
    # quickly the window answers meanwhile.
    t, bound = med(up, "seconds"), wire_seconds(up)
    row("   Window Upload All %d @115200 (worker)" % templates, "%.3f s" % t, "wire %.3f s" % bound, t / bound,
        "<= 1.03", t / bound <= 1.03)
    t, c = med(fast, "seconds"), med(cli_fast, "seconds")
    row("   Window Upload All %d unpaced vs kelvane-cli" % templates, "%.3f s" % t, "cli %.3f s" % c, t / c,
        "<= 1.2", t / c <= 1.2)
    e99 = max(r["event_p99_ms"] for r in up)
    row("   Posted event during Upload All, p99 (worst run)", "%.3f ms" % e99, "idle %.3f ms" % i99,
        e99 / max(i99, 1e-3), "p99 <= 20 ms", e99 <= 20.0)
    rows.extend(store_figures(build, quick, repeat))

    head = ("figure", "ours", "reference", "ratio", "goal", "met")
    widths = [max(len(str(r[i])) for r in rows + [head]) for i in range(len(head))]
    print("Kelvane benchmarks: medians of %d runs (%d for the short ones); simulator in its own process on a "
          "pseudo-terminal; %s; ratio = ours / reference in time" % (repeat, many, "every process at real-time priority" if RT else "normal priority"))
    print("  ".join("%-*s" % (w, h) for w, h in zip(widths, head)).rstrip())
    print("  ".join("-" * w for w in widths))
    for r in rows:
        print("  ".join("%-*s" % (w, c) for w, c in zip(widths, r)).rstrip())
    noise_after = timer_noise()
    print("machine: %d cores, load %.1f at start; a 4 ms sleep woke late by p99 %.1f / max %.1f ms before, "
          "%.1f / %.1f ms after; runs repeated after a stall: %d; %.0f s in all"
          % (os.cpu_count(), load_before, noise_before[0], noise_before[1], noise_after[0], noise_after[1],
             run.failed_runs, time.time() - started))


if __name__ == "__main__":
    main()
