#!/usr/bin/python3
"""The reference service's faults below HTTP, which nginx cannot make.

    faultserver.py DIR ADDRESS PROFILE=PORT...

refserver.py starts it beside nginx and stops it with nginx; it serves the
certificate in DIR on ADDRESS, one port per profile, and like every profile
of the service it answers for every public host name:

  driphead     the download lanes (GET /__down with "lane") get a status line,
               then one header line every 5 s, and never the end of the head;
               every other request is answered as the "normal" profile does
  dripupload   the same for the upload lanes (POST /__up), once their body
               has been read
  nohandshake  accepts the TCP connection, never says a word of TLS
  silent       completes TLS, reads the request, never answers
"""
import asyncio
import os
import signal
import ssl
import sys
from urllib.parse import parse_qs, urlsplit

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import refserver  # noqa: E402  (the hosts and answers of the service)

DRIP_EVERY_SECONDS = 5
# A drip or a hold lasts this long at most, so nothing outlives a forgotten
# client by much; far longer than any client waits.
HOLD_SECONDS = 600
DRIP_LINES = HOLD_SECONDS // DRIP_EVERY_SECONDS
# Connections beyond this many at once are closed at once.
MAX_CONNECTIONS = 512
# More requests than any run makes on one connection.
MAX_REQUESTS_PER_CONNECTION = 10000
MAX_HEAD = 64 * 1024
MAX_DOWN_BYTES = max(refserver.DOWN_SIZES)
CHUNK = 256 * 1024

open_connections = 0


class BadRequest(Exception):
    pass


def log(*args):
    print("faultserver:", *args, file=sys.stderr, flush=True)


async def read_request(reader):
    """The next request's line, headers and query; None when the client is done."""
    try:
        head = await reader.readuntil(b"\r\n\r\n")
    except asyncio.IncompleteReadError as error:
        if error.partial.strip():
            raise BadRequest("the connection ended inside a request head")
        return None
    except asyncio.LimitOverrunError:
        raise BadRequest("a request head longer than %d bytes" % MAX_HEAD)
    lines = head.decode("latin-1").split("\r\n")
    parts = lines[0].split(" ")
    if len(parts) != 3:
        raise BadRequest("request line %r" % lines[0])
    headers = {}
    for line in lines[1:]:
        if line:
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
    target = urlsplit(parts[1])
    return {"method": parts[0], "path": target.path, "query": parse_qs(target.query, keep_blank_values=True),
            "headers": headers, "host": headers.get("host", "").rsplit(":", 1)[0]}


async def read_body(reader, writer, request):
    """Reads and drops the request's body, as /__up of the normal profile does."""
    headers = request["headers"]
    if headers.get("expect", "").lower() == "100-continue":
        writer.write(b"HTTP/1.1 100 Continue\r\n\r\n")
        await writer.drain()
    if "chunked" in headers.get("transfer-encoding", "").lower():
        while True:
            size = int((await reader.readuntil(b"\r\n")).split(b";")[0], 16)
            await drop(reader, size)
            await reader.readexactly(2)
            if size == 0:
                return
    await drop(reader, int(headers.get("content-length", "0")))


async def drop(reader, count):
    while count > 0:
        chunk = await reader.read(min(count, CHUNK))
        if not chunk:
            raise BadRequest("the connection ended inside a request body")
        count -= len(chunk)


def head(status, reason, headers, length):
    lines = ["HTTP/1.1 %d %s" % (status, reason)] + ["%s: %s" % h for h in headers]
    lines.append("Content-Length: %d" % length)
    return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1")


def identity_headers():
    identity = refserver.IDENTITY
    return [("cf-meta-ip", identity["ip"]), ("cf-meta-city", identity["city"]),
            ("cf-meta-country", identity["country"]), ("cf-meta-asn", identity["asn"])]


async def send(writer, status, reason, headers, body):
    writer.write(head(status, reason, headers, len(body)) + body)
    await writer.drain()


async def send_zeros(writer, headers, count):
    writer.write(head(200, "OK", headers, count))
    zeros = bytes(CHUNK)
    while count > 0:
        writer.write(zeros[:min(count, CHUNK)])
        count -= min(count, CHUNK)
        await writer.drain()


