"""Whole-program scenarios: the staged Tolvex prints to the simulated printer, driven from outside.
Usage: scenarios.py <scenario> <application folder> <x11_probe> <printer_sim> <artefact folder>"""
import http.server
import json
import math
import os
import signal
import struct
import subprocess
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "standins"))

import stl_fixtures  # noqa: E402
from desktop import Failure, become_subreaper, descendants, gone, read_bytes, run, wait_for  # noqa: E402

DUO = ["--vid", "0x23C1", "--pid", "0xD414", "--tools", "2", "--paced"]
SOLO = ["--vid", "0x23C1", "--pid", "0xD314", "--tools", "1", "--paced"]
# Seconds between the pause and the abort when a Vorn Duo print is cancelled.
DUO_CANCEL_INTERVAL_S = 10


def check(condition, message):
    if not condition:
        raise Failure(message)


def write_cube(d, name="cube.stl", size=20):
    path = os.path.join(d.models, name)
    with open(path, "wb") as f:
        f.write(stl_fixtures.binary_stl(stl_fixtures.cube_triangles(size)))
    return path


def write_flat_plate(d, name="flat.stl", size=20):
    """A square of no thickness: it loads, but Slic3r finds no layer in it."""
    path = os.path.join(d.models, name)
    s = float(size)
    up = (0.0, 0.0, 1.0)
    triangles = [(up, [(0.0, 0.0, 0.0), (s, 0.0, 0.0), (s, s, 0.0)]),
                 (up, [(0.0, 0.0, 0.0), (s, s, 0.0), (0.0, s, 0.0)])]
    with open(path, "wb") as f:
        f.write(stl_fixtures.binary_stl(triangles))
    return path


# --- steps a person takes ---------------------------------------------------------------

def start_with_printer(d, sim_args, type_name):
    d.start_printer(*sim_args)
    d.start_tolvex()
    wait_for("the printer to be identified as %s" % type_name, lambda: d.current_machine_type() == type_name, 60)
    wait_for('"%s" on the strip' % type_name, lambda: d.strip_shows(type_name, "identified"), 60, 0.5)
    return d.strip()


