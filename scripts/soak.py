#!/usr/bin/env python3
"""A long run of the recorder (or the window) while faults come and go.

    scripts/soak.py --build build-rel --minutes 120 [--mode recorder|window]
                    [--instruments 20] [--out out/soak] [--seed N]

movira-sim serves N controllers on a pseudo-terminal with every register the
poll reads pinned to a value of its own (so a value stored under the wrong
register shows); the recorder (or `movira --acquire` on an Xvfb display of
its own) records them into a station on a throw-away PostgreSQL server. Every
20 to 60 seconds a fault starts and lasts 5 to 30 seconds:

  - one register of one instrument silent, or answering with a bad CRC, or
    answering late (--late-factor read totals, 1.5 by default; the reading
    shows "Err");
  - a burst of bad CRCs on one register of every instrument;
  - the adapter pulled and put back (the simulator ends, a new one comes up
    on the same link 2 to 10 s later);
  - the database server stopped and started (rows wait in the spool);
  - now and then the program killed (-9) or stopped and started again, or
    one instrument silent or late on every register (its fault latches, and
    the program is restarted after the spell to poll it again).

Every minute the program's resident memory, open files and threads are
sampled. At the end every stored value must be the one the instrument serves
or "Err", no (date, time) may be stored twice for an instrument, and every gap
between two rows longer than twice the recording interval must fall in a
fault window that explains it. Writes samples.csv, faults.jsonl, rows per
table, summary.txt and (with gnuplot) resources.png to --out; exits 1 when a
check fails.
"""
import argparse
import datetime as dt
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STATION = "soak"
SCAN_RECORD_SECONDS = 5
# Registers the poll reads from a controller with the default settings, and the
# value each is pinned to for instrument n: distinct within an instrument.
PINNED = {
    4096: lambda n: 1000 + 10 * n,  # measured value
    4104: lambda n: 2000 + 10 * n,  # set point
    4112: lambda n: 100 + 10 * n,   # output power (of 1000)
    4120: lambda n: 20 + n,         # alarm 1
    4122: lambda n: 60 + n,         # alarm 2
    4124: lambda n: 100 + n,        # alarm 3
    4126: lambda n: 140 + n,        # alarm 4
}
COLUMNS = ["valor_medido", "set_point", "potencia", "alarma_1", "alarma_2", "alarma_3",
           "alarma_4"]
READ_TOTAL_MS = 900
ERR_CELLS = [0, 0]  # cells stored as "Err", cells checked
FAULT_REGISTERS = list(PINNED) + [16440, 4128]


def log(text):
    print(f"soak {dt.datetime.now():%H:%M:%S}: {text}", flush=True)


# ------------------------------------------------------------------ servers

class Postgres:
    def __init__(self):
        out = subprocess.run([f"{ROOT}/scripts/pg-test-server.sh", "start"], check=True,
                             capture_output=True, text=True).stdout
        env = dict(line.replace("export ", "", 1).split("=", 1) for line in out.splitlines())
        self.dir = env["MOVIRA_PG_DIR"].strip("'")
        self.url = env["MOVIRA_PG_TEST"].strip("'")
        self.port = open(f"{self.dir}/port").read().strip()
        self.psql = next(f"{d}/bin/psql" for d in sorted(os.listdir("/usr/lib/postgresql"))
                         for d in [f"/usr/lib/postgresql/{d}"] if os.path.exists(f"{d}/bin/psql"))

    def target(self):
        return f"{self.url}?station={STATION}"

    def pause(self):
        subprocess.run([f"{ROOT}/scripts/pg-test-server.sh", "pause", self.dir], check=True,
                       capture_output=True)

    def resume(self):
        subprocess.run([f"{ROOT}/scripts/pg-test-server.sh", "resume", self.dir], check=True,
                       capture_output=True)

    def query(self, sql):
        out = subprocess.run([self.psql, "-h", self.dir, "-p", self.port, "-U", "movira", "-d",
                              "movira_test", "-A", "-t", "-F", "\t", "-c", sql],
                             check=True, capture_output=True, text=True).stdout
        return [line.split("\t") for line in out.splitlines() if line]

    def stop(self):
        subprocess.run([f"{ROOT}/scripts/pg-test-server.sh", "stop", self.dir],
                       capture_output=True)


class Simulator:
    def __init__(self, build, link, instruments):
        self.build, self.link, self.instruments = build, link, instruments
        self.proc = None

    def start(self):
        args = [f"{self.build}/bin/movira-sim", "--frozen", "--link", self.link]
        for n in range(1, self.instruments + 1):
            args += ["--address", str(n)]
            for reg, value in PINNED.items():
                args += ["--set", f"{n}:{reg}={value(n)}"]
        if os.path.lexists(self.link):
            os.remove(self.link)
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True)
        self.proc.stdout.readline()  # the device's path

    def command(self, text):
        if not self.proc or self.proc.poll() is not None:
            return
        self.proc.stdin.write(text + "\n")
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline().strip()
        if answer != "ok":
            raise RuntimeError(f"movira-sim refused '{text}': {answer}")

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait()
        self.proc = None


