#!/usr/bin/python3
"""The reference service: nginx on 127.0.0.1 standing in for every public
service the app talks to, over TLS with a CA made for the run.

    refserver.py start DIR [--listen ADDR] [--normal-port PORT] [--also PROFILE ADDR:PORT]...
                             generate the CA, certificate and data, start nginx
                             and the fault server beside it
    refserver.py stop DIR    stop both and wait until no worker is left

--listen serves on ADDR instead of 127.0.0.1 (an address of a test network
namespace); --normal-port puts the "normal" profile on PORT (443 where a test
namespace sends the public names to this server through /etc/hosts); --also
serves an nginx profile on ADDR:PORT as well, another loopback address of such
a namespace, where its /etc/hosts can send one host to that profile.

`start` writes DIR/ca.pem (the CA to trust) and DIR/ports.json, which maps
each profile to its port. Every profile serves every public host name; the
tests choose a profile per host through the client's connect-to option.
Profiles: "normal" answers as the real services do; the others each carry one
fault (a status, a stall, a duplicated header, a slow drip, a delay, a body
that never ends or comes a byte a second, a short answer). Faults below HTTP,
which nginx cannot make (a response head that drips a line at a time, a TLS
handshake never answered, a request never answered), come from
faultserver.py, which this script starts and stops with nginx.
"""
import json
import os
import signal
import socket
import subprocess
import sys
import time

SPEED = "speed.cloudflare.com"
GOOGLE = "www.google.com"
TARGETS = ["www.pubg.com", "store.steampowered.com", "playvalorant.com", "www.youtube.com",
           "kick.com", "www.twitch.tv", "one.one.one.one"]
IP_LOCATION = "api.iplocation.net"
PROXY_CHECK = "blackbox.ipinfo.app"
IP_INFORMATION = "ipwho.is"
ALL_HOSTS = [SPEED, GOOGLE] + TARGETS + [IP_LOCATION, PROXY_CHECK, IP_INFORMATION]

# Sizes /__down answers with exactly that many bytes.
DOWN_SIZES = [0, 1, 1000, 4096, 1000000, 10000000, 25000000, 50000000]
# What the "short" profile answers every lane, whatever it asked for.
SHORT_LANE_BYTES = 4096
# The body of an endless lane: a sparse file that outlasts any run at the
# rate its profile allows (hours), and costs no disk.
ENDLESS_BYTES = 64 << 30
# Longer than any run waits on a body that comes a byte a second.
TRICKLE_SECONDS = 180
FAVICON = bytes(range(256)) * 4

IDENTITY = {"ip": "203.0.113.7", "city": "Riyadh", "country": "SA", "asn": "25019"}
IP_LOCATION_ANSWER = '{"response_code":"200","country_code2":"SA","isp":"Reference ISP"}'
IP_INFORMATION_ANSWER = ('{"success":true,"city":"Riyadh","country_code":"SA",'
                         '"connection":{"isp":"Reference Info ISP","asn":25019}}')

PROFILES = ["normal", "ping404", "down503", "up500", "target503", "stallhead", "stallbody",
            "dupheader", "drip", "delay20", "lookup_proxy_yes", "loaded",
            # Each download lane (a /__down request with "lane"): a body without
            # a length at about 4 MB/s that never ends; a body at a byte a
            # second; 200 with 4,096 bytes, whatever it asked for; a body
            # capped at 1 MB/s, which keeps a download running for seconds.
            "endless", "trickle", "short", "slowlanes",
            # The identity request (cacheBust without lane): its body at a
            # byte a second after a complete head.
            "idtrickle"]
# Served by faultserver.py: a response head that drips a header line every
# 5 s on the download lanes, or on the upload lanes; a TLS handshake never
# answered; a request read and never answered.
FAULT_SERVER_PROFILES = ["driphead", "dripupload", "nohandshake", "silent"]
FAULT_SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "faultserver.py")


