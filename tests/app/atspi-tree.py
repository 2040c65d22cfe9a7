#!/usr/bin/python3
# Walks the windows of the running program through the accessibility bus, as a screen reader
# meets them, and prints one line per object: "object", its path of roles, role, name,
# description, whether it can take the focus, the labels that label it and a
# field's contents (tab separated). With "secure" it then presses "Verzenden..." and prints the progress bar's name
# and each new value while the securing runs ("progress" lines). Waits for the program's window for up
# to the number of seconds given first; ends with status 1 when it never appears.
import sys
import time

import pyatspi

PROGRAM = "Sekuvo"


def clean(text):
    return (text or "").replace("\t", " ").replace("\n", " ")


def program_window(deadline, known=()):
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None or app.name != PROGRAM:
                continue
            for window in app:
                if (window is not None and window not in known
                        and window.getState().contains(pyatspi.STATE_SHOWING)):
                    return window
        time.sleep(0.2)
    return None


def labels_of(node):
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for i in range(relation.getNTargets()):
                target = relation.getTarget(i)
                # A group box's title labels its children too; only a label of its own counts.
                if target.getRoleName() == "label":
                    names.append(clean(target.name))
    return ",".join(names)


def contents(node):
    if node.getRoleName() != "text":
        return ""
    return clean(node.queryText().getText(0, -1))


def walk(node, path, found):
    role = node.getRoleName()
    states = node.getState()
    focusable = states.contains(pyatspi.STATE_FOCUSABLE)
    print("\t".join(["object", path, role, clean(node.name), clean(node.description),
                     "1" if focusable else "0", labels_of(node), contents(node)]))
    found.setdefault(role, []).append(node)
    for child in node:
        if child is not None:
            walk(child, path + "/" + child.getRoleName(), found)


def secure(found, deadline):
    send = [b for b in found.get("push button", []) if b.name == "Verzenden..."]
    bars = found.get("progress bar", [])
    if not send or not bars:
        print("missing\tsend button or progress bar")
        return
    send[0].queryAction().doAction(0)
    bar = bars[0]
    seen = set()
    while time.monotonic() < deadline:
        try:
            value = int(bar.queryValue().currentValue)
            showing = bar.getState().contains(pyatspi.STATE_SHOWING)
        except Exception:  # the window closed under us
            break
        if showing and value not in seen:
            seen.add(value)
            print("\t".join(["progress", clean(bar.name), str(value)]))
        # Three values, or the bar hidden again once the securing moved it, are enough.
        if len(seen) >= 3 or (not showing and any(seen)):
            break
        time.sleep(0.01)

def open_and_walk(found, button, known, deadline):
    buttons = [b for b in found.get("push button", []) if b.name == button]
    if not buttons:
        print("missing\t" + button)
        return None
    buttons[0].queryAction().doAction(0)
    window = program_window(deadline, known)
    if window is None:
        print("no window\t" + button)
        return None
    print("window\t" + clean(window.name))
    opened = {}
    walk(window, window.getRoleName(), opened)
    return window, opened


def dialogs(window, found, deadline):
    opened = open_and_walk(found, "Configureren...", [window], deadline)
    if opened:
        open_and_walk(opened[1], "Disclaimer...", [window, opened[0]], deadline)


def main():
    deadline = time.monotonic() + float(sys.argv[1])
    window = program_window(deadline)
    if window is None:
        print("no window")
        return 1
    found = {}
    walk(window, window.getRoleName(), found)
    if "secure" in sys.argv[2:]:
        secure(found, deadline)
    if "dialogs" in sys.argv[2:]:
        dialogs(window, found, deadline)
    sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