# ------------------------------------------------------------------ the program

def write_configuration(home, link, instruments):
    os.makedirs(f"{home}/MVdatos", exist_ok=True)
    with open(f"{home}/MVdatos/Movira.ini", "w", encoding="utf-8") as f:
        f.write(f"[Puertos]\nPuerto=COM1\nCOM1={link}\nBaudRate=9600\n")
        f.write(f"[General]\nTiempoScan=1\ncantidad de aparatos={instruments + 1}\n")
        f.write("Sincronismo=0\nPedir_Partida=0\n")
        for n in range(1, instruments + 1):
            f.write(f"[Instrumento{n}]\nTipo de instrumento=0\nHabilitado=1\nID={n}\n")
            f.write(f"SalvarTabla=1\nBarrido={SCAN_RECORD_SECONDS}\n")


class Program:
    """movira-recorder, or movira --acquire on a display of its own."""

    def __init__(self, args, home, target, out):
        self.args, self.home, self.target, self.out = args, home, target, out
        self.proc = None
        self.xvfb = None
        self.starts = 0

    def start(self):
        self.starts += 1
        err = open(f"{self.out}/program-{self.starts}.log", "w")
        env = dict(os.environ)
        if self.args.mode == "recorder":
            cmd = [f"{self.args.build}/bin/movira-recorder", "--home", self.home, "--database",
                   self.target]
        else:
            if not self.xvfb:
                self.start_display()
            env["DISPLAY"] = self.display
            cmd = [f"{self.args.build}/bin/movira", "--home", self.home, "--database",
                   self.target, "--acquire", "--no-splash"]
        self.proc = subprocess.Popen(cmd, stdout=err, stderr=subprocess.STDOUT, env=env)

    def start_display(self):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                                      "1280x1024x24", "-nolisten", "tcp"], pass_fds=[write],
                                     stderr=subprocess.DEVNULL)
        os.close(write)
        self.display = ":" + os.read(read, 32).decode().strip()
        os.close(read)

    def screenshot(self, path):
        if self.xvfb and shutil.which("import"):
            subprocess.run(["import", "-display", self.display, "-window", "root", path],
                           check=False, capture_output=True)

    def pid(self):
        return self.proc.pid if self.proc and self.proc.poll() is None else None

    def stop(self, kill=False):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL if kill else signal.SIGTERM)
            try:
                self.proc.wait(timeout=60)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        status = self.proc.returncode if self.proc else 0
        self.proc = None
        return status

    def close(self):
        self.stop()
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait()


def sample(pid):
    try:
        status = open(f"/proc/{pid}/status").read()
        fields = dict(line.split(":", 1) for line in status.splitlines() if ":" in line)
        rss_kb = int(fields["VmRSS"].split()[0])
        threads = int(fields["Threads"])
        files = len(os.listdir(f"/proc/{pid}/fd"))
        return rss_kb, files, threads
    except (OSError, KeyError, ValueError):
        return None


# ------------------------------------------------------------------ faults

