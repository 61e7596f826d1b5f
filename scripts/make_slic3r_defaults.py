#!/usr/bin/python3
"""Writes the shipped Slic3r default ini files of every machine type.

Usage: make_slic3r_defaults.py [SAVED_INI]

SAVED_INI is the output of `slic3r --no-gui --save FILE`; without it Slic3r is run.
Every key keeps Slic3r's value except the shared and per-type values below. The
files go to data/tools/slicer/slic3r/Configs/ of this source tree.
"""
import os
import subprocess
import sys
import tempfile

TYPES = [
    ("Vorn Solo", "Vorn Solo/Vorn Solo_Default.ini", 100, 75),
    ("Vorn Duo", "Vorn Duo/Vorn Duo_Default.ini", 110, 75),
    ("Vorn Duo 17", "Vorn Duo 17/Vorn Duo 17_Default.ini", 125, 80),
    ("Vorn Max 17", "Vorn Max/Vorn Max 17/Vorn Max 17_Default.ini", 140, 90),
    ("Vorn Max Duo", "Vorn Max/Vorn Max Duo/Vorn Max Duo_Default.ini", 140, 90),
    ("Vorn Mini", "Vorn Mini/Vorn Mini_Default.ini", 70, 70),
]

SHARED = {
    "gcode_flavor": "reprap",
    "nozzle_diameter": "0.4",
    "filament_diameter": "1.75",
    "temperature": "210",
    "first_layer_temperature": "215",
    "bed_temperature": "0",
    "first_layer_bed_temperature": "0",
    "layer_height": "0.2",
    "first_layer_height": "0.3",
    "fill_density": "20%",
    "fill_pattern": "rectilinear",
    "support_material_pattern": "rectilinear",
    "support_material_threshold": "45",
    "infill_speed": "60",
    "perimeter_speed": "50",
    "travel_speed": "130",
    "first_layer_speed": "30",
    "start_gcode": "; Tolvex Slic3r start\\nG21\\nG90\\nM82\\nG28 X Y Z\\nG1 Z5 F1100\\nG92 E0",
    "end_gcode": "M104 S0 T0\\nG91\\nG1 Z5 F1000\\nG90\\nG28 X Y\\nM18\\n",
}


def saved_lines(path):
    if path:
        with open(path, encoding="utf-8") as f:
            return f.read().splitlines()
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "saved.ini")
        subprocess.run(["slic3r", "--no-gui", "--save", out], check=True,
                       env=dict(os.environ, HOME=tmp))
        with open(out, encoding="utf-8") as f:
            return f.read().splitlines()


def main():
    lines = saved_lines(sys.argv[1] if len(sys.argv) > 1 else None)
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                        "data", "tools", "slicer", "slic3r", "Configs")
    for name, relative, half_x, half_y in TYPES:
        values = dict(SHARED)
        values["bed_shape"] = "-{0}x-{1},{0}x-{1},{0}x{1},-{0}x{1}".format(half_x, half_y)
        out = ["# Tolvex Slic3r defaults for " + name]
        for line in lines:
            if line.startswith("#") or "=" not in line:
                continue
            key = line.split("=", 1)[0].strip()
            if key in values:
                out.append("{} = {}".format(key, values.pop(key)))
            else:
                out.append(line)
        for key in sorted(values):
            out.append("{} = {}".format(key, values[key]))
        path = os.path.join(root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
