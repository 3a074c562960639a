#!/usr/bin/python3
# Reads the main window's accessibility tree through AT-SPI, as a screen reader does, and drives a
# recording through it: names, roles and values of the controls; Record through its accessible
# action; the view's status and the focus after Record; the elapsed time's events while recording;
# Stop, the save question answered No, and Ready again.
#
# usage: accessibility_tree.py [TREE_FILE]   (the program runs already, on the same session bus)
# Prints the tree before and after Record; exit 0 when every check holds.
import sys
import time

import pyatspi
from gi.repository import GLib

failures = []
tree_file = sys.argv[1] if len(sys.argv) > 1 else None


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def wait_for(condition, seconds=30.0, step=0.05):
    """Runs the event loop until condition() is true or the deadline passes."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            value = condition()
        except Exception:
            value = None
        if value:
            return value
        while context.pending():
            context.iteration(False)
        time.sleep(step)
    return None


def children(acc):
    try:
        return [acc.getChildAtIndex(i) for i in range(acc.childCount)]
    except Exception:
        return []


def walk(acc):
    yield acc
    for child in children(acc):
        if child is not None:
            yield from walk(child)


def find_window():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        for window in children(app):
            if window is not None and (window.name or "").startswith("Tesmira Recording Utility"):
                return window
    return None


def find(root, name, role=None):
    for acc in walk(root):
        if acc.name == name and (role is None or acc.getRoleName() == role):
            return acc
    return None


def find_prefix(root, prefix, role):
    for acc in walk(root):
        if (acc.name or "").startswith(prefix) and acc.getRoleName() == role:
            return acc
    return None


def value_of(acc):
    try:
        return acc.queryValue().currentValue
    except Exception:
        return None


def describe(root, out):
    for acc in walk(root):
        depth = 0
        parent = acc.parent
        while parent is not None and parent != root.parent:
            depth += 1
            parent = parent.parent
        value = value_of(acc)
        line = "%s%s %r" % ("  " * depth, acc.getRoleName(), acc.name)
        if acc.description:
            line += " desc=%r" % acc.description
        if value is not None:
            line += " value=%g" % value
        out.append(line)


def press(acc):
    action = acc.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click"):
            return action.doAction(i)
    return action.doAction(0)


window = wait_for(find_window, 60)
check(window is not None, "the main window is in the accessibility tree")
if window is None:
    sys.exit(1)
check(window.getRoleName() == "dialog", "the main window is a dialog")

before = []
describe(window, before)

# Every control has the name a person would say, and the role it has.
for name, role in [("Record", "push button"), ("Play", "push button"), ("Pause", "push button"),
                   ("Stop", "push button"), ("Save as", "push button"), ("Open", "push button"),
                   ("Position", "slider"), ("Display time", "slider"), ("Speaker level", "slider"),
                   ("Microphone level", "slider"), ("Elapsed time", "text"), ("Speaker", "image"),
                   ("Microphone", "image"), ("Waveform: Ready", "image")]:
    check(find(window, name, role) is not None, "%s %r" % (role, name))
for name in ["File", "Options", "Help"]:
    check(find(window, name, "menu item") is not None, "menu %r" % name)
check(find(window, "Quit", "menu item") is not None, "File has Quit")

# The sliders speak in their units: per cent, seconds.
speaker = find(window, "Speaker level", "slider")
check(speaker is not None and 0 <= value_of(speaker) <= 100 and speaker.queryValue().maximumValue == 100,
      "the speaker level is in per cent")
display = find(window, "Display time", "slider")
check(display is not None and abs(value_of(display) - 2048 * 136 / 2 / 16000) < 0.01,
      "the display time is in seconds (%s)" % (value_of(display) if display else None))
position = find(window, "Position", "slider")
check(position is not None and position.queryValue().maximumValue < 3600,
      "the position's range is in seconds, not samples (%s)" %
      (position.queryValue().maximumValue if position else None))
# The button's key is its key binding.
record = find(window, "Record", "push button")
stop = find(window, "Stop", "push button")
keys = record.queryAction().getKeyBinding(0) if record else ""
check("R" in keys.upper(), "Record's key binding names its key (%r)" % keys)

# Record through the accessible action; the view says so, and the focus is on Stop.
events = {"time": 0, "view": 0}  # counted from the moment Record is pressed
elapsed = find(window, "Elapsed time", "text")
view = find_prefix(window, "Waveform", "image")


def on_event(event):
    try:
        if event.source == elapsed:
            events["time"] += 1
        elif event.source == view and event.type.startswith("object:property-change:accessible-name"):
            events["view"] += 1
    except Exception:
        pass


for kind in ["object:text-changed", "object:property-change:accessible-description",
             "object:property-change:accessible-name", "object:property-change:accessible-value"]:
    pyatspi.Registry.registerEventListener(on_event, kind)

pressed = time.monotonic()
press(record)
check(wait_for(lambda: view.name == "Waveform: Recording", 30) is not None,
      "the view is named after the transport's state: %r" % view.name)
check(wait_for(lambda: stop.getState().contains(pyatspi.STATE_FOCUSED), 10) is not None,
      "the focus is on Stop after Record")
check(not record.getState().contains(pyatspi.STATE_ENABLED), "Record is disabled while recording")
check(wait_for(lambda: events["view"] >= 1, 10) is not None,
      "the view announced its new status (%d name changes)" % events["view"])


def elapsed_seconds():
    """The elapsed time as assistive technology is told it, in seconds (None before a time)."""
    minutes, _, seconds = (elapsed.description or "").rpartition(":")
    try:
        return int(minutes or 0) * 60 + float(seconds)
    except ValueError:
        return None


# While recording, the elapsed time says what it is at most about once a second (a block comes
# sixteen times a second): counted from Record until it has said three seconds or more.
check(wait_for(lambda: (elapsed_seconds() or 0) >= 3.0, 60) is not None,
      "the elapsed time reads as a time that counts up (%r)" % elapsed.description)
seconds = time.monotonic() - pressed
check(2 <= events["time"] <= seconds + 2,
      "the elapsed time changed %d times in %.1f s" % (events["time"], seconds))

after = []
describe(window, after)

# Stop: the save question is a box of its own; No; the window is Ready again.
press(stop)


def question():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        for box in children(app):
            if box is not None and box.name == "Tesmira Recording":
                return box
    return None


box = wait_for(question, 30)
check(box is not None, "the save question is asked after Stop")
if box is not None:
    no = find(box, "No", "push button")
    check(no is not None, "the question has a No button")
    if no is not None:
        press(no)
check(wait_for(lambda: view.name == "Waveform: Ready", 30) is not None,
      "the view is Ready again: %r" % view.name)
check(wait_for(lambda: record.getState().contains(pyatspi.STATE_ENABLED), 10) is not None,
      "Record is enabled again")

print("--- tree at rest ---")
print("\n".join(before))
print("--- recording ---")
print("\n".join(after))
if tree_file:
    with open(tree_file, "w") as out:
        out.write("--- at rest ---\n" + "\n".join(before) + "\n--- recording ---\n" + "\n".join(after) + "\n")
if failures:
    print("FAILED: %d checks" % len(failures))
    sys.exit(1)
print("PASS")
