#!/usr/bin/python3
"""End-to-end run of the real app binary, as a user sees it.

    e2e_driver.py APP SUITE ARTIFACTS [--docs DIR]

SUITE is "main" (start-up identity, speed run, language switch, gaming run,
stop during the download, small window, then a fresh app whose download lanes
are held to 1 MB/s and a stop that must show within half a second) or
"unreachable" (the speed-test service cannot be reached). The driver re-runs
itself inside private mount, network and PID namespaces: there /etc/hosts
sends every public host name to the reference service on 127.0.0.1:443 and
the system CA bundle also trusts the test CA, so the unmodified binary talks
to its usual public addresses.
Xvfb, a private D-Bus session with the accessibility bus, the reference
service and the app all live in that PID namespace, so every one of them
ends with the driver, whatever happens to it.

The app is driven with xdotool and read through its accessibility tree
(texts, positions) and ImageMagick screenshots (pixels); every screenshot
is kept in ARTIFACTS. --docs DIR copies the two README screenshots there.
What a screen reader would speak on its own during the runs is heard by a
second process, an AT-SPI event listener like Orca's (e2e_driver.py --listen).
"""
import json
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(os.path.dirname(HERE))
REFSERVER = os.path.join(SOURCE_DIR, "tools", "refserver", "refserver.py")
sys.path.insert(0, os.path.dirname(REFSERVER))
import refserver  # noqa: E402  (the host names it serves)

CA_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"
# An address of the namespace's loopback where nothing listens: connections are refused at once.
DEAD_ADDRESS = "127.0.0.2"
# An address of the namespace's loopback where the reference service's
# "slowlanes" profile (each download lane held to 1 MB/s) listens on 443.
SLOW_LANES_ADDRESS = "127.0.0.3"


class Failure(Exception):
    pass


def log(*args):
    print("[e2e %6.1fs]" % (time.monotonic() - STARTED), *args, flush=True)


STARTED = time.monotonic()


def run(*args, **kwargs):
    return subprocess.run(args, check=True, **kwargs)


def wait_for(what, predicate, timeout, interval=0.1):
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        last = predicate()
        if last:
            return last
        time.sleep(interval)
    raise Failure("timed out after %gs waiting for %s" % (timeout, what))


# ---------------------------------------------------------------------------
# Outside: enter the namespaces.

def enter_namespaces(argv):
    env = dict(os.environ, VYN_E2E_INSIDE="1")
    command = ["unshare", "--mount", "--net", "--pid", "--fork", "--mount-proc", "--kill-child",
               "--propagation", "private", sys.executable, os.path.abspath(__file__)] + argv
    return subprocess.call(command, env=env)


# ---------------------------------------------------------------------------
# Inside: the machine the app sees.

