#!/usr/bin/python3
"""Prints what a screen reader finds in a running application, or presses one of its controls.

Reads the live accessibility tree over AT-SPI, as a screen reader does, and prints one line per
object that is showing: its role, its name, its description and its states among focusable,
enabled, sensitive, selected and checked (comma-separated), separated by tabs (empty when it has
none). Given a name, it instead runs the default action ("press") of the showing object of that
name, as a screen reader's command does, and fails when there is none. With --events SECONDS
it prints, for that long, what the application tells a screen reader of its own accord (new
names, objects shown): the event, the object's role and its name; "listening" comes first.

    list-focusable-accessibles.py PROCESS_ID [NAME | --events SECONDS]
"""

import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# The application registers with the accessibility bus shortly after its first window shows.
REGISTRATION_WAIT_SECONDS = 20
DEEPEST = 80
REPORTED_STATES = ("focusable", "enabled", "sensitive", "selected", "checked")


def application_of(process_id):
    deadline = time.monotonic() + REGISTRATION_WAIT_SECONDS
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            application = desktop.get_child_at_index(index)
            try:
                if application is not None and application.get_process_id() == process_id:
                    return application
            except gi.repository.GLib.Error:
                continue
        time.sleep(0.2)
    return None


def showing_objects(node, depth=0):
    if node is None or depth > DEEPEST:
        return
    if node.get_state_set().contains(Atspi.StateType.SHOWING):
        yield node
    for index in range(node.get_child_count()):
        yield from showing_objects(node.get_child_at_index(index), depth + 1)


def one_line(text):
    return " ".join((text or "").split())


def states_of(node):
    states = node.get_state_set()
    return ",".join(
        name for name in REPORTED_STATES if states.contains(getattr(Atspi.StateType, name.upper()))
    )


def press(application, name):
    for node in showing_objects(application):
        if node.get_role() != Atspi.Role.APPLICATION and one_line(node.get_name()) == name:
            return node.do_action(0)
    print(f"nothing showing is named {name!r}", file=sys.stderr)
    return False


def print_events(process_id, seconds):
    def report(event):
        try:
            if event.source.get_process_id() != process_id:
                return
            print(
                f"{event.type}\t{event.source.get_role_name()}"
                f"\t{one_line(event.source.get_name())}",
                flush=True,
            )
        except GLib.Error:
            pass

    listener = Atspi.EventListener.new(report)
    for kind in ("object:property-change:accessible-name", "object:state-changed:showing"):
        listener.register(kind)
    print("listening", flush=True)
    GLib.timeout_add(int(seconds * 1000), Atspi.event_quit)
    Atspi.event_main()
    return 0


def main():
    if len(sys.argv) not in (2, 3, 4):
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    application = application_of(int(sys.argv[1]))
    if application is None:
        print("the application never appeared in the accessibility tree", file=sys.stderr)
        return 1
    if len(sys.argv) == 4 and sys.argv[2] == "--events":
        return print_events(int(sys.argv[1]), float(sys.argv[3]))
    if len(sys.argv) == 3:
        return 0 if press(application, sys.argv[2]) else 1
    for node in showing_objects(application):
        if node.get_role() == Atspi.Role.APPLICATION:
            continue
        print(
            f"{node.get_role_name()}\t{one_line(node.get_name())}"
            f"\t{one_line(node.get_description())}\t{states_of(node)}"
        )
    return 0


if __name__ == "__main__":
    sys.exit(main())
