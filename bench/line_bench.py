#!/usr/bin/python3
"""Benchmarks of the line side, each side by side with its reference in one run.

  --split: a 100 MB capture of raw bytes (clean frames, then random bytes)
  split by crc16calc and by pymodbus's RTU framer (Debian's python3-pymodbus,
  fed the same bytes in 256-byte reads, as from a serial port); throughput in
  MB/s (median of 3 runs, and the spread), the tool's peak memory at 10 MB and
  at 100 MB.

  The CPU time of --send while it waits 2 s for an answer that does not
  come (a pseudo-terminal with no slave on it).

  The silence before each request, measured on the line: a socat -x pair
  logs both directions with their times while --send polls the slave with
  no interval; the least time from an answer to the next request, against
  t3.5 (1.82 ms at 19200 baud).

  --send: round trips against the libmodbus slave (tests/line/modbus_slave.c)
  on a socat pseudo-terminal pair at 19200 and 115200 baud, 100 exchanges
  each, crc16calc --send and mbpoll alternating, reading the same 10
  registers; the wall time of each exchange (process start included, alike
  for both), median, 90th percentile and maximum.

Usage: bench/line_bench.py BUILD_DIR [--quick]
It prints the figures; it never fails on one.
"""
import os
import platform
import resource
import statistics
import subprocess
import sys
import tempfile
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
quick = "--quick" in sys.argv
tool = os.path.join(build, "crc16calc")
slave = os.path.join(build, "tests", "modbus_slave")
megabytes = 4 if quick else 100
exchanges = 5 if quick else 100


def crc(data):
    value = 0xFFFF
    for byte in data:
        value ^= byte
        for _ in range(8):
            value = (value >> 1) ^ 0xA001 if value & 1 else value >> 1
    return bytes([value & 0xFF, value >> 8])