class Machine:
    def __init__(self, artifacts, speed_address):
        self.artifacts = artifacts
        self.work = os.path.join(artifacts, "run")
        self.speed_address = speed_address
        self.procs = []
        self.display = None
        self.app = None
        self.shot_count = 0

    def start(self):
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        # A private directory for the X sockets: the display of this run
        # cannot meet another one's. Only that directory is covered, since the
        # checkout itself may live anywhere under /tmp.
        os.makedirs("/tmp/.X11-unix", mode=0o1777, exist_ok=True)
        run("mount", "-t", "tmpfs", "-o", "mode=1777", "tmpfs", "/tmp/.X11-unix")
        # The accessibility bus puts its socket in the runtime directory (else in ~/.cache).
        runtime = os.path.join(self.work, "runtime")
        os.makedirs(runtime, mode=0o700)
        os.environ["XDG_RUNTIME_DIR"] = runtime
        run("ip", "link", "set", "lo", "up")
        ref = os.path.join(self.work, "refserver")
        run(sys.executable, REFSERVER, "start", ref, "--normal-port", "443",
            "--also", "slowlanes", "%s:443" % SLOW_LANES_ADDRESS, stdout=subprocess.DEVNULL)
        self.refserver_dir = ref
        self.bind_hosts()
        self.bind_ca_bundle(os.path.join(ref, "ca.pem"))
        self.start_xvfb()
        self.start_dbus()

    def bind_hosts(self):
        self.write_hosts()
        run("mount", "--bind", os.path.join(self.work, "hosts"), "/etc/hosts")

    def write_hosts(self):
        """Writes the hosts file in place: /etc/hosts, bound to it, follows at once."""
        with open(os.path.join(self.work, "hosts"), "w") as f:
            f.write("127.0.0.1 localhost\n")
            for host in refserver.ALL_HOSTS:
                address = self.speed_address if host == refserver.SPEED else "127.0.0.1"
                f.write("%s %s\n" % (address, host))

    def route_speed_host(self, address):
        """Sends the speed-test host to `address` for apps started from now on.

        An app that is already running keeps the connections and the name
        look-ups it has, so only a new one is sure to follow."""
        self.speed_address = address
        self.write_hosts()

    def bind_ca_bundle(self, ca):
        bundle = os.path.join(self.work, "ca-certificates.crt")
        with open(bundle, "wb") as out:
            with open(CA_BUNDLE, "rb") as f:
                out.write(f.read())
            with open(ca, "rb") as f:
                out.write(b"\n" + f.read())
        run("mount", "--bind", bundle, CA_BUNDLE)

    def spawn(self, args, **kwargs):
        proc = subprocess.Popen(args, **kwargs)
        self.procs.append(proc)
        return proc

    def start_xvfb(self):
        read_fd, write_fd = os.pipe()
        # -noreset: by default the server resets whenever its last client leaves
        # (the accessibility launcher, xdotool, import all come and go), and a
        # client that connects during a reset is turned away.
        self.spawn(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1200x24", "-nolisten", "tcp",
                    "-noreset"],
                   pass_fds=[write_fd], stderr=open(os.path.join(self.work, "xvfb.log"), "w"))
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            raise Failure("Xvfb did not start")
        self.display = ":" + number
        os.environ["DISPLAY"] = self.display

    def start_dbus(self):
        proc = self.spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE, stderr=open(os.path.join(self.work, "dbus.log"), "w"), text=True)
        address = proc.stdout.readline().strip()
        if not address:
            raise Failure("dbus-daemon did not start")
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        # Ask the session bus to start the accessibility bus now, not at the first look-up.
        run("dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
            "org.a11y.Bus.GetAddress", stdout=subprocess.DEVNULL)

    def start_app(self, binary):
        self.binary = binary
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        # Appended: an app started again in the same run keeps the log of the one before.
        self.app = self.spawn([binary], env=env, stdout=open(os.path.join(self.work, "app.log"), "a"),
                              stderr=subprocess.STDOUT)
        self.window = wait_for("the app window", self.find_window_or_exit, 60)
        return self.window

    def find_window_or_exit(self):
        code = self.app.poll()
        if code is not None:
            raise Failure("the app ended with status %s before its window showed" % code)
        return self.find_window()

    def report(self):
        """What a failed run leaves for whoever reads the test log."""
        for name in ("app.log", "xvfb.log", "dbus.log"):
            path = os.path.join(self.work, name)
            try:
                with open(path, errors="replace") as f:
                    lines = f.read().splitlines()[-25:]
            except OSError:
                continue
            log("--- last lines of %s" % name)
            for line in lines:
                log("    " + line)
        if self.app is None:
            return
        code = self.app.poll()
        if code is not None:
            log("the app ended with status %s" % code)
            return
        # Where each of the app's threads waits: the kernel function and the system call.
        log("--- app threads (name, state, wait channel, system call)")
        task_dir = "/proc/%d/task" % self.app.pid
        for tid in sorted(os.listdir(task_dir), key=int):
            fields = []
            for entry in ("comm", "wchan", "syscall"):
                try:
                    with open(os.path.join(task_dir, tid, entry)) as f:
                        fields.append(f.read().strip())
                except OSError:
                    fields.append("?")
            try:
                with open(os.path.join(task_dir, tid, "stat")) as f:
                    state = f.read().rsplit(")", 1)[1].split()[0]
            except (OSError, IndexError):
                state = "?"
            log("    %s %s %s %s | %s" % (tid, fields[0], state, fields[1], fields[2]))
        windows = subprocess.run(["xdotool", "search", "--name", "VYN"], capture_output=True, text=True)
        log("windows named VYN, mapped or not: %r" % windows.stdout.split())

    def find_window(self):
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^VYN Speed Test$"],
                                capture_output=True, text=True)
        ids = result.stdout.split()
        return ids[0] if ids else None

    def stop_app(self):
        if self.app and self.app.poll() is None:
            self.app.terminate()
            try:
                self.app.wait(5)
            except subprocess.TimeoutExpired:
                self.app.kill()
                self.app.wait()
        self.app = None

    def shot(self, name, whole_screen=False):
        self.shot_count += 1
        path = os.path.join(self.artifacts, "%02d-%s.png" % (self.shot_count, name))
        target = "root" if whole_screen else self.window
        run("import", "-display", self.display, "-window", target, path)
        log("screenshot", os.path.basename(path))
        return path

    def stop(self):
        self.stop_app()
        if getattr(self, "refserver_dir", None):
            subprocess.run([sys.executable, REFSERVER, "stop", self.refserver_dir])
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()


