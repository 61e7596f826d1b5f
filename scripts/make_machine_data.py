#!/usr/bin/env python3
"""Writes the shipped machine types into data/machine/: one profile and one plate
texture per type, and Config.json. Python standard library only; the output is
deterministic, so running it again changes nothing."""

import json
import os
import struct
import sys
import zlib

VID = 0x23C1

# folder, pid, dual, docompensate, pause_to_cancel_interval (None: absent), X, Y, Z
TYPES = [
    ("Vorn Solo", 0xD314, False, False, None, 200, 150, 150),
    ("Vorn Duo", 0xD414, True, False, 10, 220, 150, 160),
    ("Vorn Duo 17", 0xD515, True, True, 20, 250, 160, 170),
    ("Vorn Max/Vorn Max 17", 0xE314, False, True, 15, 280, 180, 200),
    ("Vorn Max/Vorn Max Duo", 0xE414, True, True, 15, 280, 180, 200),
    ("Vorn Mini", 0xE514, False, False, None, 140, 140, 140),
]


def axis_xy(length):
    return {"platform_length": length, "max_feedrate": 18000, "home_feedrate": 2500,
            "steps_per_mm": 88.888, "endstop": 1}


def extruder_axis():
    return {"max_feedrate": 1600, "steps_per_mm": 96.275, "motor_steps": 3200}


def profile(pid, dual, compensate, interval, x, y, z):
    axes = {"X": axis_xy(x), "Y": axis_xy(y),
            "Z": {"platform_length": z, "max_feedrate": 1170, "home_feedrate": 1100,
                  "steps_per_mm": 400, "endstop": 0},
            "A": extruder_axis()}
    if dual:
        axes["B"] = extruder_axis()
        heat_1 = ["M104 S#TOOL_1_TEMP T1", "M6 T1"]
        heat_both = ["M104 S#TOOL_0_TEMP T0", "M104 S#TOOL_1_TEMP T1", "M6 T0", "M6 T1"]
        cool_1 = ["M104 S0 T1"]
        cool_both = ["M104 S0 T0", "M104 S0 T1"]
    else:
        # One extruder: every block heats tool 0, so any raft or support choice works.
        heat_1 = ["M104 S#TOOL_1_TEMP T0", "M6 T0"]
        heat_both = ["M104 S#TOOL_0_TEMP T0", "M6 T0"]
        cool_1 = ["M104 S0 T0"]
        cool_both = ["M104 S0 T0"]
    compensate_block = {"docompensate": compensate}
    if compensate:
        compensate_block["axisz"] = ["G161 Z F1100", "M132 Z"]
    doc = {"VID": [VID], "PID": [pid], "axes": axes, "find_axis_minimum_timeout": 20}
    if interval is not None:
        doc["pause_to_cancel_interval"] = interval
    # A few mm inside the front-left corner of the plate.
    doc["print_start_sequence"] = {
        "begin_print": {"ormak_begin": ["; Tolvex start", "G21", "G90", "M82", "M73 P0"]},
        "homing": {"ormak_homing": ["G28 X Y Z"]},
        "compensate": compensate_block,
        "start_position": {
            "ormak_start_position": ["G1 X#START_X Y#START_Y Z#START_Z F3300"],
            "start_x": -(x // 2 - 5), "start_y": -(y // 2 - 3), "start_z": 5},
        "heat_tools": {"heat_0": ["M104 S#TOOL_0_TEMP T0", "M6 T0"], "heat_1": heat_1,
                       "dualstrusion": heat_both},
        "end_start_sequence": {"ormak_end_start_sequence": ["G92 A0 B0"]},
    }
    doc["print_end_sequence"] = {
        "end_position": {"ormak_end_position": ["G91", "G1 Z5 F1000", "G90", "G28 X Y"]},
        "cool_tools": {"cool_0": ["M104 S0 T0"], "cool_1": cool_1, "dualstrusion": cool_both},
        "end_print": {"ormak_end": ["M18", "M73 P100"]},
    }
    return doc


def json_text(doc):
    # The application's writer: four blanks, ": ", one final newline.
    return json.dumps(doc, indent=4, ensure_ascii=False) + "\n"


def png_bytes(width, height, pixel):
    rows = bytearray()
    for py in range(height):
        rows.append(0)
        for px in range(width):
            rows.extend(pixel(px, py))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def plate_pixel(size):
    border = 10
    grid = size // 8
    mark_top = size - 70  # the front edge is at the bottom of the image

    def pixel(px, py):
        if px < border or py < border or px >= size - border or py >= size - border:
            return (40, 60, 90, 230)
        # Front mark: a triangle pointing at the front edge.
        if py >= mark_top and py < size - border - 8:
            half = (size - border - 8 - py) * 0.6
            if abs(px - size / 2) <= half:
                return (230, 120, 30, 220)
        if px % grid == 0 or py % grid == 0:
            return (90, 110, 140, 150)
        return (200, 210, 225, 110)

    return pixel


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "machine")
    plate = png_bytes(512, 512, plate_pixel(512))
    for folder, pid, dual, compensate, interval, x, y, z in TYPES:
        name = folder.split("/")[-1]
        target = os.path.join(root, folder)
        os.makedirs(target, exist_ok=True)
        with open(os.path.join(target, name + ".json"), "w", encoding="utf-8") as out:
            out.write(json_text(profile(pid, dual, compensate, interval, x, y, z)))
        with open(os.path.join(target, name + "_platform.png"), "wb") as out:
            out.write(plate)
    with open(os.path.join(root, "Config.json"), "w", encoding="utf-8") as out:
        out.write(json_text({"default_last_type": "Vorn Duo"}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