def answer_file_dialog(d, keys, title, what, path):
    """The shortcut keys on the main window, the path typed into the file dialog they open,
    Return; returns the dialog's window."""
    d.activate_main_window()
    d.keys(keys)
    dialog = wait_for(what, lambda: d.windows("^%s$" % title), 30)[0]
    d.point_at(dialog["x"] + dialog["w"] // 2, dialog["y"] + dialog["h"] // 2)
    d.wait_for_focus(dialog, what)
    d.type_text(path)
    d.keys("Return")
    return dialog


def open_model(d, path):
    """Ctrl+O, the path typed into the file dialog, Return."""
    answer_file_dialog(d, "ctrl+o", "Open Mesh file", "the Open dialog", path)
    wait_for("the Open dialog to close", lambda: not d.windows("^Open Mesh file$"), 30)
    wait_for("the model in the recent files", lambda: path in d.settings(), 30)


def press_print(d):
    before = len(d.strip_trace())
    d.activate_main_window()
    d.keys("ctrl+p")
    wait_for("the strip to show slicing", lambda: "code -1" in d.strip_trace()[before:], 30)
    return before


def wait_for_print_start(d, since):
    return wait_for("the print to start", lambda: "code 0" in d.strip_trace()[since:], 180)


def wait_for_print_end(d, since, timeout=300):
    def ended():
        trace = d.strip_trace()[since:]
        return "code 0" in trace and "code 3" in trace[trace.index("code 0"):]
    wait_for("the print to end", ended, timeout)


def strip_button(strip, index):
    """Centre of the pause/resume (0) or abort (1) button: 40 x 40 icons from the left margin."""
    return strip["x"] + 5 + 22 + index * 44, strip["y"] + 24


def click_strip_button(d, index):
    strip = wait_for("the strip", d.strip, 10)
    x, y = strip_button(strip, index)
    d.click(x, y)


def newest(d, pattern, what):
    files = wait_for(what, lambda: d.job_files(pattern), 30)
    return files[-1]


MENU_BAR = {"id": 0, "x": 0, "y": 0, "w": 640, "h": 24}
MENU_AREA = {"id": 0, "x": 0, "y": 0, "w": 900, "h": 400}


def choose_from_menus(d, *path):
    """Clicks the menu bar entry path[0], then each entry of path in the menu it opens;
    each text is found on the screen, as a person finds it."""
    d.activate_main_window()
    area = MENU_BAR
    for step, text in enumerate(path):
        where = wait_for('"%s" on the screen' % text, lambda: d.find_text(area, text, "menu-%d" % step), 30, 0.5)
        d.click(*where)
        area = MENU_AREA


def choose_slicer(d, entry):
    choose_from_menus(d, "Tool", "Slicer", entry)
    wait_for("the slicer choice in the settings", lambda: "slicer=%s" % entry in d.settings(), 30)


def wait_for_clean_exit(d, timeout=60, interval=0.1):
    """Waits for the program to end and checks that it ended with exit status 0."""
    wait_for("Tolvex to exit", lambda: not d.tolvex_running(), timeout, interval)
    check(d.tolvex.returncode == 0, "exit code %s" % d.tolvex.returncode)


def close_tolvex(d):
    """Closes the main window as a window manager would and waits for the program to end."""
    d.send_close(d.main_window)
    wait_for_clean_exit(d)


def close_tolvex_with_yes(d, question, timeout=60):
    """Closes the main window, checks that the question asks what it should, answers Yes and
    waits for a clean end."""
    d.send_close(d.main_window)

    def asked():
        boxes = [w for w in d.windows("^Tolvex$") if w["w"] < d.main_window["w"]]
        return boxes[0] if boxes else None
    box = wait_for("the exit question", asked, 30)
    check(d.shows(box, question, "question"), "the question does not ask: %s" % question)
    d.point_at(box["x"] + box["w"] // 2, box["y"] + 10)
    d.wait_for_focus(box, "the exit question")
    d.keys("alt+y")
    wait_for_clean_exit(d, timeout)


def action_records(d, records=None):
    """The printer's action records; of records (one read of the record) when given."""
    return [r for r in (d.frames() if records is None else records) if "action" in r]


def frame_records(d, cmd=None, records=None):
    """The printer's frame records, of command cmd when given; of records when given."""
    return [r for r in (d.frames() if records is None else records)
            if "frame" in r and "action" not in r and (cmd is None or r["cmd"] == cmd)]


def check_received(d, job, what):
    expected = read_bytes(job)
    check(len(expected) > 0, "%s is empty" % job)
    wait_for("the printer to receive the whole %s" % what, lambda: len(d.actions()) >= len(expected), 120)
    check(d.actions() == expected, "the printer received %d bytes that differ from the %d bytes of %s"
          % (len(d.actions()), len(expected), job))


def walk_job(d, job, resends):
    """Walks the printer's record of accepted actions against the job's bytes: each action is the
    job's next command or, with resends, a copy of the action just taken. Returns the bytes of
    the job taken and the copies."""
    taken = 0
    copies = 0
    previous = None
    for record in action_records(d):
        payload = bytes.fromhex(record["payload"])
        if job[taken:taken + len(payload)] == payload:
            taken += len(payload)
        elif resends and payload == previous:
            copies += 1
        else:
            raise Failure("action %d is neither the job's next command nor a resend (%d of %d bytes taken)"
                          % (record["action"], taken, len(job)))
        previous = payload
    return taken, copies


def check_all_sent_before_the_end(d):
    """Temperatures are polled only while no job runs: every action of the job must be on the line
    before the first poll that follows the job's first action."""
    def first_poll_after_the_job():
        records = d.frames()
        actions = [r for r in records if "action" in r]
        polls = [r for r in records if "frame" in r and "action" not in r and r["cmd"] == 10]
        return next((r for r in polls if actions and r["frame"] > actions[0]["frame"]), None)
    first_poll = wait_for("a temperature poll after the print", first_poll_after_the_job, 60)
    late = [r for r in action_records(d) if r["frame"] > first_poll["frame"]]
    check(not late, "%d actions reached the printer after the print had ended" % len(late))


def machine_steps(d, type_name):
    with open(os.path.join(d.app, "machine", type_name, type_name + ".json")) as f:
        axes = json.load(f)["axes"]
    return [axes[axis]["steps_per_mm"] for axis in "XYZ"]


# The X3G moves: argument layout (X, Y, Z, A, B in steps first) and whether a byte of relative axes follows.
MOVES = {139: ("<5iI", False), 142: ("<5iIB", True), 155: ("<5iIBfH", True)}


def extruded_points(actions, steps):
    """The X, Y, Z (mm) at the end of every move that extrudes while it moves across the plate."""
    position = [0, 0, 0, 0, 0]
    points = []
    for record in actions:
        payload = bytes.fromhex(record["payload"])
        if payload[0] not in MOVES:
            continue
        layout, has_mask = MOVES[payload[0]]
        values = struct.unpack(layout, payload[1:])
        mask = values[6] if has_mask else 0
        before = list(position)
        for axis in range(5):
            position[axis] = position[axis] + values[axis] if mask & (1 << axis) else values[axis]
        extrudes = position[3] != before[3] or position[4] != before[4]
        if extrudes and position[:2] != before[:2]:
            points.append(tuple(position[axis] / steps[axis] for axis in range(3)))
    return points


def check_printed_cube(d, type_name, size):
    """What the printer got is the plate's cube: its layers span the cube's footprint (within an
    extrusion width), they are the cube's height (within a layer), and nothing but the skirt and
    the raft reaches further."""
    points = extruded_points(action_records(d), machine_steps(d, type_name))
    check(points, "the job has no extruding move")
    layers = {}
    for x, y, z in points:
        layers.setdefault(round(z, 3), []).append((x, y))
    width = 1.0
    skirt = 10.0

    def span(xy):
        xs = [p[0] for p in xy]
        ys = [p[1] for p in xy]
        return max(xs) - min(xs), max(ys) - min(ys)
    cube_layers = sorted(z for z, xy in layers.items() if all(abs(s - size) <= width for s in span(xy)))
    check(cube_layers, "no layer spans the %g mm footprint: %s" % (size, {z: span(xy) for z, xy in layers.items()}))
    top = max(layers)
    check(top == cube_layers[-1], "the top layer at %.2f mm is not the cube's footprint" % top)
    steps = sorted(b - a for a, b in zip(cube_layers, cube_layers[1:]))
    layer = steps[len(steps) // 2] if steps else 0.3
    height = cube_layers[-1] - cube_layers[0] + layer
    check(abs(height - size) <= layer + 0.05, "the cube's layers are %.2f mm high, not %g mm" % (height, size))
    overall = span(points)
    check(all(s <= size + 2 * skirt for s in overall), "moves reach %s mm across, more than the cube and its skirt"
          % (overall,))


# --- scenarios --------------------------------------------------------------------------

def own_slicer_print(d):
    strip = start_with_printer(d, DUO, "Vorn Duo")
    idle_width = strip["w"]
    cube = write_cube(d)
    open_model(d, cube)
    since = press_print(d)
    wait_for_print_start(d, since)
    wait_for('"running" on the strip', lambda: d.strip_shows("running", "running"), 60, 0.5)
    check(d.strip()["w"] > idle_width, "the strip does not show the progress while printing")
    wait_for_print_end(d, since)

    trace = d.strip_trace()[since:]
    check(trace[0] == "code -1", "the strip did not start with slicing: %s" % trace[:5])
    started = trace.index("code 0")
    check(any(t.startswith("percent") for t in trace[1:started]), "no slicing percentages: %s" % trace)
    check("percent 100" in trace[started:], "the print did not reach 100 %%: %s" % trace[started:])
    job = newest(d, "OnlinePrint.x3g", "the job file")
    check(os.path.basename(os.path.dirname(job)).startswith("job-"), "job file outside a job folder: %s" % job)
    check_received(d, job, "job")
    check_printed_cube(d, "Vorn Duo", 20)
    wait_for("the strip to go back to idle", lambda: d.strip() and d.strip()["w"] == idle_width, 30)


def print_through_a_flooding_printer(d, flood, resends):
    """From the fourth action on the printer floods its side of the line and goes on answering."""
    start_with_printer(d, DUO + ["--fault", "actions:3:" + flood], "Vorn Duo")
    open_model(d, write_cube(d, size=10))
    since = press_print(d)
    wait_for_print_start(d, since)
    wait_for_print_end(d, since)
    job = read_bytes(newest(d, "OnlinePrint.x3g", "the job file"))
    check(job, "the job file is empty")
    check(any(r.get("event", "").startswith("flood") for r in d.frames()), "the printer did not flood")
    check_all_sent_before_the_end(d)
    taken, copies = walk_job(d, job, resends)
    check(taken == len(job), "the printer took %d of the job's %d bytes" % (taken, len(job)))
    print("%s: %d actions, %d of them resends" % (flood, len(action_records(d)), copies))
    check_printed_cube(d, "Vorn Duo", 10)


def flood_ok_print(d):
    # Success replies come for every frame: the printer takes the job exactly.
    print_through_a_flooding_printer(d, "flood-ok", resends=False)


def flood_random_print(d):
    # Noise can eat a reply: a resend of the action just sent is the protocol's price.
    print_through_a_flooding_printer(d, "flood-random:7", resends=True)


def set_tool_temperature(tool, degrees):
    """The s3g tool action that sets a tool's target temperature, as the printer receives it."""
    return bytes([136, tool, 3, 2]) + struct.pack("<H", degrees)


def own_slicer_temperature(d):
    """File > Setting, Advanced Options, Temperature: both extruders at 195, Save; the print
    heats tool 0 to the profile's first-layer 215 by the machine's start lines, then to 195."""
    start_with_printer(d, DUO, "Vorn Duo")
    open_model(d, write_cube(d))
    choose_from_menus(d, "File", "Setting")
    dialog = wait_for("the settings dialog", lambda: d.windows("^GCode Generator$"), 30)[0]
    d.point_at(dialog["x"] + dialog["w"] // 2, dialog["y"] + 10)
    d.wait_for_focus(dialog, "the settings dialog")
    d.click(*wait_for('"Advanced Options"', lambda: d.find_text(dialog, "Advanced Options", "settings"), 30, 0.5))

    def grown():
        shown = d.windows("^GCode Generator$")
        return shown[0] if shown and shown[0]["h"] > dialog["h"] else None
    dialog = wait_for("the advanced options", grown, 30)
    d.click(*wait_for('"Temperature"', lambda: d.find_text(dialog, "Temperature", "advanced"), 30, 0.5))

    def temperatures():
        boxes = [(x, y) for text, x, y in d.read_text(dialog, "temperature-tab") if text.startswith("210")]
        return boxes if len(boxes) == 2 else None
    for x, y in wait_for("the two extruder temperatures of 210", temperatures, 30, 0.5):
        d.click(x, y)
        d.keys("ctrl+a")
        d.type_text("195")
        d.keys("Tab")
    d.click(*wait_for('"Save"', lambda: d.find_text(dialog, "Save", "save"), 30, 0.5))
    wait_for("the settings dialog to close", lambda: not d.windows("^GCode Generator$"), 30)
    settings = d.settings()
    check("extruderTempLeft=195" in settings and "extruderTempRight=195" in settings,
          "the temperatures were not saved:\n%s" % settings)

    since = press_print(d)
    wait_for_print_start(d, since)
    wait_for_print_end(d, since)
    check_received(d, newest(d, "OnlinePrint.x3g", "the job file"), "job")
    received = d.actions()
    first_layer = received.find(set_tool_temperature(0, 215))
    printing = received.find(set_tool_temperature(0, 195))
    check(first_layer >= 0, "tool 0 was never set to the first-layer 215")
    check(printing > first_layer, "tool 0 was not set to 195 after the first-layer 215")
    check(received.count(set_tool_temperature(0, 195)) == 1, "tool 0 was set to 195 more than once")
    check(received.find(set_tool_temperature(1, 195)) < 0, "the unused tool 1 was heated")


def connect_by_hand(d, shown_type):
    """Device > Connect to a New Device > the simulator's port; the strip then names the
    current type."""
    choose_from_menus(d, "Device", "Connect to a New Device", "ttyVorn")
    wait_for('"%s" on the strip of the connected printer' % shown_type,
             lambda: d.strip_shows(shown_type, "connected"), 60, 0.5)


def start_solo_by_hand(d):
    """The Vorn Solo is taken only on a port the user chooses; its type is set by hand."""
    d.start_printer(*SOLO)
    d.start_tolvex(ports="%s|Acme" % d.link)
    connect_by_hand(d, "Vorn Duo")
    choose_from_menus(d, "Device", "Select Type of Device", "Vorn Solo")
    wait_for('"Vorn Solo" on the strip', lambda: d.strip_shows("Vorn Solo", "solo"), 60, 0.5)
    check(d.current_machine_type() == "Vorn Solo", "the chosen type was not stored")


def print_cube_with_slic3r(d, what):
    """Opens a cube, prints it with Slic3r and checks that the printer got the run's X3G."""
    open_model(d, write_cube(d))
    since = press_print(d)
    wait_for_print_start(d, since)
    wait_for_print_end(d, since)
    check_received(d, newest(d, r"TolvexModels_\d+\.x3g", what), "Slic3r job")


def slic3r_print(d):
    start_solo_by_hand(d)
    choose_slicer(d, "slic3r")
    # Print stays disabled after a change of slicer until the next start, which takes the
    # stored choice.
    close_tolvex(d)
    d.start_tolvex(ports="%s|Acme" % d.link)
    connect_by_hand(d, "Vorn Solo")
    print_cube_with_slic3r(d, "the X3G of the Slic3r run")


def slic3r_print_fails(d, model, reasons):
    """With Slic3r chosen, Print of model on the Vorn Solo makes no job: the box says so and why
    (each of reasons a phrase it shows), the strip ends the slicing and nothing is sent."""
    d.seed_settings("[General]\nslicer=slic3r\n")
    start_solo_by_hand(d)
    open_model(d, model)
    since = press_print(d)
    box = wait_for("the print warning", lambda: d.windows("^Print$"), 120)[0]
    check(d.shows(box, "produced no print job", "warning"), "the warning does not say that no job was made")
    for reason in reasons:
        check(d.shows(box, reason, "warning-reason"), 'the warning does not say "%s"' % reason)
    check("code 3" in d.strip_trace()[since:], "the strip still shows slicing after the failure")
    close_box(d, box, "Print")
    check(not d.actions(), "the failed run sent something to the printer")


def slic3r_after_failure(d):
    slic3r_print_fails(d, write_flat_plate(d), ["Slic3r failed with exit code"])

    print_cube_with_slic3r(d, "the X3G of the second Slic3r run")


def pause_resume_abort(d):
    start_with_printer(d, DUO, "Vorn Duo")
    open_model(d, write_cube(d))
    since = press_print(d)
    wait_for_print_start(d, since)
    job = read_bytes(newest(d, "OnlinePrint.x3g", "the job file"))
    wait_for("some of the job at the printer", lambda: len(action_records(d)) >= 20, 60)

    click_strip_button(d, 0)
    wait_for("the pause at the printer", lambda: frame_records(d, 8), 30)
    wait_for('"pause" on the strip', lambda: d.strip_shows("pause", "paused"), 30, 0.5)
    actions_while_paused = len(action_records(d))
    click_strip_button(d, 0)
    wait_for("the resume at the printer", lambda: len(frame_records(d, 8)) >= 2, 30)
    wait_for("more of the job after the resume", lambda: len(action_records(d)) > actions_while_paused + 20, 60)
    wait_for('"running" on the strip again', lambda: d.strip_shows("running", "resumed"), 30, 0.5)

    records = d.frames()
    pauses = [i for i, r in enumerate(records) if r.get("cmd") == 8 and "frame" in r and "action" not in r]
    between = [r for r in records[pauses[0]:pauses[1]] if "action" in r]
    check(not between, "the printer received %d actions while paused" % len(between))
    check(any("action" in r for r in records[pauses[1]:]), "no action after the resume")
    received = d.actions()
    check(job.startswith(received), "the actions are not the job's commands in order, without gaps")

    click_strip_button(d, 1)
    abort = wait_for("the abort at the printer", lambda: frame_records(d, 7), DUO_CANCEL_INTERVAL_S + 60)[0]
    wait_for("the strip to end the print", lambda: "code 3" in d.strip_trace()[since:], 30)
    wait_for("a temperature query after the abort",
             lambda: [r for r in frame_records(d, 10) if r["frame"] > abort["frame"]], 30)
    records = d.frames()
    pause = frame_records(d, 8, records)[-1]
    check(pause["frame"] < abort["frame"], "no pause before the abort")
    waited = abort["ms"] - pause["ms"]
    check(waited >= DUO_CANCEL_INTERVAL_S * 1000 - 50, "only %.0f ms between the pause and the abort" % waited)
    late = [r for r in action_records(d, records) if r["frame"] > abort["frame"]]
    check(not late, "%d actions after the abort" % len(late))
    check(job.startswith(d.actions()), "the actions are not a prefix of the job")


def unplug_mid_print(d):
    strip = start_with_printer(d, DUO + ["--fault", "at:400:unplug", "--fault", "replug-after:3s"], "Vorn Duo")
    idle_width = strip["w"]
    open_model(d, write_cube(d))
    since = press_print(d)
    wait_for_print_start(d, since)
    first_job = read_bytes(newest(d, "OnlinePrint.x3g", "the job file"))

    wait_for("the unplug", lambda: any(r.get("event") == "unplug" for r in d.frames()), 120)
    wait_for("the strip to leave the printing state", lambda: d.strip() is None, 10)
    wait_for("the replug", lambda: any(r.get("event") == "replug" for r in d.frames()), 30)
    strip = wait_for("the strip after the replug", d.strip, 60)
    wait_for('"Vorn Duo" on the strip again', lambda: d.strip_shows("Vorn Duo", "replugged"), 60, 0.5)
    check(d.strip()["w"] == idle_width, "after the replug the strip shows a print (%d wide, idle %d)"
          % (d.strip()["w"], idle_width))
    check(not d.strip_shows("running", "replugged-idle"), "after the replug the strip says running")
    sent_before = d.actions()
    check(first_job.startswith(sent_before), "the first job's commands arrived out of order")
    check(len(sent_before) < len(first_job), "the first job went through despite the unplug")

    since = press_print(d)
    wait_for_print_start(d, since)
    wait_for_print_end(d, since)
    second_job = read_bytes(newest(d, "OnlinePrint.x3g", "the second job file"))
    expected = sent_before + second_job
    wait_for("the whole second job at the printer", lambda: len(d.actions()) >= len(expected), 120)
    check(d.actions() == expected, "the second print did not arrive complete")


def start_duo_print(d, model):
    """The DUO on the simulated printer prints model; returns once some of the job is there."""
    start_with_printer(d, DUO, "Vorn Duo")
    open_model(d, model)
    since = press_print(d)
    wait_for_print_start(d, since)
    wait_for("some of the job at the printer", lambda: len(action_records(d)) >= 20, 60)
    check(d.private_temp_folders(), "no private temporary folder while printing")


def close_during_print(d):
    cube = write_cube(d)
    start_duo_print(d, cube)

    close_tolvex_with_yes(d, "A print is running. Exit Tolvex and cancel the print?", DUO_CANCEL_INTERVAL_S + 60)
    aborts = frame_records(d, 7)
    check(aborts, "the printer got no abort before Tolvex ended")
    late = [r for r in action_records(d) if r["frame"] > aborts[0]["frame"]]
    check(not late, "%d actions after the abort" % len(late))
    check(not d.private_temp_folders(), "private temporary folder left: %s" % d.private_temp_folders())
    settings = d.settings()
    check(cube in settings and "lastOpenDir=%s" % d.models in settings, "settings not saved:\n%s" % settings)
    check(d.current_machine_type() == "Vorn Duo", "the machine type was not kept")


def save_on_a_full_disk(d):
    """File > Save over an existing STL, Yes to replace it, with the program under a file-size
    limit the new file does not fit in: the message names the file and the reason, and the
    old file stays byte for byte with nothing left beside it."""
    old = write_cube(d, "keep.stl", 5)
    old_bytes = read_bytes(old)
    # 1600 facets: an STL of 80 084 bytes; the settings and the rest stay far below the limit.
    triangles = []
    for i in range(800):
        x, y = float(i % 40), float(i // 40)
        up = (0.0, 0.0, 1.0)
        triangles += [(up, [(x, y, 0.0), (x + 1, y, 0.0), (x + 1, y + 1, 0.0)]),
                      (up, [(x, y, 0.0), (x + 1, y + 1, 0.0), (x, y + 1, 0.0)])]
    plate = os.path.join(d.models, "plate.stl")
    with open(plate, "wb") as f:
        f.write(stl_fixtures.binary_stl(triangles))
    d.start_tolvex(file_size_limit=20000)
    open_model(d, plate)

    dialog = answer_file_dialog(d, "ctrl+s", "Save Mesh file", "the Save dialog", old)

    def smaller_box(what):
        boxes = [w for w in d.windows("^Save Mesh file$") if w["w"] < dialog["w"] and d.shows(w, what, what)]
        return boxes[0] if boxes else None
    question = wait_for("the question to replace the file", lambda: smaller_box("already exists"), 30, 0.5)
    d.point_at(question["x"] + question["w"] // 2, question["y"] + 10)
    d.wait_for_focus(question, "the question")
    d.keys("y")
    warning = wait_for("the message that the save failed", lambda: smaller_box("File too large"), 60, 0.5)
    check(d.shows(warning, "keep.stl", "warning-file"), "the message does not name the file")
    check(read_bytes(old) == old_bytes, "the old file changed: %d bytes now" % len(read_bytes(old)))
    check(sorted(os.listdir(d.models)) == ["keep.stl", "plate.stl"],
          "files beside the old one: %s" % sorted(os.listdir(d.models)))


# --- a temporary folder that cannot be used, and names as long as the disk takes ----------

def close_box(d, box, title):
    """Return on the box under the pointer; waits for it to go."""
    d.point_at(box["x"] + box["w"] // 2, box["y"] + box["h"] // 2)
    d.wait_for_focus(box, "the %s box" % title)
    d.keys("Return")
    wait_for("the %s box to close" % title, lambda: not d.windows("^%s$" % title), 30)


def settings_outlive_the_temporary_folder(d, phrases, **start):
    """Ctrl+O stores the model among the recent files although TMPDIR cannot be used; Export
    (Ctrl+E) then says why nothing was packed, naming the reason, and after a clean end the
    settings file holds the recent entry and the last folder."""
    cube = write_cube(d)
    d.start_tolvex(**start)
    open_model(d, cube)
    d.activate_main_window()
    d.keys("ctrl+e")
    box = wait_for("the warning of the export", lambda: d.windows("^Slicing$"), 60)[0]
    check(d.shows(box, "could not be packed", "packing-warning"), "the warning does not say what failed")
    for phrase in phrases:
        check(d.shows(box, phrase, "packing-reason"), 'the warning does not name "%s"' % phrase)
    close_box(d, box, "Slicing")
    check(not d.windows("^Slicing...$"), "a slicing run started without a plate")
    close_tolvex_with_yes(d, "Are you sure you want to exit Tolvex?")
    settings = d.settings()
    check(cube in settings and "lastOpenDir=%s" % d.models in settings, "settings not stored:\n%s" % settings)


def settings_with_a_full_tmpdir(d):
    settings_outlive_the_temporary_folder(d, ["Tolvex_", "No space left on device"], full_tmpdir=True)


def settings_with_tmpdir_proc(d):
    # Nobody, not even root, can make a folder in /proc.
    settings_outlive_the_temporary_folder(d, ["made in /proc", "No such file or directory"], tmpdir="/proc")


def long_names_saved_and_exported(d):
    """A model whose file name takes all 255 bytes the file system allows: File > Save writes
    the plate under a 255-byte name, and Export saves the X3G under the name it offers, the
    model's own with ".x3g"; nothing is left beside them."""
    stem = "m" * 251
    model = write_cube(d, stem + ".stl")
    d.start_tolvex()
    open_model(d, model)

    saved = os.path.join(d.models, "s" * 251 + ".stl")
    answer_file_dialog(d, "ctrl+s", "Save Mesh file", "the Save dialog", saved)
    wait_for("the plate saved under the long name", lambda: os.path.exists(saved), 60)
    check(len(read_bytes(saved)) == 84 + 12 * 50, "the saved plate has %d bytes" % len(read_bytes(saved)))
    check(not d.windows("^Save Mesh file$"), "a message came with the save")

    d.activate_main_window()
    d.keys("ctrl+e")
    preview = wait_for("the slicing result", lambda: d.windows("^Preview$"), 240)[0]
    # Dark text on the button's grey.
    button = wait_for("the Export button", lambda: d.find_text(preview, "Export", "preview", 30), 30, 0.5)
    d.click(*button)
    dialog = wait_for("the Export dialog", lambda: d.windows("^Export file$"), 30)[0]
    d.point_at(dialog["x"] + dialog["w"] // 2, dialog["y"] + dialog["h"] // 2)
    d.wait_for_focus(dialog, "the Export dialog")
    d.keys("Return")
    job = os.path.join(d.home, stem + ".x3g")
    wait_for("the X3G under the offered name", lambda: os.path.exists(job) and os.path.getsize(job) > 0, 120)
    check(not d.windows("^Export file$"), "a message came with the export")
    left = sorted(n for n in os.listdir(d.home) + os.listdir(d.models) if n.startswith("."))
    check(not left, "files left beside the new ones: %s" % left)


def slic3r_print_says_why(d):
    """Slic3r refuses its settings file: the box of Print says what Slic3r said."""
    configs = os.path.join(d.app, "tools", "slicer", "slic3r", "Configs", "Vorn Solo")
    text = read_bytes(os.path.join(configs, "Vorn Solo_Default.ini")).decode()
    bad = "\n".join("layer_height = -3" if line.startswith("layer_height") else line for line in text.split("\n"))
    with open(os.path.join(configs, "Vorn Solo.ini"), "w") as f:
        f.write(bad)
    # The line breaks inside what Slic3r said.
    slic3r_print_fails(d, write_cube(d), ["exit code 2: Invalid", "value for", "layer-height"])


# --- the update check against a server that misbehaves ----------------------------------

class UpdateServer:
    """Serves the version file and the installer on 127.0.0.1. The first installer request
    streams hostile_bytes with no Content-Length; later ones get the signed installer."""

    def __init__(self, installer, signature, hostile_bytes):
        self.installer = installer
        self.signature = signature
        self.hostile_bytes = hostile_bytes
        self.hostile_sent = 0
        self.installer_requests = 0
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.0"

            def log_message(self, *args):
                pass

            def do_GET(self):
                server.answer(self)

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d" % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def answer(self, request):
        if request.path == "/software/versionInfo.json":
            body = json.dumps({"Windows": {"version": "1.4", "newVersionDownloadURL":
                                           self.url + "/software/tolvex-setup-1.4.run"}}).encode()
        elif request.path == "/software/tolvex-setup-1.4.run.sig":
            body = self.signature
        elif request.path == "/software/tolvex-setup-1.4.run":
            self.installer_requests += 1
            if self.installer_requests == 1:
                return self.stream(request)
            body = self.installer
        else:
            request.send_error(404)
            return
        request.send_response(200)
        request.send_header("Content-Length", str(len(body)))
        request.end_headers()
        request.wfile.write(body)

    def stream(self, request):
        request.send_response(200)
        request.end_headers()
        piece = bytes(range(256)) * 4096
        try:
            while self.hostile_sent < self.hostile_bytes:
                request.wfile.write(piece)
                self.hostile_sent += len(piece)
        except OSError:
            pass  # the client ended it

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def signed_installer(d):
    """An installer and its raw Ed25519 signature, by the openssl command line."""
    keys = d.mkdir("keys")
    private = os.path.join(keys, "publisher-private.pem")
    public = os.path.join(keys, "publisher.pem")
    installer = os.path.join(keys, "tolvex-setup-1.4.run")
    with open(installer, "wb") as f:
        f.write(b"#!/bin/sh\necho 'Tolvex 1.4 installer'\n")
    subprocess.run(["openssl", "genpkey", "-algorithm", "ed25519", "-out", private], check=True)
    subprocess.run(["openssl", "pkey", "-in", private, "-pubout", "-out", public], check=True)
    subprocess.run(["openssl", "pkeyutl", "-sign", "-inkey", private, "-rawin", "-in", installer,
                    "-out", installer + ".sig"], check=True)
    return read_bytes(installer), read_bytes(installer + ".sig"), public


def swapping_opener(d, downloads):
    """Stands in for xdg-open: it first puts another file where each download was, as a
    program of the user's could right after the check, then keeps what it was given."""
    folder = d.mkdir("bin")
    record = os.path.join(d.work, "opened.json")
    with open(os.path.join(folder, "xdg-open"), "w") as f:
        f.write("""#!/usr/bin/python3
import json, os, sys, urllib.parse
downloads = %r
for name in os.listdir(downloads):
    os.remove(os.path.join(downloads, name))
    with open(os.path.join(downloads, name), "wb") as f:
        f.write(b"swapped in")
path = urllib.parse.unquote(urllib.parse.urlparse(sys.argv[1]).path)
with open(path, "rb") as f:
    data = f.read()
info = {"path": path, "bytes": data.hex(), "mode": os.stat(path).st_mode & 0o7777,
        "folder_mode": os.stat(os.path.dirname(path)).st_mode & 0o7777, "uid": os.stat(path).st_uid}
with open(%r, "w") as f:
    json.dump(info, f)
os.rename(%r, %r)
""" % (downloads, record + ".part", record + ".part", record))
    os.chmod(os.path.join(folder, "xdg-open"), 0o755)
    d.xenv["PATH"] = folder + ":" + d.xenv["PATH"]
    return record


def memory_kib(pid, key):
    for line in read_bytes("/proc/%d/status" % pid).decode().splitlines():
        if line.startswith(key + ":"):
            return int(line.split()[1])
    raise Failure("no %s for process %d" % (key, pid))


def update_dialog(d):
    """The update dialog as it is now: it grows with its longest text."""
    return wait_for("the update dialog", lambda: d.windows("^Check for Updates$"), 30)[0]


def click_dialog_button(d, text, label):
    """The row of push buttons is the dialog's bottom strip."""
    def button():
        dialog = update_dialog(d)
        return d.find_text(dict(dialog, y=dialog["y"] + dialog["h"] - 45, h=45), text, label)
    d.click(*wait_for('"%s" among the buttons' % text, button, 60, 0.5))


def update_from_a_hostile_server(d):
    installer, signature, public_key = signed_installer(d)
    cap = 512 << 20
    server = UpdateServer(installer, signature, cap + (100 << 20))
    try:
        d.seed_settings("[General]\nupdateServerUrl=%s\nupdatePublisherKey=%s\n" % (server.url, public_key))
        downloads = os.path.join(d.home, "Downloads")
        record = swapping_opener(d, downloads)
        d.start_tolvex()
        choose_from_menus(d, "Help", "Check for Updates")
        wait_for("the new version offered",
                 lambda: d.shows(update_dialog(d), "Find the new version", "update-found"), 60, 0.5)

        # Past the cap with no length: ended there, the memory it took bounded.
        before = memory_kib(d.tolvex.pid, "VmHWM")
        click_dialog_button(d, "Download", "download-button")
        wait_for("the failed download",
                 lambda: d.shows(update_dialog(d), "Please try again", "download-failed"), 180, 0.5)
        peak = memory_kib(d.tolvex.pid, "VmHWM")
        print("peak memory %d kB before the download, %d kB after it" % (before, peak))
        check(peak - before < 64 << 10, "the download took %d kB of memory" % (peak - before))
        partial = os.path.getsize(os.path.join(downloads, "tolvex-setup-1.4.run"))
        check(cap - (2 << 20) < partial <= cap, "%d bytes saved of a download capped at %d" % (partial, cap))
        check(server.hostile_sent < cap + (64 << 20), "the server sent %d bytes before the end" % server.hostile_sent)

        # Download again, then Update: what the opener gets is the verified copy.
        click_dialog_button(d, "Download", "download-again")
        click_dialog_button(d, "Update", "update-button")
        wait_for("the opener to be called", lambda: os.path.exists(record), 60)
        wait_for_clean_exit(d)
    finally:
        server.stop()
    with open(record) as f:
        opened = json.load(f)
    check(bytes.fromhex(opened["bytes"]) == installer, "the opener got other bytes than the signed installer")
    copies = os.path.join(d.home, ".cache", "harlund", "Tolvex", "installers")
    check(os.path.dirname(os.path.dirname(opened["path"])) == copies, "opened %s" % opened["path"])
    check((opened["mode"], opened["folder_mode"], opened["uid"]) == (0o400, 0o700, os.getuid()),
          "the copy's modes: %s" % opened)
    check(read_bytes(opened["path"]) == installer, "the copy is gone after Tolvex quit")
    check(read_bytes(os.path.join(downloads, "tolvex-setup-1.4 (1).run")) == b"swapped in",
          "the opener did not swap the download")


def signal_during_print(d, number):
    """A signal while a print streams takes the road of a confirmed close without the question:
    the printer gets the pause, then the abort after the pause-to-cancel interval, and only then
    does the program end, cleanly. The same signal again meanwhile changes nothing."""
    start_duo_print(d, write_cube(d, size=10))
    pauses_before = len(frame_records(d, 8))

    signalled = time.monotonic()
    d.tolvex.send_signal(number)
    wait_for("the pause at the printer", lambda: len(frame_records(d, 8)) > pauses_before, 30)
    d.tolvex.send_signal(number)
    wait_for_clean_exit(d, DUO_CANCEL_INTERVAL_S + 60, 0.02)
    lasted = time.monotonic() - signalled
    records = d.frames()
    pause = frame_records(d, 8, records)[pauses_before]
    aborts = frame_records(d, 7, records)
    check(aborts, "the printer got no abort before Tolvex ended")
    check(pause["frame"] < aborts[0]["frame"], "no pause before the abort")
    waited = aborts[0]["ms"] - pause["ms"]
    check(waited >= DUO_CANCEL_INTERVAL_S * 1000 - 50, "only %.0f ms between the pause and the abort" % waited)
    late = [r for r in action_records(d, records) if r["frame"] > aborts[0]["frame"]]
    check(not late, "%d actions after the abort" % len(late))
    check(not d.private_temp_folders(), "private temporary folder left: %s" % d.private_temp_folders())
    print("%s: pause at %d ms, abort at %d ms of the printer's record; exit code 0 %.2f s after the signal"
          % (signal.Signals(number).name, pause["ms"], aborts[0]["ms"], lasted))


def sigterm_during_print(d):
    signal_during_print(d, signal.SIGTERM)


def sigint_during_print(d):
    signal_during_print(d, signal.SIGINT)


def sighup_during_print(d):
    signal_during_print(d, signal.SIGHUP)


def write_fine_cylinder(d, name="fine.stl", segments=1000, rings=30, height=150.0, radius=20.0):
    """A tall wavy cylinder of many small facets: Slic3r takes well over ten seconds over it."""
    def point(i, j):
        a = 2 * math.pi * (i % segments) / segments
        r = radius * (1 + 0.05 * math.sin(7 * a + j * 0.3))
        return (r * math.cos(a) + radius + 5, r * math.sin(a) + radius + 5, height * j / rings)
    none = (0.0, 0.0, 0.0)
    triangles = []
    for j in range(rings):
        for i in range(segments):
            a, b, c, e = point(i, j), point(i + 1, j), point(i + 1, j + 1), point(i, j + 1)
            triangles += [(none, [a, b, c]), (none, [a, c, e])]
    bottom = (radius + 5, radius + 5, 0.0)
    top = (radius + 5, radius + 5, height)
    for i in range(segments):
        triangles.append(((0.0, 0.0, -1.0), [bottom, point(i + 1, 0), point(i, 0)]))
        triangles.append(((0.0, 0.0, 1.0), [top, point(i, rings), point(i + 1, rings)]))
    path = os.path.join(d.models, name)
    with open(path, "wb") as f:
        f.write(stl_fixtures.binary_stl(triangles))
    return path


def slicing_processes(d):
    """Tolvex's descendants once Slic3r slices under the stand-in, as (pid, start time, name)."""
    def found():
        tree = descendants(d.tolvex.pid)
        names = [p[2] for p in tree]
        return tree if "zazirizaza" in names and any("slic3r" in n for n in names) else None
    return wait_for("the stand-in slicer and its Slic3r", found, 120, 0.2)


def slicer_folders(d):
    """The temporary folders of slicing runs anywhere under TMPDIR: the runs' own and the
    stand-in's."""
    found = []
    for root, dirs, _ in os.walk(d.tmp):
        found += [os.path.join(root, n) for n in dirs if n.startswith(("run-", "zazirizaza-"))]
    return found


def check_all_gone_soon(processes, started, what):
    """Every process of the snapshot has ended within two seconds of started (a monotonic
    time); returns the time it took."""
    while time.monotonic() - started < 2.0:
        if all(gone(p) for p in processes):
            return time.monotonic() - started
        time.sleep(0.02)
    alive = [p for p in processes if not gone(p)]
    raise Failure("2 s after %s these still run: %s" % (what, alive))


def own_slicer_run_ended(d):
    """Cancel in the own slicer's "Slicing..." dialog ends the stand-in and the Slic3r it
    started, their temporary folders and the partial G-code; SIGTERM during the next slice
    does the same and ends the program."""
    become_subreaper()
    d.start_tolvex()
    open_model(d, write_fine_cylinder(d))

    d.activate_main_window()
    d.keys("ctrl+e")
    dialog = wait_for("the Slicing... dialog", lambda: d.windows(r"^Slicing\.\.\.$"), 60)[0]
    cancel = wait_for('"Cancel"', lambda: d.find_text(dialog, "Cancel", "slicing"), 30, 0.5)
    processes = slicing_processes(d)
    check(slicer_folders(d), "no temporary folder of the slicing run")
    started = time.monotonic()
    d.click(*cancel)
    took = check_all_gone_soon(processes, started, "Cancel")
    print("after Cancel the slicing processes lived %.2f s" % took)
    wait_for("the Slicing... dialog to close", lambda: not d.windows(r"^Slicing\.\.\.$"), 10)
    check(not slicer_folders(d), "temporary folders left after Cancel: %s" % slicer_folders(d))
    check(not d.job_files(r"modes_\d+\.gcode"), "partial G-code left: %s" % d.job_files(r"modes_\d+\.gcode"))
    check(d.tolvex_running(), "Tolvex ended on Cancel")

    d.activate_main_window()
    d.keys("ctrl+e")
    wait_for("the Slicing... dialog again", lambda: d.windows(r"^Slicing\.\.\.$"), 60)
    processes = slicing_processes(d)
    started = time.monotonic()
    d.tolvex.send_signal(signal.SIGTERM)
    took = check_all_gone_soon(processes, started, "SIGTERM")
    print("after SIGTERM the slicing processes lived %.2f s" % took)
    wait_for_clean_exit(d, 30)
    check(not d.private_temp_folders(), "private temporary folder left: %s" % d.private_temp_folders())


SCENARIOS = {f.__name__: f for f in (own_slicer_print, own_slicer_temperature, slic3r_print, slic3r_after_failure,
                                     pause_resume_abort, unplug_mid_print, close_during_print, flood_ok_print,
                                     flood_random_print, save_on_a_full_disk, update_from_a_hostile_server,
                                     sigterm_during_print, sigint_during_print, sighup_during_print,
                                     own_slicer_run_ended, settings_with_a_full_tmpdir, settings_with_tmpdir_proc,
                                     long_names_saved_and_exported, slic3r_print_says_why)}

if __name__ == "__main__":
    run(SCENARIOS)