# ---------------------------------------------------------------------------
# Reading the app: its accessibility tree.

class Screen:
    """The app's widgets as the accessibility bus shows them."""

    def __init__(self, machine):
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi
        self.Atspi = Atspi
        self.machine = machine
        self.root = wait_for("the app on the accessibility bus", self.find_app, 20, 0.2)

    def find_app(self):
        desktop = self.Atspi.get_desktop(0)
        pid = self.machine.app.pid
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is None:
                continue
            try:
                # PIDs on the bus are those of this namespace, like ours.
                if app.get_process_id() == pid and app.get_child_count() > 0:
                    app.set_cache_mask(self.Atspi.Cache.NONE)
                    return app
            except Exception:
                continue
        return None

    def nodes(self):
        """Every showing widget: (name, description, accessible)."""
        found = []
        stack = [self.root]
        while stack:
            node = stack.pop()
            try:
                node.clear_cache()
                states = node.get_state_set()
                if node is not self.root and not states.contains(self.Atspi.StateType.SHOWING):
                    continue
                found.append((node.get_name() or "", node.get_description() or "", node))
                for i in range(node.get_child_count()):
                    child = node.get_child_at_index(i)
                    if child is not None:
                        stack.append(child)
            except Exception:
                continue  # a widget that went away while we looked
        return found

    def texts(self):
        return [name for name, _, _ in self.nodes() if name]

    def find(self, predicate):
        for name, description, node in self.nodes():
            if predicate(name, description):
                return node
        return None

    def named(self, name):
        return self.find(lambda n, d: n == name)

    def status_bar(self):
        """The status line's own widget (the notification beside it comes and goes)."""
        for _, _, node in self.nodes():
            try:
                if node.get_role() == self.Atspi.Role.STATUS_BAR:
                    return node
            except Exception:
                continue
        return None

    def wait_named(self, name, timeout=40):
        return wait_for(repr(name), lambda: self.named(name), timeout)

    def wait_text(self, predicate, what, timeout):
        return wait_for(what, lambda: next((t for t in self.texts() if predicate(t)), None), timeout)

    def extents(self, node):
        box = node.get_extents(self.Atspi.CoordType.SCREEN)
        return box.x, box.y, box.width, box.height

    def click(self, node):
        x, y, w, h = self.extents(node)
        click_at(x + w // 2, y + h // 2)


def listen(pid, path):
    """The listener process: records the notifications of app `pid` as they appear.

    Orca speaks, without being asked, a notification that appears (the
    object:state-changed:showing event of an object with the notification
    role); a name change it speaks only for the object that has the focus.
    So this hears what Orca would read out during a run, one JSON line each.
    """
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi

    out = open(path, "w", buffering=1)

    def heard(event):
        try:
            source = event.source
            if not event.detail1 or source.get_process_id() != pid:
                return
            source.clear_cache()
            if source.get_role() != Atspi.Role.NOTIFICATION:
                return
            parent = source.get_parent()
            out.write(json.dumps({"text": source.get_name() or "",
                                  "parent": parent.get_role_name() if parent else ""}) + "\n")
        except Exception as error:  # the app's objects may go away meanwhile
            out.write(json.dumps({"error": str(error)}) + "\n")

    listener = Atspi.EventListener.new(heard)
    listener.register("object:state-changed:showing")
    out.write(json.dumps({"ready": True}) + "\n")
    Atspi.event_main()
    return 0


class Listener:
    """What a screen reader hears from the app, from a process of its own."""

    def __init__(self, machine):
        self.path = os.path.join(machine.work, "heard.jsonl")
        machine.spawn([sys.executable, os.path.abspath(__file__), "--listen", str(machine.app.pid), self.path],
                      stderr=open(os.path.join(machine.work, "listener.log"), "w"))
        wait_for("the accessibility listener", lambda: any("ready" in e for e in self.entries()), 20)
        # The app learns of a new listener through the registry, a moment later
        # (longer on a busy machine).
        time.sleep(2)

    def entries(self):
        try:
            with open(self.path) as f:
                return [json.loads(line) for line in f if line.endswith("\n")]
        except OSError:
            return []

    def heard(self):
        for entry in self.entries():
            if "error" in entry:
                raise Failure("the listener failed: %s" % entry["error"])
        return [e for e in self.entries() if "text" in e]

    def wait_heard(self, since, count, timeout=30):
        """The `count` texts heard after the first `since`, once they are all there."""
        entries = wait_for("%d announcements" % count, lambda: len(self.heard()) >= since + count and self.heard(),
                           timeout)
        for entry in entries[since:]:
            if entry["parent"] != "status bar":
                raise Failure("an announcement outside the status bar: %r" % entry)
        return [e["text"] for e in entries[since:]]


def click_at(x, y):
    run("xdotool", "mousemove", "--sync", str(x), str(y), "click", "1")


def window_geometry(window):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], capture_output=True,
                         text=True, check=True).stdout
    values = dict(line.split("=", 1) for line in out.split())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def image_difference(first, second):
    """The fraction of pixels that differ clearly between two screenshots of the same size."""
    result = subprocess.run(["compare", "-metric", "AE", "-fuzz", "8%", first, second, "null:"],
                            capture_output=True, text=True)
    if result.returncode > 1:
        raise Failure("compare failed: " + result.stderr)
    differing = float(result.stderr.split()[0])
    size = subprocess.run(["identify", "-format", "%w %h", first], capture_output=True, text=True, check=True)
    width, height = (int(v) for v in size.stdout.split())
    return differing / (width * height)


