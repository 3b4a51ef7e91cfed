#!/usr/bin/python3
"""Builds the Debian package from a built tree and checks it as a user gets it.

    package_check.py BUILD_DIR BINARY APP_ID VERSION

CPack makes the package from what the build already holds. The checks: its
name, control fields and Depends; the exact list of files it installs; the
desktop entry and the AppStream metainfo against their validators; the icons
at their sizes, the scalable one drawn like the largest PNG. Then the package
is unpacked with dpkg -x into a throwaway root, and its binary starts under
Xvfb in private mount, network and PID namespaces where the source and build
trees are hidden, so nothing can come from them (the fonts come from the
binary's resources). It has to show its window with the title and class the
desktop entry expects and the packaged icon, and exit with status 0 when its
window is closed. Without root (no namespaces) that last part is skipped.
"""
import configparser
import os
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))
import e2e_driver  # noqa: E402  (Xvfb, the app's window, waiting)
from e2e_driver import Failure, log, run, wait_for  # noqa: E402

SOURCE_DIR = os.path.dirname(os.path.dirname(HERE))
TITLE = "VYN Speed Test"
ICON_SIZES = (48, 64, 128, 256)
SKIP = 77


def output(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def expected_files(binary, app_id):
    files = {"usr/bin/" + binary,
             "usr/share/applications/%s.desktop" % app_id,
             "usr/share/metainfo/%s.metainfo.xml" % app_id,
             "usr/share/icons/hicolor/scalable/apps/%s.svg" % app_id,
             "usr/share/doc/%s/copyright" % binary}
    files |= {"usr/share/icons/hicolor/%dx%d/apps/%s.png" % (n, n, app_id) for n in ICON_SIZES}
    return files


def build_package(build_dir, work):
    run("cpack", "--config", os.path.join(build_dir, "CPackConfig.cmake"), "-B", work, stdout=subprocess.DEVNULL)
    debs = [name for name in os.listdir(work) if name.endswith(".deb")]
    if len(debs) != 1:
        raise Failure("cpack made %r, not one .deb" % debs)
    return os.path.join(work, debs[0])


def check_control(deb, binary, version):
    arch = output("dpkg", "--print-architecture").strip()
    wanted = "%s_%s_%s.deb" % (binary, version, arch)
    if os.path.basename(deb) != wanted:
        raise Failure("the package is named %s, not %s" % (os.path.basename(deb), wanted))
    fields = {}
    for name in ("Package", "Version", "Architecture", "Section", "Maintainer", "Description", "Depends"):
        fields[name] = output("dpkg-deb", "--field", deb, name).strip()
    for name, value in (("Package", binary), ("Version", version), ("Architecture", arch), ("Section", "net")):
        if fields[name] != value:
            raise Failure("%s is %r, not %r" % (name, fields[name], value))
    if "<" not in fields["Maintainer"] or not fields["Maintainer"].endswith(">"):
        raise Failure("the maintainer line %r has no address" % fields["Maintainer"])
    if len(fields["Description"].splitlines()) < 2:
        raise Failure("the description has no long part: %r" % fields["Description"])
    depends = [d.strip().split(" ")[0] for d in fields["Depends"].split(",")]
    # What dpkg-shlibdeps names for the libraries the binary links.
    for package in ("libqt6core6", "libqt6gui6", "libqt6widgets6", "libcurl4"):
        if package not in depends:
            raise Failure("Depends does not name %s: %s" % (package, fields["Depends"]))
    log("control fields:", ", ".join("%s=%s" % item for item in fields.items() if item[0] != "Description"))


def check_contents(deb, binary, app_id):
    listing = output("dpkg-deb", "--contents", deb).splitlines()
    files = {}
    for line in listing:
        mode, owner, _size, _date, _time, path = line.split(None, 5)
        if not mode.startswith("d"):
            files[path.removeprefix("./")] = (mode, owner)
    wanted = expected_files(binary, app_id)
    if set(files) != wanted:
        raise Failure("the package holds %s; missing %s, not expected %s"
                      % (sorted(files), sorted(wanted - set(files)), sorted(set(files) - wanted)))
    for path, (mode, owner) in files.items():
        want = "-rwxr-xr-x" if path.startswith("usr/bin/") else "-rw-r--r--"
        if mode != want or owner != "root/root":
            raise Failure("%s is %s %s, not %s root/root" % (path, mode, owner, want))
    log("the package installs:", *sorted(files))


def validate_desktop(path):
    result = subprocess.run(["desktop-file-validate", path], capture_output=True, text=True)
    # A hint is advice on menus (Network and Utility are both main
    # categories); errors and warnings are what the validator objects to.
    problems = [line for line in result.stdout.splitlines() if ": hint: " not in line]
    if result.returncode != 0 or problems:
        raise Failure("desktop-file-validate: " + (result.stdout + result.stderr).strip())
    if result.stdout.strip():
        log("desktop-file-validate:", result.stdout.strip())


def validate_metainfo(path):
    result = subprocess.run(["appstreamcli", "validate", "--no-net", "--no-color", path],
                            capture_output=True, text=True)
    issues = [line for line in result.stdout.splitlines() if line[:2] in ("E:", "W:", "I:")]
    if result.returncode != 0 or issues:
        raise Failure("appstreamcli validate: " + (result.stdout + result.stderr).strip())


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise Failure("%s is not a PNG" % path)
    return struct.unpack(">II", head[16:24])


def check_installed_files(root, binary, app_id):
    desktop_path = os.path.join(root, "usr/share/applications/%s.desktop" % app_id)
    metainfo_path = os.path.join(root, "usr/share/metainfo/%s.metainfo.xml" % app_id)
    validate_desktop(desktop_path)
    validate_metainfo(metainfo_path)

    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(desktop_path, encoding="utf-8")
    group = entry["Desktop Entry"]
    if group.get("Name") != TITLE or not group.get("Name[ar]") or not group.get("Comment[ar]"):
        raise Failure("the desktop entry lacks its English title or its Arabic name and comment")
    keywords = group.get("Keywords", "").split(";")
    for word in ("speed", "ping", "internet", "bandwidth"):
        if word not in keywords:
            raise Failure("the desktop entry's keywords lack %r" % word)
    if group.get("Exec") != binary or group.get("Icon") != app_id or group.get("StartupWMClass") != binary:
        raise Failure("the desktop entry starts %r with icon %r and class %r"
                      % (group.get("Exec"), group.get("Icon"), group.get("StartupWMClass")))
    with open(metainfo_path, encoding="utf-8") as f:
        if '<launchable type="desktop-id">%s.desktop</launchable>' % app_id not in f.read():
            raise Failure("the metainfo does not launch %s.desktop" % app_id)

    icons = os.path.join(root, "usr/share/icons/hicolor")
    for n in ICON_SIZES:
        size = png_size(os.path.join(icons, "%dx%d/apps/%s.png" % (n, n, app_id)))
        if size != (n, n):
            raise Failure("the %d px icon is %r" % (n, size))
    # The scalable icon is written by the tool's own SVG writer: drawn at
    # 256 px it has to look like the 256 px PNG the same painting made.
    drawn = os.path.join(os.path.dirname(root), "svg-256.png")
    run("rsvg-convert", "-w", "256", "-h", "256", "-o", drawn, os.path.join(icons, "scalable/apps/%s.svg" % app_id))
    largest = os.path.join(icons, "256x256/apps/%s.png" % app_id)
    result = subprocess.run(["compare", "-metric", "AE", "-fuzz", "10%", drawn, largest, "null:"],
                            capture_output=True, text=True)
    if result.returncode > 1:
        raise Failure("compare failed: " + result.stderr)
    differing = float(result.stderr.split()[0])
    if differing > 0.01 * 256 * 256:
        raise Failure("the SVG icon drawn at 256 px differs from the PNG in %d pixels" % differing)
    log("icons: PNG sizes right; the SVG differs from the 256 px PNG in %d pixels (edges)" % differing)

    dynamic = output("readelf", "--dynamic", os.path.join(root, "usr/bin", binary))
    if "RPATH" in dynamic or "RUNPATH" in dynamic:
        raise Failure("the binary keeps a library search path")


# ---------------------------------------------------------------------------
# Inside the namespaces: the unpacked binary under Xvfb.

def window_properties(window):
    from Xlib import X, display
    connection = display.Display()
    try:
        w = connection.create_resource_object("window", int(window))
        wm_class = w.get_wm_class()
        icon = w.get_full_property(connection.intern_atom("_NET_WM_ICON"), X.AnyPropertyType)
        sizes = []
        values = list(icon.value) if icon else []
        i = 0
        while i + 2 <= len(values):
            width, height = values[i], values[i + 1]
            sizes.append((width, height))
            i += 2 + width * height
        return wm_class, sizes
    finally:
        connection.close()


def close_window(window):
    """What a window manager sends when the user closes the window."""
    from Xlib import X, display, protocol
    connection = display.Display()
    try:
        w = connection.create_resource_object("window", int(window))
        protocols = connection.intern_atom("WM_PROTOCOLS")
        delete = connection.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=w, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        w.send_event(event, event_mask=X.NoEventMask)
        # A round trip, so the server has handled the event before this
        # connection goes away.
        connection.sync()
    finally:
        connection.close()


def launch_inside(root, binary, work, hidden):
    machine = e2e_driver.Machine(work, None)
    try:
        os.makedirs(machine.work)
        os.makedirs("/tmp/.X11-unix", mode=0o1777, exist_ok=True)
        run("mount", "-t", "tmpfs", "-o", "mode=1777", "tmpfs", "/tmp/.X11-unix")
        for path in hidden:
            run("mount", "-t", "tmpfs", "-o", "mode=0755", "tmpfs", path)
        os.chdir(root)
        machine.start_xvfb()
        window = machine.start_app(os.path.join(root, "usr/bin", binary))
        log("window %s titled %r" % (window, TITLE))
        wm_class, icon_sizes = window_properties(window)
        if wm_class != (binary, binary):
            raise Failure("the window's class is %r, not the desktop entry's %r" % (wm_class, binary))
        if sorted(set(icon_sizes)) != [(n, n) for n in ICON_SIZES]:
            raise Failure("the window's icons are %r" % icon_sizes)
        log("class %r, window icons %r" % (wm_class, icon_sizes))
        close_window(window)
        try:
            code = machine.app.wait(15)
        except subprocess.TimeoutExpired:
            raise Failure("the app did not end within 15 s of its window closing")
        if code != 0:
            raise Failure("the app ended with status %d after its window closed" % code)
        machine.app = None
        log("closed: the app ended with status 0")
        return 0
    except (Failure, subprocess.CalledProcessError) as failure:
        log("FAILED:", failure)
        machine.report()
        return 1
    finally:
        machine.stop()


def launch(root, binary, work, build_dir):
    trees = sorted({os.path.realpath(SOURCE_DIR), os.path.realpath(build_dir)})
    # A build tree inside the source tree goes with it.
    hidden = [t for t in trees if not any(t.startswith(other + os.sep) for other in trees)]
    env = dict(os.environ, VYN_PACKAGE_INSIDE="1")
    command = ["unshare", "--mount", "--net", "--pid", "--fork", "--mount-proc", "--kill-child",
               "--propagation", "private", sys.executable, os.path.abspath(__file__), "--inside", root, binary, work]
    return subprocess.call(command + hidden, env=env)


def main(argv):
    if argv and argv[0] == "--inside":
        root, binary, work = argv[1:4]
        return launch_inside(root, binary, work, argv[4:])
    build_dir, binary, app_id, version = argv
    # Outside the source and build trees, which the launch hides.
    work = tempfile.mkdtemp(prefix="vyn-package-check-")
    try:
        deb = build_package(build_dir, os.path.join(work, "cpack"))
        check_control(deb, binary, version)
        check_contents(deb, binary, app_id)
        root = os.path.join(work, "root")
        run("dpkg-deb", "-x", deb, root)
        check_installed_files(root, binary, app_id)
        if os.geteuid() != 0:
            log("starting the unpacked app needs root for its private namespaces; skipped")
            return SKIP
        return launch(root, binary, os.path.join(work, "launch"), build_dir)
    except (Failure, subprocess.CalledProcessError) as failure:
        log("FAILED:", failure)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