def captures(directory):
    request = bytes([1, 3, 0, 0, 0, 10])
    request += crc(request)
    reply = bytes([1, 3, 20]) + bytes(range(20))
    reply += crc(reply)
    unit = request + reply
    clean = os.path.join(directory, "clean.bin")
    noise = os.path.join(directory, "random.bin")
    size = megabytes * 1000 * 1000
    with open(clean, "wb") as out:
        out.write(unit * (size // len(unit)))
    with open(noise, "wb") as out:
        out.write(os.urandom(size))
    return {"clean": clean, "random": noise}


def run_tool(arguments):
    """Wall time and peak memory (KB) of one run of the tool."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    start = time.perf_counter()
    subprocess.run([tool] + arguments, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    elapsed = time.perf_counter() - start
    return elapsed, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, before


PYMODBUS = r"""
import logging, sys, time
logging.disable(logging.CRITICAL)
from pymodbus.framer.rtu_framer import ModbusRtuFramer
from pymodbus.factory import ClientDecoder
data = open(sys.argv[1], "rb").read()
found = [0]
def got(message):
    found[0] += 1
framer = ModbusRtuFramer(ClientDecoder())
start = time.perf_counter()
for at in range(0, len(data), 256):
    try:
        framer.processIncomingPacket(data[at:at + 256], got, unit=1, single=True)
    except Exception:
        framer.resetFrame()
print(time.perf_counter() - start, found[0])
"""


def pymodbus_split(path, limit):
    """pymodbus's time for the first `limit` bytes (it is too slow for all)."""
    with tempfile.NamedTemporaryFile(delete=False) as part:
        with open(path, "rb") as whole:
            part.write(whole.read(limit))
    result = subprocess.run(["/usr/bin/python3", "-c", PYMODBUS, part.name], capture_output=True, text=True, check=False)
    os.unlink(part.name)
    elapsed, frames = result.stdout.split()
    return float(elapsed), int(frames)


def split_bench(directory):
    files = captures(directory)
    print(f"--split of {megabytes} MB of raw bytes (median of 3 runs, min-max):")
    print(f"{'capture':8} {'crc16calc MB/s':>24} {'pymodbus MB/s':>22} {'ratio':>7}")
    for name, path in files.items():
        times = [run_tool(["--split", "--binary", path])[0] for _ in range(3)]
        rate = [megabytes / t for t in times]
        limit = 10 * 1000 * 1000 if not quick else 1000 * 1000
        pm = [pymodbus_split(path, limit) for _ in range(3)]
        pm_rate = [limit / 1e6 / p[0] for p in pm]
        print(f"{name:8} {statistics.median(rate):8.1f} ({min(rate):.1f}-{max(rate):.1f}) "
              f"{statistics.median(pm_rate):12.2f} ({min(pm_rate):.2f}-{max(pm_rate):.2f}) "
              f"{statistics.median(rate) / statistics.median(pm_rate):7.0f}x"
              f"   (pymodbus on the first {limit // 1000000} MB, {pm[0][1]} frames found)")
    # Memory: a tenth of the capture against the whole of it.
    small = os.path.join(directory, "small.bin")
    with open(files["random"], "rb") as whole, open(small, "wb") as out:
        out.write(whole.read(megabytes * 100 * 1000))
    for label, path in (("a tenth", small), ("all", files["random"])):
        peak = subprocess.run(["/usr/bin/time", "-f", "%M", tool, "--split", "--binary", path],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=False)
        print(f"peak memory, {label} of the random capture: {peak.stderr.strip().splitlines()[-1]} KB")


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def send_bench(directory):
    print(f"--send round trip against the libmodbus slave on a socat pty pair, {exchanges} exchanges "
          "each, alternating (ms, wall time of the whole command):")
    print(f"{'baud':>7} {'crc16calc median / p90 / max':>30} {'mbpoll median / p90 / max':>28} {'ratio':>6}")
    for baud in (19200, 115200):
        a = os.path.join(directory, f"a{baud}")
        b = os.path.join(directory, f"b{baud}")
        socat = subprocess.Popen(["socat", f"pty,raw,echo=0,link={a}", f"pty,raw,echo=0,link={b}"],
                                 stderr=subprocess.DEVNULL)
        while not (os.path.exists(a) and os.path.exists(b)):
            time.sleep(0.01)
        server = subprocess.Popen([slave, "rtu", b, str(baud)], stdout=subprocess.PIPE)
        server.stdout.readline()
        ours, theirs = [], []
        for _ in range(exchanges):
            start = time.perf_counter()
            subprocess.run([tool, "--send", a, "--baud", str(baud), "1", "3", "0", "10"],
                           stdout=subprocess.DEVNULL, check=False)
            ours.append((time.perf_counter() - start) * 1000)
            start = time.perf_counter()
            subprocess.run(["mbpoll", "-m", "rtu", "-a", "1", "-r", "1", "-c", "10", "-b", str(baud), "-P", "even",
                            "-1", "-q", a], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
            theirs.append((time.perf_counter() - start) * 1000)
        server.terminate()
        socat.terminate()
        server.wait()
        socat.wait()
        print(f"{baud:>7} {statistics.median(ours):12.2f} / {percentile(ours, 0.9):.2f} / {max(ours):.2f}"
              f" {statistics.median(theirs):14.2f} / {percentile(theirs, 0.9):.2f} / {max(theirs):.2f}"
              f" {statistics.median(ours) / statistics.median(theirs):6.2f}")


def silence_bench(directory):
    a = os.path.join(directory, "silenceA")
    b = os.path.join(directory, "silenceB")
    log = os.path.join(directory, "silence.log")
    with open(log, "w") as out:
        socat = subprocess.Popen(["socat", "-x", f"pty,raw,echo=0,link={a}", f"pty,raw,echo=0,link={b}"],
                                 stderr=out)
        while not (os.path.exists(a) and os.path.exists(b)):
            time.sleep(0.01)
        server = subprocess.Popen([slave, "rtu", b, "19200"], stdout=subprocess.PIPE)
        server.stdout.readline()
        subprocess.run([tool, "--send", a, "--repeat", str(exchanges), "--interval", "0", "1", "3", "0", "10"],
                       stdout=subprocess.DEVNULL, check=False)
        server.terminate()
        socat.terminate()
        server.wait()
        socat.wait()
    # "> 2027/01/03 02:00:00.123456789  length=8 ...": '>' from the tool's end.
    chunks = []
    with open(log, errors="replace") as text:
        for line in text:
            if line[:1] in "<>" and "length=" in line:
                clock = line.split()[2]
                hours, minutes, seconds = clock.split(":")
                whole, fraction = seconds.split(".")
                # socat 1.7 writes its microseconds in nine digits.
                micros = int(fraction[3:]) if len(fraction) == 9 and fraction.startswith("000") else int(fraction[:6].ljust(6, "0"))
                chunks.append((line[0], int(hours) * 3600 + int(minutes) * 60 + int(whole) + micros / 1e6))
    gaps = [later[1] - earlier[1] for earlier, later in zip(chunks, chunks[1:]) if earlier[0] == "<" and later[0] == ">"]
    if gaps:
        print(f"silence from an answer to the next request, on the line at 19200 baud ({len(gaps)} requests): "
              f"least {min(gaps) * 1000:.2f} ms, median {statistics.median(gaps) * 1000:.2f} ms; t3.5 is 1.82 ms")
    else:
        print("silence before the requests: no exchange was logged")


def wait_bench():
    master, slave_fd = os.openpty()
    path = os.ttyname(slave_fd)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run([tool, "--send", path, "--timeout", "2000", "1", "3", "0", "1"], stdout=subprocess.DEVNULL,
                   check=False)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    os.close(master)
    os.close(slave_fd)
    print(f"--send waiting for an answer that does not come: {wall * 1000:.0f} ms of wall time, "
          f"{cpu * 1000:.1f} ms of CPU time (start and end of the process included)")


print(f"{time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, {platform.node()}, {platform.processor() or platform.machine()}, "
      f"{os.cpu_count()} processors")
with tempfile.TemporaryDirectory() as directory:
    split_bench(directory)
    wait_bench()
    silence_bench(directory)
    send_bench(directory)
