#!/usr/bin/env python3
"""Pictures of the visualisation's host page for looking at, not for tests.

Renders resources/orvane/host.html in headless Chromium, in run and edit mode, light and dark,
on a small document of most element types, and writes the four PNG files to
BUILD/artefacts/orvane-host-MODE-THEME.png. The page's web channel to the window is replaced by
one that takes the page's posts and drops them, so the page runs as it does in the program's
web view. Needs chromium, chromium-driver and python3-selenium (tools/deps.sh); run it with the
system Python:  /usr/bin/python3 tools/orvane-screenshots.py build
"""

import json
import os
import shutil
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

HERE = os.path.dirname(os.path.abspath(__file__))
PAGE = os.path.join(HERE, "..", "resources", "orvane", "host.html")

# The window's web channel as the page sees it, taking posts and dropping them.
CHANNEL = """
window.qt = { webChannelTransport: {} };
window.QWebChannel = function (transport, ready) {
    ready({ objects: { orvane: { post: function () {} } } });
};
"""


def element(id, type, x, y, w, h, **more):
    found = {"id": id, "type": type, "x": x, "y": y, "w": w, "h": h}
    found.update(more)
    return found


def bound(module, pin):
    return {"module": module, "pin": pin}


DOCUMENT = {
    "version": 1,
    "designSize": {"width": 960, "height": 540},
    "pages": [
        {"id": "p1", "name": "Kotelna", "elements": [
            element("title", "text", 20, 16, 400, 32, props={"text": "Kotelna – přehled"}),
            element("temp", "value", 20, 70, 160, 40, binding=bound(1, 0),
                    props={"decimals": 1, "suffix": "°C"}),
            element("gauge", "gauge", 200, 60, 140, 140, binding=bound(1, 0),
                    props={"min": 0, "max": 100, "suffix": "°C"}),
            element("level", "bar", 360, 60, 40, 140, binding=bound(1, 1),
                    props={"min": 0, "max": 100}),
            element("pump", "lamp", 430, 70, 60, 60, binding=bound(2, 0)),
            element("alarm", "lamp", 510, 70, 60, 60, binding=bound(2, 1),
                    props={"onColor": "#d64545"}),
            element("start", "button", 20, 130, 160, 40, binding=bound(3, 0),
                    props={"text": "Start", "mode": "momentary"}),
            element("auto", "checkbox", 20, 190, 160, 30, binding=bound(3, 1),
                    props={"text": "Automatika"}),
            element("setpoint", "slider", 20, 240, 320, 30, binding=bound(3, 2),
                    props={"min": 0, "max": 90}),
            element("program", "select", 360, 240, 180, 30, binding=bound(3, 3),
                    props={"options": [{"text": "Den", "value": 0}, {"text": "Noc", "value": 1}]}),
            element("group", "frame", 600, 60, 320, 200, props={"title": "Okruhy"}, children=[
                element("table", "table", 10, 30, 300, 150, props={"suffix": "°C", "rows": [
                    {"name": "Přívod", "binding": bound(1, 2)},
                    {"name": "Zpátečka", "binding": bound(1, 3)},
                    {"name": "Venku", "binding": bound(1, 4)}]})]),
            element("next", "pagebutton", 20, 300, 160, 40, props={"page": "p2"}),
            element("graph", "graphbutton", 200, 300, 160, 40, binding=bound(1, 0)),
            element("gadget", "dial9000", 380, 300, 160, 40),
        ]},
        {"id": "p2", "name": "Čerpadla", "parent": "p1", "elements": [
            element("back", "pagebutton", 20, 20, 160, 40, props={"page": "@back"})]},
    ],
}

VALUES = {"1.0": 63.4, "1.1": 72, "1.2": 58.1, "1.3": 41.7, "2.0": 1, "2.1": 0,
          "3.0": 0, "3.1": 1, "3.2": 55, "3.3": 1}

SIGNALS = [{"name": "Teplota.Y", "key": "1.0"}, {"name": "Hladina.Y", "key": "1.1"}]


def main():
    if len(sys.argv) != 2:
        print("usage: orvane-screenshots.py BUILD_FOLDER")
        sys.exit(2)
    out = os.path.join(sys.argv[1], "artefacts")
    os.makedirs(out, exist_ok=True)
    profile = tempfile.mkdtemp(prefix="tarvik-shots-")
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or shutil.which("chromium-browser")
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                     "--disable-dev-shm-usage", "--window-size=1280,800",
                     "--allow-file-access-from-files", "--user-data-dir=" + profile):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    try:
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": CHANNEL})
        for mode in ("run", "edit"):
            for theme in ("light", "dark"):
                driver.get("file://" + os.path.abspath(PAGE))
                WebDriverWait(driver, 30).until(lambda d: d.execute_script(
                    "return !!(window.Orvane && Orvane.receive)"))
                load = {"t": "load", "doc": json.dumps(DOCUMENT), "mode": mode, "theme": theme,
                        "signals": SIGNALS, "inputs": []}
                driver.execute_script("Orvane.receive(arguments[0])", load)
                driver.execute_script("Orvane.receive(arguments[0])",
                                      {"t": "connection", "state": "simulation"})
                if mode == "run":
                    driver.execute_script("Orvane.receive(arguments[0])",
                                          {"t": "values", "values": VALUES})
                    driver.execute_script("Orvane.receive(arguments[0])",
                                          {"t": "writable", "keys": ["3.0", "3.1", "3.2"]})
                else:
                    # The gauge selected, so the inspector shows its fields.
                    driver.execute_script(
                        "document.querySelector('[data-id=\"gauge\"]').dispatchEvent("
                        "new PointerEvent('pointerdown', {bubbles: true}));"
                        "window.dispatchEvent(new PointerEvent('pointerup'))")
                path = os.path.join(out, "orvane-host-%s-%s.png" % (mode, theme))
                driver.save_screenshot(path)
                print(path)
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