def debug_dump(screen):
    for name, description, node in screen.nodes():
        try:
            role = node.get_role_name()
            box = screen.extents(node)
        except Exception:
            role, box = "?", None
        log("  %-14s %-22s %r %r" % (role, box, name, description))


# ---------------------------------------------------------------------------
# What a user does.

AR = {"start": "ابدأ", "settings": "الإعدادات", "english": "الإنجليزية", "close": "إغلاق",
      "measured": "تم القياس", "gaming": "الألعاب", "speed": "السرعة",
      "best": "أفضل خيار: ", "failed": "تعذر القياس. تحقق من الاتصال",
      "offline": "غير متصل, ", "downloading": "قياس سرعة التحميل", "uploading": "قياس سرعة الرفع",
      "stopped": "تم إيقاف الاختبار", "pinging": "قياس البنغ", "stopping_caption": "جارٍ الإيقاف…",
      "download": "التحميل", "upload": "الرفع", "ping": "البنغ", "separator": "، ",
      "score": "التقييم ", "ratings": "الألعاب: "}
EN = {"start": "Start", "settings": "Settings", "close": "Close", "measured": "Measured",
      "gaming": "Gaming", "speed": "Speed", "best": "Best route: ",
      "downloading": "Measuring download speed", "stopped": "Test stopped", "pinging": "Measuring ping",
      "stopping": "Stopping after this step…", "stopping_caption": "Stopping…",
      "failed": "Unable to measure. Check the connection", "uploading": "Measuring upload speed",
      "download": "Download", "upload": "Upload", "ping": "Ping", "separator": ", ",
      "score": "Score ", "ratings": "Gaming: "}

SPEED_RUN_SECONDS = 90


