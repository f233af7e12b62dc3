#!/usr/bin/env python3
"""The layering check on small trees: a sound one passes and prints its layers; a planted cycle,
a ground that includes a feature, and a feature that includes the top each fail, naming the
include line."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                     "check-layers.py")


def write(root, path, *includes):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as out:
        out.write("#pragma once\n")
        for header in includes:
            out.write('#include "%s"\n' % header)


class CheckLayersTest(unittest.TestCase):
    def run_check(self, root):
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout

    def sound_tree(self, root):
        write(root, "core/project/Model.h")
        write(root, "core/ai/Client.h")
        write(root, "app/shell/State.h", "project/Model.h")
        write(root, "app/canvas/View.h", "shell/State.h")
        write(root, "app/canvas/Painter.h", "shell/State.h")
        write(root, "app/sheets/Sheet.h", "canvas/View.h", "canvas/Painter.h", "shell/State.h")
        # Named like an app/ folder, but the file is the core's: no edge to app/ai.
        write(root, "app/account/Account.h", "ai/Client.h", "shell/State.h")
        write(root, "app/ai/Chat.h", "account/Account.h")
        write(root, "app/window/Window.h", "sheets/Sheet.h", "ai/Chat.h")
        write(root, "app/main.cpp", "window/Window.h", "shell/State.h")

    def test_a_sound_tree_passes_and_prints_its_layers(self):
        with tempfile.TemporaryDirectory() as root:
            self.sound_tree(root)
            status, out = self.run_check(root)
            self.assertEqual(status, 0, out)
            self.assertIn("1. shell\n", out)
            self.assertIn("2. account, canvas\n", out)
            self.assertIn("3. ai, sheets\n", out)
            self.assertIn("4. window\n", out)

    def test_each_broken_rule_names_its_line(self):
        cases = [
            ("a planted cycle", "app/canvas/Back.h", "sheets/Sheet.h",
             "app/canvas/Back.h:2: closes a cycle of folders (canvas -> sheets -> ... -> canvas)"),
            ("the ground on a feature", "app/shell/Up.h", "canvas/View.h",
             "app/shell/Up.h:2: app/shell is the ground"),
            ("a feature on the top", "app/sheets/Top.h", "window/Window.h",
             "app/sheets/Top.h:2: only app/window and the main file include app/window"),
        ]
        for name, path, header, expected in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                self.sound_tree(root)
                write(root, path, header)
                status, out = self.run_check(root)
                self.assertEqual(status, 1, out)
                self.assertIn(expected, out)


if __name__ == "__main__":
    unittest.main()
