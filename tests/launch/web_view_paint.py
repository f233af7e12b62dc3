#!/usr/bin/env python3
"""The visualisation page is drawn on its first display, without any input.

Starts an X server of its own (Xvfb, on the display number it picks), the program on it with a
throwaway HOME and the given arguments (a project with a visualisation and the start option
that shows it), and looks at the screen until the page's background colour covers a good part
of it. No key is pressed and no mouse moved: a panel on a wall gets neither. Every wait is on a
condition with a timeout. Without Xvfb the case is skipped.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

from throwaway_home import ThrowawayHome

SKIPPED = 77
# Generous, for a machine busy with other builds; the wait ends as soon as the page shows.
PAINT_TIMEOUT = 180


def fail(message, log=None):
    print("FAIL: " + message)
    if log and os.path.exists(log):
        with open(log, encoding="utf-8", errors="replace") as f:
            print("--- program output ---\n" + f.read()[-4000:])
    sys.exit(1)


def start_display(root):
    """An Xvfb on a free display; its process and the DISPLAY value."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1400x900x24", "-nolisten",
         "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        cwd=root)
    os.close(write_end)
    with os.fdopen(read_end) as reader:
        number = reader.readline().strip()
    if not number:
        server.kill()
        fail("Xvfb gave no display number")
    return server, ":" + number


def end(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tarvik", required=True)
    parser.add_argument("--probe", required=True, help="the screen colour counter")
    parser.add_argument("--colour", required=True, help="RRGGBB the page draws")
    parser.add_argument("--min-pixels", type=int, required=True)
    parser.add_argument("arguments", nargs=argparse.REMAINDER)
    options = parser.parse_args()
    arguments = options.arguments[1:] if options.arguments[:1] == ["--"] else options.arguments
    if not shutil.which("Xvfb"):
        print("SKIP: Xvfb is not installed (xvfb)")
        sys.exit(SKIPPED)

    root = tempfile.mkdtemp(prefix="tarvik-paint-")
    server = program = None
    log = os.path.join(root, "program.log")
    try:
        place = ThrowawayHome(root)
        server, display = start_display(root)
        env = dict(place.env, QT_QPA_PLATFORM="xcb", DISPLAY=display)
        with open(log, "w") as out:
            program = subprocess.Popen([options.tarvik] + arguments, env=env, stdout=out,
                                       stderr=subprocess.STDOUT)
        deadline = time.monotonic() + PAINT_TIMEOUT
        pixels = 0
        while time.monotonic() < deadline:
            if program.poll() is not None:
                fail("the program ended (status %d)" % program.returncode, log)
            measured = subprocess.run([options.probe, options.colour], env=env,
                                      capture_output=True, text=True)
            pixels = int(measured.stdout.strip() or 0)
            if pixels >= options.min_pixels:
                print("OK: %d pixels of #%s" % (pixels, options.colour))
                return
            time.sleep(0.5)
        fail("after %d s the screen shows %d pixels of the page's #%s, expected %d or more"
             % (PAINT_TIMEOUT, pixels, options.colour, options.min_pixels), log)
    finally:
        if program:
            end(program)
        if server:
            end(server)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
