"""A throwaway HOME for one run of the program.

The run gets its own HOME and XDG folders (a private runtime folder among them, so no other
running copy of the program takes its files), the offscreen platform at scale 1 and the given
locale; nothing of the user's own settings or sessions is read or touched.
"""

import os


class ThrowawayHome:
    def __init__(self, root, lang="C.UTF-8"):
        self.home = os.path.join(root, "home")
        self.config = os.path.join(self.home, ".config")
        self.runtime = os.path.join(root, "runtime")
        for folder in (self.home, self.config):
            os.makedirs(folder)
        os.makedirs(self.runtime, mode=0o700)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config,
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_STATE_HOME": os.path.join(self.home, ".local", "state"),
            "XDG_RUNTIME_DIR": self.runtime,
            "QT_QPA_PLATFORM": "offscreen",
            "QT_SCALE_FACTOR": "1",
            "LANG": lang,
            "LC_ALL": lang,
        }