class Faults:
    def __init__(self, rng, sim, pg, program, instruments, out, late_factor):
        self.rng, self.sim, self.pg, self.program = rng, sim, pg, program
        self.late_ms = int(READ_TOTAL_MS * late_factor)
        self.only = set()
        self.instruments = instruments
        self.file = open(f"{out}/faults.jsonl", "w")
        self.windows = []

    def record(self, kind, start, end, instrument=None, detail=""):
        w = {"kind": kind, "start": start, "end": end, "instrument": instrument,
             "detail": detail}
        self.windows.append(w)
        self.file.write(json.dumps(w) + "\n")
        self.file.flush()

    def run_one(self, restart_allowed):
        kinds = ["register_silent", "register_badcrc", "register_late", "crc_burst",
                 "adapter", "server"]
        weights = [3, 2, 3, 1, 2, 2]
        if restart_allowed:
            kinds += ["restart", "kill", "instrument_silent", "instrument_late"]
            weights += [1, 1, 1, 1]
        if self.only:
            weights = [w if k in self.only else 0 for k, w in zip(kinds, weights)]
            if not any(weights):
                return
        kind = self.rng.choices(kinds, weights)[0]
        length = self.rng.uniform(5, 30)
        n = self.rng.randint(1, self.instruments)
        reg = self.rng.choice(FAULT_REGISTERS)
        start = time.time()
        if kind.startswith("register_"):
            mode = {"register_silent": "silent", "register_badcrc": "badcrc",
                    "register_late": f"delay={self.late_ms}"}[kind]
            self.sim.command(f"fault {n} {mode},reg={reg}")
            time.sleep(length)
            self.sim.command(f"fault {n} none")
            self.record(kind, start, time.time(), n, f"register {reg}")
        elif kind.startswith("instrument_"):
            # The whole instrument fails, so its fault latches; a latched
            # instrument is polled again only after a restart of the program.
            mode = "silent" if kind == "instrument_silent" else f"delay={self.late_ms}"
            self.sim.command(f"fault {n} {mode}")
            time.sleep(length)
            self.sim.command(f"fault {n} none")
            self.program.stop()
            self.program.start()
            self.record(kind, start, time.time() + 5, None, f"instrument {n}, then a restart")
        elif kind == "crc_burst":
            length = self.rng.uniform(1, 5)
            for a in range(1, self.instruments + 1):
                self.sim.command(f"fault {a} badcrc,reg={reg}")
            time.sleep(length)
            for a in range(1, self.instruments + 1):
                self.sim.command(f"fault {a} none")
            self.record(kind, start, time.time(), None, f"register {reg}")
        elif kind == "adapter":
            length = self.rng.uniform(2, 10)
            self.sim.stop()
            time.sleep(length)
            self.sim.start()
            self.record(kind, start, time.time() + 3)
        elif kind == "server":
            self.pg.pause()
            time.sleep(length)
            self.pg.resume()
            self.record(kind, start, time.time())
        else:
            self.program.stop(kill=(kind == "kill"))
            time.sleep(2)
            self.program.start()
            self.record(kind, start, time.time() + 5)
        log(f"{kind} for {time.time() - start:.1f} s")


# ------------------------------------------------------------------ checks

def row_time(fecha, hora):
    return dt.datetime.fromisoformat(f"{fecha} {hora}").timestamp()


def check(pg, faults, instruments, first_fault, last_moment):
    problems = []
    counts = {}
    for n in range(1, instruments + 1):
        rows = pg.query(f"SELECT fecha, hora, {', '.join(COLUMNS)} FROM {STATION}.instrumento{n} "
                        "ORDER BY fecha, hora")
        counts[n] = len(rows)
        if not rows:
            problems.append(f"instrument {n}: no rows")
            continue
        # The first rows, before any fault, give the texts the instrument serves.
        clean = [r for r in rows if row_time(r[0], r[1]) < first_fault and "Err" not in r]
        if not clean:
            problems.append(f"instrument {n}: no row before the first fault")
            continue
        truth = clean[0][2:]
        seen = set()
        ERR_CELLS[0] += sum(cell == "Err" for r in rows for cell in r[2:])
        ERR_CELLS[1] += sum(len(r) - 2 for r in rows)
        for r in rows:
            key = (r[0], r[1])
            if key in seen:
                problems.append(f"instrument {n}: {r[0]} {r[1]} stored twice")
            seen.add(key)
            for column, want, got in zip(COLUMNS, truth, r[2:]):
                if got not in (want, "Err"):
                    problems.append(f"instrument {n} {r[0]} {r[1]} {column}: '{got}', "
                                    f"served '{want}'")
        problems += gaps(n, [row_time(r[0], r[1]) for r in rows], faults, last_moment)
    return problems, counts


def explained(n, start, end, faults):
    for w in faults:
        if w["instrument"] not in (None, n) or w["kind"].startswith("register"):
            continue
        # A fault's window covers the recording interval it breaks.
        if w["start"] - SCAN_RECORD_SECONDS <= end and start <= w["end"] + SCAN_RECORD_SECONDS:
            return True
    return False


def gaps(n, times, faults, last_moment):
    found = []
    limit = 2 * SCAN_RECORD_SECONDS + 2
    for a, b in zip(times, times[1:]):
        if b - a > limit and not explained(n, a, b, faults):
            found.append(f"instrument {n}: no row for {b - a:.0f} s after "
                         f"{dt.datetime.fromtimestamp(a):%H:%M:%S} with no fault then")
    if last_moment - times[-1] > limit + 10:
        found.append(f"instrument {n}: the last row is {last_moment - times[-1]:.0f} s old")
    return found


