#!/usr/bin/env python3
"""Quits the program while one of its calls waits for an online service that never answers.

The program starts windowed with its services, in a throwaway home whose settings point the
online service at a server on 127.0.0.1 that takes every connection, reads the request and
stays silent. Once the first request has arrived (the update check sends one a few seconds
after start), the program gets SIGTERM, as a desktop logout sends it; it must end with status
0 within a second, however long the call would otherwise wait.
"""

import argparse
import json
import os
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

from throwaway_home import ThrowawayHome

# The update check waits up to 20 s before its first request; the rest is room for a busy
# machine. Neither is part of what is measured.
FIRST_REQUEST_WAIT = 120
QUIT_BOUND = 1.0


def fail(message, process=None, output=None):
    print("FAIL: " + message)
    if process is not None and process.poll() is None:
        process.kill()
        process.wait()
    if output is not None:
        output.seek(0)
        print("--- output ---\n" + output.read())
    sys.exit(1)


def read_request(listener, process, output):
    """Waits for a connection and its request head; returns the socket and the request line."""
    ready, _, _ = select.select([listener], [], [], FIRST_REQUEST_WAIT)
    if not ready:
        fail("no request reached the service", process, output)
    connection, _ = listener.accept()
    connection.settimeout(FIRST_REQUEST_WAIT)
    head = b""
    while b"\r\n\r\n" not in head:
        chunk = connection.recv(4096)
        if not chunk:
            fail("the connection closed before its request was whole", process, output)
        head += chunk
    return connection, head.split(b"\r\n", 1)[0].decode("latin-1")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tarvik", required=True)
    options = parser.parse_args()

    root = tempfile.mkdtemp(prefix="tarvik-quit-")
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        listener.bind(("127.0.0.1", 0))
        listener.listen(16)
        port = listener.getsockname()[1]

        place = ThrowawayHome(root)
        settings = os.path.join(place.config, "Tarvik", "settings.json")
        os.makedirs(os.path.dirname(settings))
        with open(settings, "w", encoding="utf-8") as f:
            json.dump({"TarvikIDBaseURL": "http://127.0.0.1:%d/" % port}, f)

        # A file, not a pipe: a full pipe would hold the program up.
        output = tempfile.TemporaryFile(mode="w+", dir=root)
        process = subprocess.Popen([options.tarvik], env=place.env, stdout=output,
                                   stderr=subprocess.STDOUT, text=True)
        connection, line = read_request(listener, process, output)
        if process.poll() is not None:
            fail("the program ended before it was asked to", process, output)

        start = time.monotonic()
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            fail("the program still runs a minute after SIGTERM (%s)" % line, process, output)
        elapsed = time.monotonic() - start
        connection.close()
        if process.returncode != 0:
            fail("status %d after SIGTERM" % process.returncode, output=output)
        if elapsed >= QUIT_BOUND:
            fail("the program ended %.2f s after SIGTERM while waiting for %s" % (elapsed, line),
                 output=output)
        print("ended %.3f s after SIGTERM while waiting for %s" % (elapsed, line))
    finally:
        listener.close()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
