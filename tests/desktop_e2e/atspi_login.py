#!/usr/bin/python3
# A screen reader's login: the app is found on the AT-SPI bus by its window title, the
# account tab and the login button by their Persian names, the fields are filled through
# the accessible text interface and the button pressed through its action. The app runs
# with its automation channel only so this script can tell when the shop answered.
#   atspi_login.py TITLE PHONE PASSWORD -- APP ARGUMENTS...
import json
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

title, phone, password = sys.argv[1:4]
app_argv = sys.argv[sys.argv.index("--") + 1:]


def fail(why):
    print("FAIL:", why, flush=True)
    sys.exit(1)


app = subprocess.Popen(app_argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)


def send(command):
    app.stdin.write(command + "\n")
    app.stdin.flush()
    line = app.stdout.readline()
    return json.loads(line) if line else {"ok": False}


def eventually(what, seconds=20):
    deadline = time.time() + seconds
    while time.time() < deadline:
        found = what()
        if found:
            return found
        send("wait 0.2")
    return None


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def named(root, role, name):
    for o in walk(root):
        if o.getRole() == role and o.name == name:
            return o
    return None


def on_bus():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        a = desktop.getChildAtIndex(i)
        if a is not None and a.name == title:
            return a
    return None


try:
    if not eventually(lambda: send("scene").get("scene") == "main" and send("get canvas").get("shown")):
        fail("the app did not reach the shop's main screen")
    shop = eventually(on_bus)
    if not shop:
        fail("no application named %r on the accessibility bus" % title)

    tab = eventually(lambda: named(shop, pyatspi.ROLE_PUSH_BUTTON, "حساب من"))
    if not tab:
        fail("no account tab button")
    tab.queryAction().doAction(0)

    login = eventually(lambda: named(shop, pyatspi.ROLE_PUSH_BUTTON, "ورود"))
    if not login:
        fail("no login button named ورود")
    states = login.getState()
    if not (states.contains(pyatspi.STATE_ENABLED) and states.contains(pyatspi.STATE_FOCUSABLE)):
        fail("the login button is not an enabled, focusable control")
    if login.queryAction().getName(0) != "click":
        fail("the login button's action is %r" % login.queryAction().getName(0))

    phone_field = named(shop, pyatspi.ROLE_ENTRY, "شماره موبایل")
    password_field = named(shop, pyatspi.ROLE_PASSWORD_TEXT, "رمز عبور")
    if not phone_field or not password_field:
        fail("the login form's fields are not there by their names")
    # Its action puts the field in focus, as a tap would; the reader sees the state.
    phone_field.queryAction().doAction(0)
    if not eventually(lambda: phone_field.getState().contains(pyatspi.STATE_FOCUSED), 5):
        fail("the phone field was pressed but is not focused")
    phone_field.queryEditableText().setTextContents(phone)
    password_field.queryEditableText().setTextContents(password)
    read = phone_field.queryText()
    if read.getText(0, -1) != phone or read.characterCount != len(phone):
        fail("the phone field reads %r" % read.getText(0, -1))
    hidden = password_field.queryText().getText(0, -1)
    if hidden != "\u2022" * len(password):
        fail("the password field shows %r, not one dot per character" % hidden)

    # The keyboard moves on: the reader hears where the focus went, as an event.
    heard = []
    listener = lambda e: heard.append(e.source.name) if e.detail1 == 1 else None
    pyatspi.Registry.registerEventListener(listener, "object:state-changed:focused")
    send("key tab")

    def hear():
        for _ in range(20):
            GLib.MainContext.default().iteration(False)
        return "رمز عبور" in heard
    if not eventually(hear, 10):
        fail("no focus event for the password field after Tab (heard %r)" % heard)
    pyatspi.Registry.deregisterEventListener(listener, "object:state-changed:focused")

    login.queryAction().doAction(0)
    if not eventually(lambda: send("get canvas/content/account/1").get("active")):
        fail("the account menu never opened: the login did not reach the shop")
    # What the reader sees follows: the login button is gone with its form.
    if eventually(lambda: named(shop, pyatspi.ROLE_PUSH_BUTTON, "ورود") is None, 10) is None:
        fail("the login button is still on the bus after the login")
    print("ok", flush=True)
finally:
    try:
        send("quit")
    except (BrokenPipeError, ValueError):
        pass
    try:
        app.wait(timeout=15)
    except subprocess.TimeoutExpired:
        app.kill()