def free_ports(count):
    sockets, ports = [], []
    for _ in range(count):
        s = socket.socket()
        s.bind((LISTEN, 0))
        sockets.append(s)
        ports.append(s.getsockname()[1])
    for s in sockets:
        s.close()
    return ports


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates(d):
    ca_key, ca_pem = os.path.join(d, "ca.key"), os.path.join(d, "ca.pem")
    run("openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
        "-keyout", ca_key, "-out", ca_pem, "-days", "2", "-subj", "/CN=VYN reference test CA",
        "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    key, csr, pem = (os.path.join(d, n) for n in ("server.key", "server.csr", "server.pem"))
    run("openssl", "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
        "-keyout", key, "-out", csr, "-subj", "/CN=" + SPEED)
    ext = os.path.join(d, "server.ext")
    with open(ext, "w") as f:
        f.write("subjectAltName=" + ",".join("DNS:" + h for h in ALL_HOSTS) + "\n")
        f.write("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    run("openssl", "x509", "-req", "-in", csr, "-CA", ca_pem, "-CAkey", ca_key, "-CAcreateserial",
        "-out", pem, "-days", "2", "-extfile", ext)


def make_data(d):
    data = os.path.join(d, "data")
    os.makedirs(data, exist_ok=True)
    for size in DOWN_SIZES:
        path = os.path.join(data, "down-%d.bin" % size)
        with open(path, "wb") as f:
            f.truncate(size)
    with open(os.path.join(data, "endless.bin"), "wb") as f:
        f.truncate(ENDLESS_BYTES)
    with open(os.path.join(data, "favicon.ico"), "wb") as f:
        f.write(FAVICON)


def one_byte_a_second(seconds):
    """echo directives that send a byte, flushed, every second for `seconds`."""
    return " ".join(["echo -n x; echo_flush; echo_sleep 1;"] * seconds)


def lane_fault_location(profile):
    """The internal location a lane of `profile` is answered from, or ""."""
    if profile == "endless":
        # The addition filter sends the body chunked, without a length; the
        # empty part added before it is only there to switch the filter on.
        body = ("limit_rate 4m; addition_types *; add_before_body /__nothing; "
                "try_files /endless.bin =404;")
    elif profile == "trickle":
        body = one_byte_a_second(TRICKLE_SECONDS)
    elif profile == "short":
        body = "try_files /down-%d.bin =404;" % SHORT_LANE_BYTES
    elif profile == "slowlanes":
        body = "limit_rate 1m; try_files /down-$down_size.bin =404;"
    else:
        return ""
    return """
    location = /__lane {
        internal;
        default_type application/octet-stream;
        %s
        %s
    }
    location = /__nothing { internal; try_files /down-0.bin =404; }
""" % (identity_headers(profile), body)


def identity_fault_location(profile):
    if profile != "idtrickle":
        return ""
    return """
    location = /__identity {
        internal;
        default_type application/octet-stream;
        %s
        %s
    }
""" % (identity_headers(profile), one_byte_a_second(TRICKLE_SECONDS))


def identity_headers(profile):
    lines = ['add_header cf-meta-ip "%s" always;' % IDENTITY["ip"],
             'add_header cf-meta-city "%s" always;' % IDENTITY["city"],
             'add_header cf-meta-country "%s" always;' % IDENTITY["country"],
             'add_header cf-meta-asn "%s" always;' % IDENTITY["asn"]]
    if profile == "dupheader":
        lines.append('add_header cf-meta-ip "198.51.100.9" always;')
    return "\n        ".join(lines)


def speed_locations(profile):
    down_body = "try_files /down-$down_size.bin =404;"
    if profile == "down503":
        down_body = "return 503;"
    elif profile == "stallhead":
        down_body = "echo_sleep 3600; echo ok;"
    elif profile == "stallbody":
        down_body = "echo_duplicate 1000 x; echo_flush; echo_sleep 3600; echo done;"
    elif profile == "drip":
        down_body = " ".join(["echo -n x; echo_flush; echo_sleep 0.3;"] * 10)
    elif profile == "delay20":
        down_body = "echo_sleep 0.02; echo -n x;"
    ping = ""
    # Only `rewrite ... last` inside `if`: the one form nginx runs safely
    # there. The query string goes along, so $down_size still holds.
    if lane_fault_location(profile):
        ping = 'if ($arg_lane != "") { rewrite ^ /__lane last; }'
    elif identity_fault_location(profile):
        ping = 'if ($identity_request) { rewrite ^ /__identity last; }'
    if profile == "ping404":
        ping = 'if ($args ~ "(^|&)r=") { return 404; }'
    up_body = "echo_read_request_body; echo -n ok;"
    if profile == "loaded":
        # Lanes that last seconds (the download capped per connection, the
        # upload read late), and latency samples under load from the sixth
        # on that never answer in time, so one is in flight when the lanes end.
        down_body = "limit_rate 10m; " + down_body
        ping = 'if ($loaded_sample = "hang") { echo_sleep 10; echo -n x; }'
        up_body = "echo_sleep 2; " + up_body
    if profile == "up500":
        up_body = "return 500;"
    elif profile == "stallhead":
        up_body = "echo_read_request_body; echo_sleep 3600; echo ok;"
    return """
    location = /__down {
        default_type application/octet-stream;
        %s
        %s
        %s
    }
    location = /__up {
        client_max_body_size 64m;
        client_body_buffer_size 16m;
        default_type text/plain;
        %s
    }
%s%s    location / { return 404; }
""" % (identity_headers(profile), ping, down_body, up_body, lane_fault_location(profile),
       identity_fault_location(profile))


def favicon_locations(profile):
    body = "try_files /favicon.ico =404;"
    if profile in ("target503", "down503"):
        body = "return 503;"
    elif profile == "stallhead":
        body = "echo_sleep 3600; echo ok;"
    return """
    location = /favicon.ico {
        default_type image/x-icon;
        %s
    }
    location / { return 404; }
""" % body


def lookup_locations(host, profile):
    if profile == "stallhead":
        return "    location / { echo_sleep 3600; echo x; }\n"
    if profile in ("down503", "target503"):
        return "    location / { return 503; }\n"
    if host == IP_LOCATION:
        body = "default_type application/json; return 200 '%s';" % IP_LOCATION_ANSWER
    elif host == PROXY_CHECK:
        body = "default_type text/plain; return 200 '%s';" % ("Y" if profile == "lookup_proxy_yes" else "N")
    else:
        body = "default_type application/json; return 200 '%s';" % IP_INFORMATION_ANSWER
    return "    location / { %s }\n" % body


LISTEN = "127.0.0.1"


def server_block(port, host, profile, d, also=()):
    # The "loaded" profile logs each request with its connection's serial.
    log = "    access_log %s/access-loaded.log connections;\n" % d if profile == "loaded" else ""
    if host == SPEED:
        locations = speed_locations(profile)
    elif host in [GOOGLE] + TARGETS:
        locations = favicon_locations(profile)
    else:
        locations = lookup_locations(host, profile)
    listens = "".join("    listen %s:%d ssl;\n" % address for address in [(LISTEN, port)] + list(also))
    return """
server {
%s    server_name %s;
    ssl_certificate %s/server.pem;
    ssl_certificate_key %s/server.key;
    root %s/data;
%s%s}
""" % (listens, host, d, d, d, log, locations)


def write_config(d, ports, also):
    blocks = []
    for profile in PROFILES:
        for host in ALL_HOSTS:
            blocks.append(server_block(ports[profile], host, profile, d, also.get(profile, ())))
    conf = """
load_module /usr/lib/nginx/modules/ngx_http_echo_module.so;
worker_processes 2;
pid %(d)s/nginx.pid;
error_log %(d)s/error.log warn;
daemon on;
events { worker_connections 1024; }
http {
    access_log off;
    server_tokens off;
    keepalive_requests 100000;
    keepalive_timeout 120s;
    client_body_temp_path %(d)s/tmp/body;
    proxy_temp_path %(d)s/tmp/proxy;
    fastcgi_temp_path %(d)s/tmp/fastcgi;
    uwsgi_temp_path %(d)s/tmp/uwsgi;
    scgi_temp_path %(d)s/tmp/scgi;
    ssl_protocols TLSv1.2 TLSv1.3;
    ssl_session_cache shared:refssl:1m;
    map $arg_bytes $down_size { "~^[0-9]{1,9}$" $arg_bytes; default "none"; }
    map "$arg_cacheBust:$arg_lane" $identity_request { "~^[^:]+:$" 1; default ""; }
    map "$arg_during:$arg_r" $loaded_sample { "~^(download|upload):([5-9]|[1-9][0-9]+)$" "hang"; default ""; }
    log_format connections '$connection $msec $request_time $status "$request_uri"';
%(blocks)s
}
""" % {"d": d, "blocks": "".join(blocks)}
    if os.geteuid() == 0:
        conf = "user root root;\n" + conf
    with open(os.path.join(d, "nginx.conf"), "w") as f:
        f.write(conf)


def wait_listening(ports, seconds=10):
    deadline = time.time() + seconds
    for port in ports:
        while True:
            try:
                socket.create_connection((LISTEN, port), timeout=1).close()
                break
            except OSError:
                if time.time() > deadline:
                    raise SystemExit("refserver: nothing started listening on %d" % port)
                time.sleep(0.05)


def start_fault_server(d, ports):
    log = open(os.path.join(d, "faultserver.log"), "w")
    # A session of its own and no descriptor of ours: CTest waits for the
    # output of the start test to close, and it must not wait for this.
    proc = subprocess.Popen([sys.executable, FAULT_SERVER, d, LISTEN] +
                            ["%s=%d" % (profile, ports[profile]) for profile in FAULT_SERVER_PROFILES],
                            stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                            start_new_session=True)
    log.close()
    with open(os.path.join(d, "faultserver.pid"), "w") as f:
        f.write("%d\n" % proc.pid)
    return proc


def start(d, normal_port=None, also=None):
    d = os.path.abspath(d)
    stop(d)
    also = also or {}
    for profile in also:
        if profile not in PROFILES:
            raise SystemExit("refserver: --also takes an nginx profile, not %r" % profile)
    os.makedirs(os.path.join(d, "tmp"), exist_ok=True)
    make_certificates(d)
    make_data(d)
    names = PROFILES + FAULT_SERVER_PROFILES
    ports = dict(zip(names, free_ports(len(names))))
    if normal_port:
        ports["normal"] = normal_port
    write_config(d, ports, also)
    result = subprocess.run(["nginx", "-p", d, "-c", os.path.join(d, "nginx.conf")],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        sys.stderr.write(result.stdout)
        raise SystemExit("refserver: nginx failed to start")
    fault_server = start_fault_server(d, ports)
    try:
        wait_listening(ports.values())
    except SystemExit:
        if fault_server.poll() is not None:
            with open(os.path.join(d, "faultserver.log")) as f:
                sys.stderr.write(f.read())
        raise
    with open(os.path.join(d, "ports.json"), "w") as f:
        json.dump({"address": LISTEN, "ports": ports, "hosts": ALL_HOSTS, "identity": IDENTITY,
                   "ca": os.path.join(d, "ca.pem")}, f, indent=1)
    print("refserver: listening on %s, profiles %s" % (LISTEN, ports))


def running(pid):
    """False once `pid` has ended, also while it waits for whoever adopted it to reap it."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def command_line(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace")
    except OSError:
        return ""


def end_process(pid_file, command=None):
    """Ends the process named in `pid_file` and waits for it; False when there was none.

    With `command`, only a process whose command line holds it: a pid file
    left from a run long gone may name some other process by now."""
    try:
        with open(pid_file) as f:
            pid = int(f.read().strip())
    except (OSError, ValueError):
        return False
    if command is not None and command not in command_line(pid):
        pid = None
    try:
        if pid:
            os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        pid = None
    deadline = time.time() + 10
    while pid and time.time() < deadline:
        if not running(pid):
            break
        time.sleep(0.05)
    else:
        if pid:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
    try:
        os.unlink(pid_file)
    except OSError:
        pass
    return pid is not None


def stop(d):
    d = os.path.abspath(d)
    end_process(os.path.join(d, "faultserver.pid"), "%s %s " % (FAULT_SERVER, d))
    if not end_process(os.path.join(d, "nginx.pid")):
        return
    # Workers leave with the master; make sure none lingers on our config.
    subprocess.run(["pkill", "-KILL", "-f", "nginx: .*" + d], stderr=subprocess.DEVNULL)


def main():
    global LISTEN
    args = sys.argv[1:]
    if len(args) < 2 or args[0] not in ("start", "stop"):
        raise SystemExit(__doc__)
    command, d, rest = args[0], args[1], args[2:]
    normal_port = None
    also = {}
    while rest:
        if rest[0] == "--listen" and len(rest) > 1:
            LISTEN = rest[1]
        elif rest[0] == "--normal-port" and len(rest) > 1:
            normal_port = int(rest[1])
        elif rest[0] == "--also" and len(rest) > 2:
            address, _, port = rest[2].rpartition(":")
            also.setdefault(rest[1], []).append((address, int(port)))
            rest = rest[3:]
            continue
        else:
            raise SystemExit(__doc__)
        rest = rest[2:]
    if command == "start":
        start(d, normal_port, also)
    else:
        stop(d)


if __name__ == "__main__":
    main()