class Session:
    def __init__(self, machine, screen):
        self.machine = machine
        self.screen = screen
        self.listener = Listener(machine)
        self.checks = 0

    def check(self, condition, message):
        self.checks += 1
        if not condition:
            raise Failure(message)

    def start_button(self, label):
        return self.screen.wait_named(label)

    def press_by_action(self, node):
        """Does the button's own accessibility action, as a screen reader does."""
        action = node.get_action_iface()
        self.check(action is not None, "the start button offers no accessibility action")
        names = [action.get_action_name(i) for i in range(action.get_n_actions())]
        press = next((i for i, name in enumerate(names) if name.lower() in ("press", "click")), None)
        self.check(press is not None, "the start button has no press action, only %r" % names)
        action.do_action(press)

    def history_lines(self):
        strip = self.screen.find(lambda n, d: n in ("السجل", "History") or n.startswith(("آخر", "Recent")))
        if strip is None:
            return []
        return [line for line in strip.get_description().split("\n") if line]

    def wait_status(self, text, timeout):
        return self.screen.wait_text(lambda t: t == text, "the status %r" % text, timeout)

    def settings_button(self):
        # Named in the current language; its tooltip stays Arabic in both.
        return wait_for("the settings button",
                        lambda: self.screen.find(lambda n, d: n in (AR["settings"], EN["settings"])), 40)

    def settings_button_x(self):
        x, _, w, _ = self.screen.extents(self.settings_button())
        wx, _, ww, _ = window_geometry(self.machine.window)
        return (x + w / 2 - wx) / ww

    def open_settings(self):
        self.screen.click(self.settings_button())

    def switch_to_english(self):
        self.open_settings()
        self.screen.click(self.screen.wait_named(AR["english"]))
        # The sheet retitles itself in English once the language has changed.
        close = self.screen.wait_named(EN["close"], 10)
        self.machine.shot("settings-english")
        self.screen.click(close)
        wait_for("the settings sheet to close", lambda: self.screen.named(EN["close"]) is None, 10)


def scenario_startup_identity(s):
    """The server bar shows the identity the reference service gives."""
    network = s.screen.wait_text(lambda t: "203.0.113.7" in t, "the IP address in the server bar", 40)
    s.check(network.startswith("متصل, 203.0.113.7, البلد: SA"), "server bar reads %r" % network)
    s.screen.wait_named("Reference ISP", 10)
    s.machine.shot("startup-identity")


def scenario_speed_run(s, labels, shot_name, by_action=False):
    """A tap on the start button measures ping, download and upload and records the run.

    With by_action the run is started the way a screen reader user starts it:
    the button is a push button named by its text, and its press action taps it."""
    before = len(s.history_lines())
    heard_before = len(s.listener.heard())
    button = s.start_button(labels["start"])
    if by_action:
        role = button.get_role_name()
        s.check(role == "push button", "the start button's role is %r" % role)
        s.press_by_action(button)
    else:
        s.screen.click(button)
    # The line may still read "Measured" from the run before, turned into this
    # language: this run has ended once its own history line is there.
    wait_for("the run's history line", lambda: len(s.history_lines()) == before + 1, SPEED_RUN_SECONDS)
    s.wait_status(labels["measured"], 10)
    texts = s.screen.texts()
    pills = [t for t in texts if t.startswith(("التحميل ", "الرفع ", "Download ", "Upload "))]
    s.check(len(pills) == 2, "expected the download and upload pills, found %r" % pills)
    for pill in pills:
        figure = pill.split(" ", 1)[1]
        s.check(any(c.isdigit() for c in figure) and "--" not in figure, "pill without a figure: %r" % pill)
    lines = s.history_lines()
    s.check(len(lines) == before + 1, "history has %d lines after a run, had %d: %r" % (len(lines), before, lines))
    # Quality hints are on by default: the card reads its three lines out.
    card = s.screen.wait_text(lambda t: t.startswith(labels["score"]), "the quality hint card", 10)
    card_lines = card.split("\n")
    s.check(len(card_lines) == 3 and card_lines[1].startswith(labels["ratings"]) and card_lines[2],
            "the quality hint card reads %r" % card)
    # A listener hears the three phases start, then the outcome with the
    # figures the pills show and the card's first two lines.
    heard = s.listener.wait_heard(heard_before, 4)
    s.check(len(heard) == 4 and heard[:3] == [labels["pinging"], labels["downloading"], labels["uploading"]],
            "heard %r" % heard)
    download = next(p for p in pills if p.startswith(labels["download"] + " "))
    upload = next(p for p in pills if p.startswith(labels["upload"] + " "))
    outcome = labels["separator"].join([labels["measured"], download, upload, labels["ping"] + " "])
    # Arabic lines set their figures in bidi isolates, which read as nothing.
    plain = lambda text: re.sub("[\u2066-\u2069]", "", text)
    result = plain(heard[3])
    after = ". " + plain(card_lines[0]) + ". " + plain(card_lines[1])
    s.check(result.startswith(outcome) and result.endswith(after)
            and re.fullmatch(r"\d+ ms", result[len(outcome):len(result) - len(after)]),
            "heard %r at the end of the run, expected %r, the ping and %r" % (heard[3], outcome, after))
    log("heard", heard)
    return s.machine.shot(shot_name)


