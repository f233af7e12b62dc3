#!/usr/bin/env python3
"""A viewer on the network, end to end: the program serves a running project and a real browser
operates it.

Starts the program on a fixture project with a throwaway HOME, "-TarvikAutoRun YES
-TarvikOrvaneLan YES" and any further arguments, reads the port from its "ORVANE-LAN" line and
opens the viewer page in headless Chromium. There the viewer gets remote control (signing in as
a user, or unlocking with the PIN), sees the blinking lamp change, holds the button down and
sees the output follow it, lets go and sees it drop, and leaves a screenshot. Every wait is on
a condition with a timeout. Without Chromium, its driver or Selenium the case is skipped.
"""

import argparse
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading

from throwaway_home import ThrowawayHome

SKIPPED = 77
# Generous, for a machine busy with other builds; the waits end as soon as their condition holds.
START_TIMEOUT = 180
WAIT_TIMEOUT = 60


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def browser_tools():
    """Chromium and its driver, or None after saying what is missing."""
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    driver = shutil.which("chromedriver")
    try:
        import selenium  # noqa: F401
    except ImportError:
        print("SKIP: Selenium for Python is not installed (python3-selenium)")
        return None
    if not chromium or not driver:
        print("SKIP: Chromium or its driver is not installed (chromium, chromium-driver)")
        return None
    return chromium, driver


class Program:
    """The running program; its output is read on a thread of its own, so a silent program
    never blocks the test."""

    def __init__(self, command, env, log_path):
        self.log = open(log_path, "w", encoding="utf-8")
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE,
                                        stderr=self.log, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line)
        self.lines.put(None)

    def lan_port(self):
        while True:
            try:
                line = self.lines.get(timeout=START_TIMEOUT)
            except queue.Empty:
                fail("no ORVANE-LAN line within %d s" % START_TIMEOUT)
            if line is None:
                fail("the program ended (status %s) before its ORVANE-LAN line"
                     % self.process.wait())
            found = re.fullmatch(r"ORVANE-LAN (\d+)\n?", line)
            if found:
                port = int(found.group(1))
                if port == 0:
                    fail("the LAN server did not start (ORVANE-LAN 0)")
                return port

    def end(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


def operate(driver, pin, user):
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait

    wait = WebDriverWait(driver, WAIT_TIMEOUT)

    def script(text):
        return lambda d: d.execute_script(text)

    def remote_text():
        return driver.find_element(By.ID, "remote").text

    output = "return document.querySelector('[data-id=\"vystup\"]').textContent"
    wait.until(script("return !!document.querySelector('[data-id=\"vystup\"]')"),
               "the document reached the viewer")
    wait.until(lambda d: d.execute_script(output) == "VYP", "the output's first value")
    button_box = "document.querySelector('[data-id=\"tlacitko\"]')"
    if not driver.execute_script("return %s.classList.contains('readonly')" % button_box):
        fail("the button takes input before the viewer may control the project")

    if user:
        name, secret = user
        form = driver.find_element(By.CSS_SELECTOR, "#remote form")
        form.find_element(By.CSS_SELECTOR, "input:not([type=password])").send_keys(name)
        form.find_element(By.CSS_SELECTOR, "input[type=password]").send_keys(secret)
        form.find_element(By.TAG_NAME, "button").click()
        wait.until(lambda d: remote_text().startswith(name), "signed in")
    else:
        driver.find_element(By.XPATH, "//div[@id='remote']/button[text()='Ovládat']").click()
        field = driver.find_element(By.CSS_SELECTOR, "#remote input[type=password]")
        field.send_keys(pin)
        field.find_element(By.XPATH, "ancestor::form//button").click()
        wait.until(lambda d: remote_text() == "Ovládání povoleno", "unlocked")
    wait.until(lambda d: not d.execute_script("return %s.classList.contains('readonly')"
                                              % button_box), "the button became writable")

    # The lamp blinks on its own: it is seen lit and dark.
    seen = set()

    def lamp_seen_both(d):
        seen.add(d.execute_script(
            "return document.querySelector('[data-id=\"lamp\"]').classList.contains('on')"))
        return len(seen) == 2

    wait.until(lamp_seen_both, "the lamp blinked")

    button = driver.find_element(By.CSS_SELECTOR, "[data-id=\"tlacitko\"] button")
    ActionChains(driver).click_and_hold(button).perform()
    wait.until(lambda d: d.execute_script(output) == "ZAP", "the output followed the press")
    ActionChains(driver).release().perform()
    wait.until(lambda d: d.execute_script(output) == "VYP", "the output followed the release")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tarvik", required=True)
    parser.add_argument("--project", required=True)
    parser.add_argument("--screenshot", required=True)
    parser.add_argument("--pin", help="unlock with this PIN, given to the program at start")
    parser.add_argument("--user", help="NAME:PIN to sign in with")
    options = parser.parse_args()

    tools = browser_tools()
    if tools is None:
        sys.exit(SKIPPED)
    chromium, chromedriver = tools
    from selenium import webdriver
    from selenium.common.exceptions import TimeoutException
    from selenium.webdriver.chrome.service import Service

    root = tempfile.mkdtemp(prefix="tarvik-lan-")
    program = None
    driver = None
    try:
        place = ThrowawayHome(root)
        project = os.path.join(root, os.path.basename(options.project))
        shutil.copyfile(options.project, project)
        command = [options.tarvik, "-TarvikAutoRun", "YES", "-TarvikOrvaneLan", "YES"]
        if options.pin:
            command += ["-TarvikOrvanePin", options.pin]
        program = Program(command + [project], place.env, os.path.join(root, "stderr.txt"))
        port = program.lan_port()

        browser = webdriver.ChromeOptions()
        browser.binary_location = chromium
        for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                         "--disable-dev-shm-usage", "--window-size=800,400",
                         "--user-data-dir=" + os.path.join(root, "chromium")):
            browser.add_argument(argument)
        driver = webdriver.Chrome(service=Service(chromedriver), options=browser)
        driver.get("http://127.0.0.1:%d/" % port)
        user = tuple(options.user.split(":", 1)) if options.user else None
        try:
            operate(driver, options.pin, user)
        except TimeoutException as error:
            fail("waited in vain: %s" % error.msg)
        os.makedirs(os.path.dirname(options.screenshot), exist_ok=True)
        if not driver.save_screenshot(options.screenshot):
            fail("no screenshot at " + options.screenshot)
    finally:
        if driver is not None:
            driver.quit()
        if program is not None:
            program.end()
            with open(os.path.join(root, "stderr.txt"), encoding="utf-8",
                      errors="replace") as log:
                errors = log.read()
            if errors.strip():
                print("--- the program's stderr ---\n" + errors)
        shutil.rmtree(root, ignore_errors=True)
    print("OK")


if __name__ == "__main__":
    main()