async def drip_head(writer):
    """A status line, then a header line every few seconds; the head never ends."""
    writer.write(b"HTTP/1.1 200 OK\r\n")
    await writer.drain()
    for line in range(DRIP_LINES):
        await asyncio.sleep(DRIP_EVERY_SECONDS)
        writer.write(b"X-Drip-%d: %d\r\n" % (line, line))
        await writer.drain()


async def answer(request, reader, writer, profile):
    """Answers one request; False when the connection is to end after it."""
    method, path, query, host = request["method"], request["path"], request["query"], request["host"]
    if method == "POST":
        await read_body(reader, writer, request)
    if host == refserver.SPEED and path == "/__down" and method == "GET":
        if profile == "driphead" and "lane" in query:
            await drip_head(writer)
            return False
        size = query.get("bytes", [""])[0]
        if not size.isdigit() or int(size) > MAX_DOWN_BYTES:
            await send(writer, 404, "Not Found", [], b"")
        else:
            headers = identity_headers() + [("Content-Type", "application/octet-stream")]
            await send_zeros(writer, headers, int(size))
    elif host == refserver.SPEED and path == "/__up" and method == "POST":
        if profile == "dripupload" and "lane" in query:
            await drip_head(writer)
            return False
        await send(writer, 200, "OK", identity_headers() + [("Content-Type", "text/plain")], b"ok")
    elif host in [refserver.GOOGLE] + refserver.TARGETS and path == "/favicon.ico":
        await send(writer, 200, "OK", [("Content-Type", "image/x-icon")], refserver.FAVICON)
    elif host == refserver.IP_LOCATION:
        await send(writer, 200, "OK", [("Content-Type", "application/json")],
                   refserver.IP_LOCATION_ANSWER.encode())
    elif host == refserver.PROXY_CHECK:
        await send(writer, 200, "OK", [("Content-Type", "text/plain")], b"N")
    elif host == refserver.IP_INFORMATION:
        await send(writer, 200, "OK", [("Content-Type", "application/json")],
                   refserver.IP_INFORMATION_ANSWER.encode())
    else:
        await send(writer, 404, "Not Found", [], b"")
    return request["headers"].get("connection", "").lower() != "close"


async def hold(reader):
    """Keeps the connection open and says nothing, until the client leaves."""
    try:
        async with asyncio.timeout(HOLD_SECONDS):
            while await reader.read(CHUNK):
                pass
    except TimeoutError:
        pass


def handler(profile):
    async def serve(reader, writer):
        global open_connections
        open_connections += 1
        try:
            if open_connections > MAX_CONNECTIONS:
                return
            if profile == "nohandshake":
                await hold(reader)
                return
            for _ in range(MAX_REQUESTS_PER_CONNECTION):
                request = await read_request(reader)
                if request is None:
                    return
                if profile == "silent":
                    await hold(reader)
                    return
                if not await answer(request, reader, writer, profile):
                    return
        except BadRequest as error:
            log(profile, error)
        except (OSError, ssl.SSLError, asyncio.IncompleteReadError, asyncio.LimitOverrunError, ValueError):
            pass  # the client left, as clients that give up on a fault do
        finally:
            open_connections -= 1
            writer.close()
    return serve


async def main(d, address, assignments):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(d, "server.pem"), os.path.join(d, "server.key"))
    context.set_alpn_protocols(["http/1.1"])
    servers = []
    for assignment in assignments:
        profile, _, port = assignment.partition("=")
        tls = None if profile == "nohandshake" else context
        servers.append(await asyncio.start_server(handler(profile), address, int(port), ssl=tls, limit=MAX_HEAD,
                                                  ssl_handshake_timeout=HOLD_SECONDS if tls else None))
    done = asyncio.Event()
    loop = asyncio.get_running_loop()
    for signum in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(signum, done.set)
    log("listening on %s: %s" % (address, ", ".join(assignments)))
    await done.wait()
    for server in servers:
        server.close()


if __name__ == "__main__":
    if len(sys.argv) < 4:
        raise SystemExit(__doc__)
    asyncio.run(main(sys.argv[1], sys.argv[2], sys.argv[3:]))
