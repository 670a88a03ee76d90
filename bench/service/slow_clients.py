#!/usr/bin/env python3
"""slow_clients.py AWC_SERVICE [POSTS] [SLOW_CLIENTS]: how long a real comment.php post takes to be
answered (committed) while SLOW_CLIENTS (64) connections trickle their request heads a byte at a
time, against the same posts with no slow client, in the same run. Prints the medians, the worst
cases and their ratio; the target is every post answered within 100 ms."""
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

service_exe = sys.argv[1]
posts = int(sys.argv[2]) if len(sys.argv) > 2 else 100
slow_count = int(sys.argv[3]) if len(sys.argv) > 3 else 64
script = "/airwaveconsole/e/comment.php"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def comment_body(name):
    serialized = f"a:4;k:4;name;s:{len(name)};{name};k:5;email;s:0;;k:7;comment;s:4;slow;k:3;ver;s:5;1.102;"
    return "comment=" + urllib.parse.quote(serialized, safe="")


def timed_post(port, name):
    """Seconds from connecting to the whole answer of one post on a fresh connection."""
    body = comment_body(name).encode()
    request = (f"POST {script} HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
               f"Content-Length: {len(body)}\r\n\r\n").encode() + body
    start = time.perf_counter()
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        s.sendall(request)
        answer = b""
        while chunk := s.recv(4096):
            answer += chunk
    elapsed = time.perf_counter() - start
    if not answer.startswith(b"HTTP/1.1 200"):
        raise SystemExit(f"slow_clients.py: a post was not stored: {answer[:60]!r}")
    return elapsed


def series(port, label):
    return [timed_post(port, f"{label}-{i}") for i in range(posts)]


def trickle(port, stop):
    """One slow client: a byte of its head every 500 ms, a new connection when it is cut off."""
    head = f"POST {script} HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + "s" * 4000
    while not stop.is_set():
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
                for byte in head:
                    if stop.wait(0.5):
                        return
                    s.sendall(byte.encode())
        except OSError:
            pass


with tempfile.TemporaryDirectory(prefix="awc-bench-slow.") as work:
    port = free_port()
    service = subprocess.Popen([service_exe, "--port", str(port), "--database", os.path.join(work, "feedback.sqlite")],
                               stderr=open(os.path.join(work, "service.log"), "w"))
    try:
        subprocess.run([service_exe, "--wait-ready", "--port", str(port)], check=True)
        quiet = series(port, "quiet")
        stop = threading.Event()
        slow = [threading.Thread(target=trickle, args=(port, stop)) for _ in range(slow_count)]
        for thread in slow:
            thread.start()
        time.sleep(1)  # every slow client connected and in the middle of its head
        loaded = series(port, "loaded")
        stop.set()
        for thread in slow:
            thread.join()
    finally:
        service.terminate()
        service.wait()

ms = lambda seconds: seconds * 1000
print(f"{posts} comment.php posts, each on a new connection and committed before its answer (SQLite)")
print(f"{'':34} {'median ms':>10} {'worst ms':>10}")
print(f"{'no slow client':34} {ms(statistics.median(quiet)):10.2f} {ms(max(quiet)):10.2f}")
print(f"{str(slow_count) + ' slow clients in their heads':34} {ms(statistics.median(loaded)):10.2f} {ms(max(loaded)):10.2f}")
print(f"ratio loaded/quiet: median {statistics.median(loaded) / statistics.median(quiet):.2f}, "
      f"worst {max(loaded) / max(quiet):.2f}")
print(f"every post within 100 ms: {'yes' if max(loaded) < 0.1 else 'NO'}")