def plot(out):
    if not shutil.which("gnuplot"):
        return
    script = f"""
set terminal pngcairo size 1000,700 font ",10"
set output '{out}/resources.png'
set datafile separator ','
set multiplot layout 3,1 title 'Recursos del programa durante la prueba larga'
set xlabel 'minutos'
set key off
set ylabel 'memoria residente (MiB)'
plot '{out}/samples.csv' using ($1/60):($3/1024) every ::1 with linespoints pt 7 ps 0.4
set ylabel 'archivos abiertos'
plot '{out}/samples.csv' using ($1/60):4 every ::1 with linespoints pt 7 ps 0.4
set ylabel 'hilos'
plot '{out}/samples.csv' using ($1/60):5 every ::1 with linespoints pt 7 ps 0.4
unset multiplot
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=False)


# ------------------------------------------------------------------ the run

def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", default="build-rel")
    p.add_argument("--minutes", type=float, default=120)
    p.add_argument("--mode", choices=["recorder", "window"], default="recorder")
    p.add_argument("--instruments", type=int, default=20)
    p.add_argument("--out", default="out/soak")
    p.add_argument("--seed", type=int, default=None)
    p.add_argument("--sample-seconds", type=float, default=60)
    p.add_argument("--late-factor", type=float, default=1.5,
                   help="how late a late register answers, in read totals")
    p.add_argument("--fault-gap", default="20,60",
                   help="seconds between two faults: MIN,MAX")
    p.add_argument("--kinds", default="", help="only these kinds of fault: K1,K2,...")
    p.add_argument("--restart-minutes", type=float, default=40,
                   help="at most one restart or kill -9 of the program in this many minutes")
    args = p.parse_args()
    args.build = os.path.abspath(args.build)
    out = os.path.abspath(args.out)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    gap = [float(x) for x in args.fault_gap.split(",")]
    log(f"{args.mode}, {args.instruments} instruments, {args.minutes} min, seed {seed}")

    home = f"{out}/home"
    link = f"{out}/ttySOAK"
    write_configuration(home, link, args.instruments)
    pg = Postgres()
    sim = Simulator(args.build, link, args.instruments)
    program = Program(args, home, pg.target(), out)
    samples = open(f"{out}/samples.csv", "w")
    samples.write("seconds,pid,rss_kb,files,threads\n")
    problems, counts = [], {}
    try:
        sim.start()
        program.start()
        begin = time.time()
        end = begin + args.minutes * 60
        faults = Faults(rng, sim, pg, program, args.instruments, out, args.late_factor)
        faults.only = set(filter(None, args.kinds.split(",")))
        next_sample = begin + 20
        next_fault = begin + 40  # a clean start gives the texts each instrument serves
        first_fault = next_fault
        last_restart = begin
        while time.time() < end:
            now = time.time()
            if now >= next_sample:
                pid = program.pid()
                s = sample(pid) if pid else None
                if s:
                    samples.write(f"{now - begin:.0f},{pid},{s[0]},{s[1]},{s[2]}\n")
                    samples.flush()
                next_sample += args.sample_seconds
            if now >= next_fault and now < end - 45:
                allowed = now - last_restart >= args.restart_minutes * 60
                restarts = program.starts
                faults.run_one(allowed)
                if program.starts != restarts:
                    last_restart = time.time()
                next_fault = time.time() + rng.uniform(*gap)
            if program.pid() is None:
                problems.append(f"the program ended by itself (status {program.proc.returncode})")
                break
            time.sleep(0.5)
        last_moment = time.time()
        program.screenshot(f"{out}/window.png")
        status = program.stop()
        if status != 0:
            problems.append(f"the program ended with status {status} on SIGTERM")
        # Rows the spool still holds went out before the stop returned; give the
        # server's last commits a moment anyway.
        time.sleep(1)
        if not problems:
            more, counts = check(pg, faults.windows, args.instruments, first_fault, last_moment)
            problems += more
    finally:
        program.close()
        sim.stop()
        samples.close()
        if counts or problems:
            summarise(out, args, seed, problems, counts)
        pg.stop()
    plot(out)
    return 1 if problems else 0


def summarise(out, args, seed, problems, counts):
    lines = [f"mode {args.mode}, {args.instruments} instruments, {args.minutes} min, seed {seed}"]
    faults = [json.loads(line) for line in open(f"{out}/faults.jsonl")] \
        if os.path.exists(f"{out}/faults.jsonl") else []
    kinds = {}
    for w in faults:
        kinds[w["kind"]] = kinds.get(w["kind"], 0) + 1
    lines.append("faults: " + ", ".join(f"{k} {v}" for k, v in sorted(kinds.items())))
    lines.append(f"rows: {sum(counts.values())} ({min(counts.values(), default=0)} to "
                 f"{max(counts.values(), default=0)} per instrument); "
                 f"{ERR_CELLS[0]} of {ERR_CELLS[1]} values stored as \"Err\"")
    rows = [line.split(",") for line in open(f"{out}/samples.csv")][1:]
    for label, i in (("rss_kb", 2), ("files", 3), ("threads", 4)):
        values = [int(r[i]) for r in rows]
        if values:
            lines.append(f"{label}: first {values[0]}, min {min(values)}, max {max(values)}, "
                         f"last {values[-1]}")
    lines.append(f"problems: {len(problems)}")
    lines += problems[:50]
    open(f"{out}/summary.txt", "w").write("\n".join(lines) + "\n")
    print("\n".join(lines))


if __name__ == "__main__":
    sys.exit(main())