def scenario_english(s):
    """Switching to English through the settings sheet flips the top bar and the texts."""
    s.check(s.settings_button_x() > 0.8, "in Arabic the settings button is not at the right end")
    s.switch_to_english()
    s.check(s.settings_button_x() < 0.2, "in English the settings button is not at the left end")
    # The Arabic run's outcome now reads in English too.
    s.wait_status(EN["measured"], 5)
    s.screen.wait_named(EN["start"], 5)
    s.screen.wait_named(EN["speed"], 5)
    network = s.screen.wait_text(lambda t: "203.0.113.7" in t, "the server bar", 5)
    s.check(network.startswith("Online, 203.0.113.7, Country: SA"), "server bar reads %r" % network)
    s.screen.wait_named("Speed • Auto • DNS/Jitter • v0.1", 5)
    s.machine.shot("english")


def scenario_gaming(s, labels):
    """A gaming run probes the three game services and names the best route."""
    s.screen.click(s.screen.wait_named(labels["gaming"]))
    test_label = "Test" if labels is EN else "افحص"
    heard_before = len(s.listener.heard())
    s.screen.click(s.start_button(test_label))
    best = s.screen.wait_text(lambda t: t.startswith(labels["best"]), "the best route", 60)
    s.check(best.endswith(" ms)"), "best route line %r" % best)
    heard = s.listener.wait_heard(heard_before, 2)
    s.check(len(heard) == 2 and heard[1].startswith(best + ". "), "heard %r after the gaming run" % heard)
    # Each game service's card shows its mean latency, and the best route is one of them.
    cards = [t for t in s.screen.texts() if t.startswith(("PUBG, ", "CS2, ", "Valorant, "))]
    s.check(len(cards) == 3 and all(c.endswith(" ms") for c in cards), "target cards read %r" % cards)
    s.check(best.split(": ", 1)[1].split(" (")[0] in ("PUBG", "CS2", "Valorant"), "best route %r" % best)
    s.machine.shot("gaming")
    s.screen.click(s.screen.wait_named(labels["speed"]))
    s.start_button(labels["start"])


def scenario_stop_during_download(s):
    """A tap while the download runs stops the test there, in English, and a
    screen reader hears the download and the stop, nothing between."""
    before = len(s.history_lines())
    # A slower loopback keeps the download running long enough for a person's tap.
    run("tc", "qdisc", "add", "dev", "lo", "root", "tbf", "rate", "200mbit", "burst", "256kb", "latency", "100ms")
    try:
        button = s.start_button(EN["start"])
        heard_before = len(s.listener.heard())
        s.screen.click(button)
        s.wait_status(EN["downloading"], 30)
        s.machine.shot("downloading")
        # The same widget, now named by its stop action.
        s.screen.click(button)
        s.wait_status(EN["stopped"], 5)
        texts = s.screen.texts()
        s.check("Download --" in texts, "the stopped download shows a figure: %r" % texts)
    finally:
        run("tc", "qdisc", "del", "dev", "lo", "root")
    s.screen.wait_named(EN["start"], 5)
    s.check(len(s.history_lines()) == before, "a stopped run was added to the history")
    heard = s.listener.wait_heard(heard_before, 4)
    s.check(heard == [EN["pinging"], EN["downloading"], EN["stopping_caption"], EN["stopped"]],
            "heard %r around the stop" % heard)
    # The reading keeps ping and jitter from before the stop, but no download rate.
    s.screen.wait_named("Download --", 5)
    s.machine.shot("stopped")


