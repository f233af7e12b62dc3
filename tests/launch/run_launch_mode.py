#!/usr/bin/env python3
"""Runs the program once in a launch mode and checks what it did.

The run gets a throwaway HOME and XDG folders (a private runtime folder among them), the
offscreen platform at scale 1 and the C.UTF-8 locale, unless --lang names another. In the
program's arguments, {out} stands for a fresh output folder and {data} for the test data.

Checks: the exit status; stdout against a file of regular expressions, one per line, which must
match the lines in order and count; a count of stderr lines; PNG sizes read with QImageReader
(through the png-size tool); files that must not exist; that a settings file put in the
throwaway config folder is byte for byte the same afterwards; that the runtime folder is empty.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

from throwaway_home import ThrowawayHome


def fail(message, result=None):
    print("FAIL: " + message)
    if result is not None:
        print("--- stdout ---\n" + result.stdout)
        print("--- stderr ---\n" + result.stderr)
    sys.exit(1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tarvik", required=True)
    parser.add_argument("--png-size", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--status", type=int, default=0)
    parser.add_argument("--stdout", help="file of expected line patterns")
    parser.add_argument("--stdout-empty", action="store_true")
    parser.add_argument("--line", action="append", default=[],
                        help="N=PATTERN: stdout line N (from 1) matches the pattern")
    parser.add_argument("--stderr-lines", type=int)
    parser.add_argument("--stderr-contains", action="append", default=[])
    parser.add_argument("--png", action="append", default=[],
                        help="path=SIZE, SIZE a pattern of WIDTHxHEIGHT")
    parser.add_argument("--absent", action="append", default=[])
    parser.add_argument("--only-files", type=int, help="number of files in {out}")
    parser.add_argument("--settings", help="a settings.json to put in place and compare")
    parser.add_argument("--env", action="append", default=[], help="NAME=VALUE")
    parser.add_argument("--lang", default="C.UTF-8")
    parser.add_argument("arguments", nargs=argparse.REMAINDER)
    options = parser.parse_args()
    arguments = options.arguments[1:] if options.arguments[:1] == ["--"] else options.arguments

    root = tempfile.mkdtemp(prefix="tarvik-launch-")
    try:
        place = ThrowawayHome(root, options.lang)
        out = os.path.join(root, "out")
        runtime = place.runtime
        os.makedirs(out)
        settings_path = os.path.join(place.config, "Tarvik", "settings.json")
        settings_before = None
        if options.settings:
            os.makedirs(os.path.dirname(settings_path))
            shutil.copyfile(options.settings, settings_path)
            with open(settings_path, "rb") as f:
                settings_before = f.read()

        env = place.env
        for item in options.env:
            name, _, value = item.partition("=")
            env[name] = value

        def expand(text):
            return text.replace("{out}", out).replace("{data}", options.data)

        result = subprocess.run([options.tarvik] + [expand(a) for a in arguments], env=env,
                                capture_output=True, text=True, timeout=600)
        if result.returncode != options.status:
            fail("status %d, expected %d" % (result.returncode, options.status), result)

        lines = result.stdout.splitlines()
        if options.stdout_empty and result.stdout:
            fail("stdout is not empty", result)
        if options.stdout:
            with open(options.stdout, encoding="utf-8") as f:
                patterns = [p.rstrip("\n") for p in f if p.strip() and not p.startswith("#")]
            if len(lines) != len(patterns):
                fail("%d stdout lines, expected %d" % (len(lines), len(patterns)), result)
            for number, (line, pattern) in enumerate(zip(lines, patterns), 1):
                if not re.fullmatch(pattern, line):
                    fail("stdout line %d %r does not match %r" % (number, line, pattern), result)
        # The offscreen platform's own note when a fixed-size window is shown.
        for item in options.line:
            number, _, pattern = item.partition("=")
            index = int(number) - 1
            if index >= len(lines) or not re.fullmatch(pattern, lines[index]):
                fail("stdout line %s does not match %r" % (number, pattern), result)
        errors = [line for line in result.stderr.splitlines()
                  if line != "This plugin does not support propagateSizeHints()"]
        if options.stderr_lines is not None and len(errors) != options.stderr_lines:
            fail("%d stderr lines, expected %d" % (len(errors), options.stderr_lines), result)
        for text in options.stderr_contains:
            if expand(text) not in result.stderr:
                fail("stderr lacks %r" % expand(text), result)

        for item in options.png:
            path, _, size = expand(item).rpartition("=")
            measured = subprocess.run([options.png_size, path], env=env, capture_output=True,
                                      text=True).stdout.strip()
            if not re.fullmatch(size, measured):
                fail("%s is %s, expected %s" % (path, measured, size), result)
        for path in options.absent:
            if os.path.exists(expand(path)):
                fail("%s was written" % expand(path), result)
        if options.only_files is not None and len(os.listdir(out)) != options.only_files:
            fail("%s holds %s" % (out, sorted(os.listdir(out))), result)

        if settings_before is not None:
            with open(settings_path, "rb") as f:
                if f.read() != settings_before:
                    fail("the settings file changed", result)
        if os.listdir(runtime):
            fail("left in the runtime folder: %s" % os.listdir(runtime), result)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print("OK")


if __name__ == "__main__":
    main()
