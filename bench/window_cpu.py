#!/usr/bin/python3
"""The CPU share of the real app window while a run animates.

    window_cpu.py APP [SECONDS [RATE]]

Runs the unmodified binary under Xvfb against the reference service, inside
the same private namespaces as the end-to-end test (whose machine it
borrows), with the loopback shaped so the download lasts well past the
measurement. Starts a speed run from the keyboard, waits for the download to
be under way, then reads the CPU time of the app and of Xvfb from /proc over
SECONDS (20 by default). RATE is a tc rate, 10mbit by default: a slow link,
as the figure this bench answers was read on. Prints one line of JSON: the
shares of one core.
Needs root; prints {"skipped": ...} otherwise.
"""
import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))
import e2e_driver  # noqa: E402  (its machine: Xvfb, D-Bus, the reference service)

# 200 MB of download at this rate take 160 s: the whole measurement falls
# inside the download phase (also at 40mbit, where they take 40 s).
RATE = "10mbit"
# From the key press: the identity lookup and the ping phase on loopback.
SETTLE_S = 5


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime, the 14th and 15th fields of the whole line.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def thread_seconds(pid):
    """CPU seconds per thread name of a process."""
    seconds = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, tid)) as f:
                name = f.read().strip()
            with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        seconds[name] = seconds.get(name, 0.0) + (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    return seconds


def measure(binary, seconds, rate):
    artifacts = "/tmp/vyn-window-cpu"
    machine = e2e_driver.Machine(artifacts, "127.0.0.1")
    try:
        os.makedirs(artifacts, exist_ok=True)
        machine.start()
        window = machine.start_app(binary)
        subprocess.run(["xdotool", "windowsize", "--sync", window, "560", "900"], check=True)
        subprocess.run(["tc", "qdisc", "add", "dev", "lo", "root", "tbf", "rate", rate, "burst", "256kb",
                        "latency", "100ms"], check=True)
        time.sleep(1)
        # The start button has the focus from start-up.
        subprocess.run(["xdotool", "key", "--window", window, "space"], check=True)
        time.sleep(SETTLE_S)
        xvfb = machine.procs[0].pid
        threads_start = thread_seconds(machine.app.pid)
        app_start, xvfb_start, started = cpu_seconds(machine.app.pid), cpu_seconds(xvfb), time.monotonic()
        time.sleep(seconds)
        wall = time.monotonic() - started
        app = (cpu_seconds(machine.app.pid) - app_start) / wall
        server = (cpu_seconds(xvfb) - xvfb_start) / wall
        threads_end = thread_seconds(machine.app.pid)
        # The main thread carries the process' name; the network thread and
        # Qt's own threads are named apart.
        threads = {name: round((used - threads_start.get(name, 0.0)) / wall, 4) for name, used in threads_end.items()
                   if used - threads_start.get(name, 0.0) > 0}
        return {"app_cpu_share": app, "xvfb_cpu_share": server, "thread_cpu_shares": threads, "seconds": wall,
                "rate": rate}
    finally:
        subprocess.run(["tc", "qdisc", "del", "dev", "lo", "root"], stderr=subprocess.DEVNULL)
        machine.stop()


def main():
    if os.geteuid() != 0:
        print(json.dumps({"skipped": "needs root for its private namespaces"}))
        return 0
    if os.environ.get("VYN_E2E_INSIDE") == "1" and os.getpid() == 1:
        binary = sys.argv[1]
        seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 20.0
        rate = sys.argv[3] if len(sys.argv) > 3 else RATE
        print(json.dumps(measure(binary, seconds, rate)))
        sys.stdout.flush()
        return 0
    return subprocess.call(
        ["unshare", "--mount", "--net", "--pid", "--fork", "--mount-proc", "--kill-child", "--propagation",
         "private", sys.executable, os.path.abspath(__file__)] + sys.argv[1:],
        env=dict(os.environ, VYN_E2E_INSIDE="1"))


if __name__ == "__main__":
    sys.exit(main())