def name_of(node):
    try:
        node.clear_cache()
        return node.get_name()
    except Exception:
        return None  # a widget that went away meanwhile


def scenario_stop_at_once(s):
    """A tap during the download stops the run within half a second, its lanes cut.

    A fresh app, whose speed-test host is the profile that holds each download
    lane to 1 MB/s: its download runs for seconds with every lane carrying
    bytes when the tap comes. The status line is read straight from its
    widget, as fast as the accessibility bus answers, from the tap on."""
    machine = s.machine
    machine.stop_app()
    machine.route_speed_host(SLOW_LANES_ADDRESS)
    machine.start_app(machine.binary)
    s.screen = Screen(machine)
    run("xdotool", "windowsize", "--sync", machine.window, "480", "1120")
    before = len(s.history_lines())
    button = s.start_button(AR["start"])
    s.screen.click(button)
    s.wait_status(AR["downloading"], 30)
    status = wait_for("the status line's widget", s.screen.status_bar, 5)
    # Into the download far enough for every lane to be carrying bytes.
    time.sleep(1.5)
    s.check(name_of(status) == AR["downloading"], "the download had ended before the tap: %r" % name_of(status))
    s.machine.shot("slow-download")
    x, y, w, h = s.screen.extents(button)
    run("xdotool", "mousemove", "--sync", str(x + w // 2), str(y + h // 2), "mousedown", "1")
    # A button acts on its release: the tap is the release, sent as the
    # command's last act, so it is timed from the command's end. Most of the
    # command is xdotool starting up; its length is logged beside the delay.
    releasing = time.monotonic()
    run("xdotool", "mouseup", "1")
    tapped = time.monotonic()
    shown, reads, name = None, 0, None
    while time.monotonic() - tapped < 5:
        reads += 1
        name = name_of(status)
        if name == AR["stopped"]:
            shown = time.monotonic() - tapped
            break
        time.sleep(0.005)
    if shown is None:
        log("no stop 5 s after the tap; the status reads %r" % name)
    else:
        log("stop shown %.3f s after the tap (%d reads of the status; the release command took %.3f s before it)"
            % (shown, reads, tapped - releasing))
    s.check(shown is not None and shown <= 0.5, "the stop showed %s after the tap, not within 0.5 s"
            % ("%.3f s" % shown if shown is not None else "not even 5 s"))
    # The run has ended: the button starts a new one, nothing went into the
    # history and the download has no figure.
    s.screen.wait_named(AR["start"], 5)
    # The button's texts cross-fade for 180 ms.
    time.sleep(0.3)
    s.machine.shot("stopped-at-once")
    s.check(len(s.history_lines()) == before, "a stopped run was added to the history")
    texts = s.screen.texts()
    s.check(AR["download"] + " --" in texts, "the download pill has a figure after the stop: %r" % texts)


def scenario_small_window(s):
    """In a 300 x 400 window the regions scroll; the server bar can be brought into view."""
    run("xdotool", "windowsize", "--sync", s.machine.window, "300", "400")
    wx, wy, ww, wh = wait_for("the window at 300 x 400",
                              lambda: (lambda g: g if g[2:] == (300, 400) else None)(window_geometry(s.machine.window)),
                              10)

    def bar_top():
        node = s.screen.find(lambda n, d: "203.0.113.7" in n)
        return s.screen.extents(node)[1] if node else None

    top = wait_for("the server bar", bar_top, 5)
    s.check(top > wy + wh, "the server bar is already in view at 300 x 400 (top %d, window %d..%d)" % (top, wy, wy + wh))
    s.machine.shot("small-window")
    run("xdotool", "mousemove", "--sync", str(wx + ww // 2), str(wy + wh // 2))
    for _ in range(15):
        run("xdotool", "click", "5")
        time.sleep(0.05)
    wait_for("the server bar scrolled into view", lambda: (bar_top() or 1 << 30) < wy + wh - 20, 10)
    time.sleep(0.5)
    scrolled = s.machine.shot("small-window-scrolled")
    # What the screen shows after scrolling must be what a full repaint at the
    # same place shows: nothing of the old position may stay behind.
    run("xdotool", "windowsize", "--sync", s.machine.window, "300", "399")
    run("xdotool", "windowsize", "--sync", s.machine.window, "300", "400")
    time.sleep(0.5)
    repainted = s.machine.shot("small-window-repainted")
    s.check(bar_top() < wy + wh - 20, "the resize scrolled the server bar away")
    difference = image_difference(scrolled, repainted)
    s.check(difference < 0.01, "after scrolling %.1f %% of the window differs from a full repaint" % (100 * difference))


def scenario_unreachable(s):
    """With the speed-test service unreachable the run fails plainly and the app stays usable."""
    # The first lookup cannot reach the speed-test service either: the server bar goes offline.
    s.screen.wait_text(lambda t: t.startswith(AR["offline"]), "the first lookup to end offline", 30)
    s.switch_to_english()
    heard_before = len(s.listener.heard())
    s.screen.click(s.start_button(EN["start"]))
    s.wait_status(EN["failed"], 60)
    heard = s.listener.wait_heard(heard_before, 2)
    s.check(heard == [EN["pinging"], EN["failed"]], "heard %r after the failed run" % heard)
    s.machine.shot("unreachable-failed")
    network = s.screen.wait_text(lambda t: t.startswith("Offline"), "the offline identity", 5)
    s.check(network.startswith("Offline, IP unavailable"), "server bar reads %r" % network)
    s.check(len(s.history_lines()) == 0, "a failed run was added to the history")
    scenario_gaming(s, EN)
    s.open_settings()
    s.screen.click(s.screen.wait_named(EN["close"], 10))
    wait_for("the settings sheet to close", lambda: s.screen.named(EN["close"]) is None, 10)


def run_suite(suite, machine, screen, docs):
    s = Session(machine, screen)
    if suite == "main":
        # Tall enough for every region and the history strip to show without scrolling.
        run("xdotool", "windowsize", "--sync", machine.window, "480", "1120")
        scenario_startup_identity(s)
        readme_ar = scenario_speed_run(s, AR, "measured-arabic", by_action=True)
        scenario_english(s)
        readme_en = scenario_speed_run(s, EN, "measured-english")
        scenario_gaming(s, EN)
        scenario_stop_during_download(s)
        scenario_small_window(s)
        if docs:
            os.makedirs(docs, exist_ok=True)
            shutil.copyfile(readme_ar, os.path.join(docs, "screenshot-arabic.png"))
            shutil.copyfile(readme_en, os.path.join(docs, "screenshot-english.png"))
        # Last: it starts the app afresh on another route.
        scenario_stop_at_once(s)
    else:
        scenario_unreachable(s)
    log("%s: %d checks passed" % (suite, s.checks))


def main_inside(argv):
    binary, suite, artifacts = argv[0], argv[1], argv[2]
    docs = argv[argv.index("--docs") + 1] if "--docs" in argv else None
    shutil.rmtree(artifacts, ignore_errors=True)
    os.makedirs(artifacts)
    machine = Machine(artifacts, "127.0.0.1" if suite == "main" else DEAD_ADDRESS)
    screen = None
    try:
        machine.start()
        machine.start_app(binary)
        screen = Screen(machine)
        run_suite(suite, machine, screen, docs)
        return 0
    except Failure as failure:
        log("FAILED:", failure)
        try:
            machine.report()
        except Exception as error:
            log("no report:", error)
        try:
            machine.shot("failure", whole_screen=True)
            if screen:
                debug_dump(screen)
        except Exception:
            pass
        return 1
    finally:
        machine.stop()


SKIP = 77


if __name__ == "__main__":
    if sys.argv[1:2] == ["--listen"]:
        sys.exit(listen(int(sys.argv[2]), sys.argv[3]))
    if os.geteuid() != 0:
        print("e2e: needs root for its private namespaces; skipped")
        sys.exit(SKIP)
    if os.environ.get("VYN_E2E_INSIDE") == "1" and os.getpid() == 1:
        sys.exit(main_inside(sys.argv[1:]))
    sys.exit(enter_namespaces(sys.argv[1:]))
