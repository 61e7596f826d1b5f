"""Drives a staged copy of Tolvex from outside, as a person would: its own X server with no
window manager, XTest input through xdotool, window closes as WM_DELETE_WINDOW, screenshots
with ImageMagick and text read off them with tesseract. Nothing here calls into the program;
the checks read what it shows, writes and sends."""
import ctypes
import json
import os
import re
import resource
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SCREEN = (1280, 1024)


class Failure(AssertionError):
    pass


def wait_for(what, condition, timeout=60.0, interval=0.1):
    """Polls condition until it returns something true; fails with what after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


PR_SET_CHILD_SUBREAPER = 36


def become_subreaper():
    """Orphaned descendants of the programs started here become children of this process
    instead of init's, so none escapes the search below."""
    if ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise Failure("prctl(PR_SET_CHILD_SUBREAPER) failed: %s" % os.strerror(ctypes.get_errno()))


def process_stat(pid):
    """(state, parent pid, start time, name) from /proc, or None when the process is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            text = f.read()
    except OSError:
        return None
    name = text[text.index("(") + 1:text.rindex(")")]
    fields = text[text.rindex(")") + 2:].split()
    return fields[0], int(fields[1]), int(fields[19]), name


def descendants(root):
    """Every process below root now, as (pid, start time, name)."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            stat = process_stat(int(entry))
            if stat and stat[0] != "Z":
                children.setdefault(stat[1], []).append((int(entry), stat[2], stat[3]))
    found = []
    todo = [root]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child[0])
    return found


def gone(process):
    """Whether a (pid, start time, name) of descendants() has ended: no such process, a zombie,
    or the number taken by a later one."""
    stat = process_stat(process[0])
    return stat is None or stat[0] in "ZX" or stat[2] != process[1]


def ocr_form(word):
    """A word as compared with what the OCR read: case and the confusion of "m", "n" and "rn"
    aside (it reads "ttyVorn" as "ttyVom" or "ttyVorm")."""
    return word.lower().replace("m", "n").replace("rn", "n")


def read_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return b""


class Desktop:
    """One scenario: a work folder with a copy of the application folder, a fresh HOME,
    XDG_CONFIG_HOME and TMPDIR, an X server, and the processes started on it."""

    def __init__(self, name, app_dir, probe, sim, artefacts):
        self.name = name
        self.probe = probe
        self.sim_program = sim
        self.artefacts = os.path.join(artefacts, name)
        shutil.rmtree(self.artefacts, ignore_errors=True)
        os.makedirs(self.artefacts)
        self.work = tempfile.mkdtemp(prefix="tolvex-%s-" % name)
        self.app = os.path.join(self.work, "app")
        # A copy, since the program finds its data beside its resolved path.
        shutil.copytree(app_dir, self.app, symlinks=True)
        self.home = self.mkdir("home")
        self.config = self.mkdir("config")
        self.tmp = self.mkdir("tmp")
        self.runtime = self.mkdir("runtime")
        os.chmod(self.runtime, 0o700)
        self.models = self.mkdir("models")
        self.processes = []
        self.tolvex = None
        self.tolvex_log = os.path.join(self.work, "tolvex.log")
        self.shots = {}
        self.starts = 0
        self.start_x()

    def mkdir(self, name):
        path = os.path.join(self.work, name)
        os.makedirs(path, exist_ok=True)
        return path

    # --- processes -------------------------------------------------------------------

    def start_x(self):
        read_end, write_end = os.pipe()
        log = open(os.path.join(self.work, "xvfb.log"), "wb")
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % SCREEN, "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=log, stderr=log, stdin=subprocess.DEVNULL)
        os.close(write_end)
        self.processes.append(self.xvfb)
        text = b""
        deadline = time.monotonic() + 60
        while not text.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or self.xvfb.poll() is not None:
                raise Failure("Xvfb did not start: %s" % read_bytes(log.name).decode(errors="replace"))
            ready, _, _ = select.select([read_end], [], [], left)
            if ready:
                chunk = os.read(read_end, 64)
                if not chunk:
                    break
                text += chunk
        os.close(read_end)
        self.display = ":" + text.decode().strip()
        self.xenv = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": self.display,
                     "HOME": self.home, "TMPDIR": self.tmp}

    def start_printer(self, *args, link_name="ttyVorn"):
        """Starts printer_sim on a pseudo-terminal; returns its link, frame log and action file."""
        self.link = os.path.join(self.work, link_name)
        self.frames_path = os.path.join(self.work, "frames.jsonl")
        self.actions_path = os.path.join(self.work, "actions.bin")
        log = open(os.path.join(self.work, "printer_sim.log"), "wb")
        self.sim = subprocess.Popen(
            [self.sim_program, "--link", self.link, "--record", self.frames_path,
             "--actions-out", self.actions_path] + list(args),
            stdout=log, stderr=log, stdin=subprocess.DEVNULL)
        self.processes.append(self.sim)
        wait_for("the simulated printer's port", lambda: os.path.exists(self.link), 30)

    def start_tolvex(self, ports=None, file_size_limit=None, tmpdir=None, full_tmpdir=False):
        """file_size_limit: bytes no file of the program may grow beyond, as on a full disk
        (SIGXFSZ ignored, so a write past it fails instead of ending the program).
        tmpdir: the program's TMPDIR instead of the scenario's own. full_tmpdir: the program
        runs in a mount namespace of its own where its TMPDIR is a small tmpfs filled to the
        last block, as a /tmp in RAM that has run full; only the program sees it."""
        env = dict(self.xenv)
        if tmpdir is not None:
            env["TMPDIR"] = tmpdir
        env.update({
            "XDG_CONFIG_HOME": self.config,
            "XDG_RUNTIME_DIR": self.runtime,
            # English texts whatever the machine's language.
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            # The progress strip logs each code and percentage it shows.
            "QT_LOGGING_RULES": "*.debug=false;tolvex.strip.info=true",
        })
        if ports is None and getattr(self, "link", None):
            ports = "%s|Vorn" % self.link
        if ports:
            env["TOLVEX_TEST_SERIAL_PORTS"] = ports
        self.starts += 1
        if self.starts > 1:
            self.tolvex_log = os.path.join(self.work, "tolvex-%d.log" % self.starts)
        def limit():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, resource.RLIM_INFINITY))
        command = [os.path.join(self.app, "Tolvex")]
        if full_tmpdir:
            # As root a mount namespace alone; otherwise one inside a user namespace of its own.
            command = (["unshare", "-m"] if os.geteuid() == 0 else ["unshare", "-rm"]) + [
                "sh", "-c", 'mount -t tmpfs -o size=64k tolvex-full "$TMPDIR" || exit 97\n'
                'cat /dev/zero > "$TMPDIR/fill" 2>/dev/null\n'
                'exec "$0"', command[0]]
        self.tolvex = subprocess.Popen(command, env=env, cwd=self.home,
                                       stdout=open(self.tolvex_log, "wb"), stderr=subprocess.STDOUT,
                                       stdin=subprocess.DEVNULL, preexec_fn=limit if file_size_limit else None)
        self.processes.append(self.tolvex)

        def shown():
            window = self.find_main_window()
            if not window and self.tolvex.poll() is not None:
                raise Failure("Tolvex ended with %s before its window showed; the X server %s"
                              % (self.tolvex.returncode, self.x_server_state()))
            return window
        self.main_window = wait_for("the main window", shown, 90)
        return self.main_window

    def x_server_state(self):
        """Whether this scenario's X server still runs, and what it logged."""
        state = "runs" if self.xvfb.poll() is None else "ended with %s" % self.xvfb.returncode
        probe = subprocess.run([self.probe, "count"], env=self.xenv, capture_output=True, text=True)
        return "%s (probe: exit %d %s), display %s, log: %s" % (
            state, probe.returncode, (probe.stdout + probe.stderr).strip(), self.display,
            read_bytes(os.path.join(self.work, "xvfb.log")).decode(errors="replace")[-600:])

    def seed_settings(self, text):
        folder = os.path.join(self.config, "harlund")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "Tolvex.conf"), "w") as f:
            f.write(text)

    def tolvex_running(self):
        return self.tolvex is not None and self.tolvex.poll() is None

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.processes = []

    def close(self, keep):
        self.stop()
        for log in os.listdir(self.work):
            if log.endswith((".log", ".jsonl")):
                shutil.copy(os.path.join(self.work, log), self.artefacts)
        if not keep:
            shutil.rmtree(self.work, ignore_errors=True)

    # --- the X server ----------------------------------------------------------------

    def x(self, *args, check=True):
        result = subprocess.run(list(args), env=self.xenv, capture_output=True, text=True, timeout=60)
        if check and result.returncode != 0:
            raise Failure("%s failed: %s" % (" ".join(args), result.stderr.strip()))
        return result.stdout

    def windows(self, name):
        """Viewable top-level windows whose title matches the expression, with their geometry."""
        out = self.x("xdotool", "search", "--onlyvisible", "--maxdepth", "1", "--name", name, check=False)
        found = []
        for line in out.split():
            geometry = self.geometry(line)
            if geometry:
                found.append(geometry)
        return found

    def geometry(self, window):
        out = self.x("xdotool", "getwindowgeometry", "--shell", str(window), check=False)
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        if "WIDTH" not in values:
            return None
        return {"id": int(values["WINDOW"]), "x": int(values["X"]), "y": int(values["Y"]),
                "w": int(values["WIDTH"]), "h": int(values["HEIGHT"])}

    def find_main_window(self):
        out = subprocess.run([self.probe, "find"], env=self.xenv, capture_output=True, text=True).stdout
        match = re.search(r"id=(0x[0-9a-f]+) geometry=(\d+)x(\d+)\+(-?\d+)\+(-?\d+)", out)
        if not match or (int(match.group(2)), int(match.group(3))) != SCREEN:
            return None
        return {"id": int(match.group(1), 16), "x": int(match.group(4)), "y": int(match.group(5)),
                "w": int(match.group(2)), "h": int(match.group(3))}

    def strip(self):
        """The progress strip: a frameless window of its own at the main window's corner."""
        for window in self.windows("^Form$"):
            if window["x"] + window["w"] == SCREEN[0] and window["y"] + window["h"] == SCREEN[1]:
                return window
        return None

    def send_close(self, window):
        subprocess.run([self.probe, "close", hex(window["id"])], env=self.xenv, check=True)

    def point_at(self, x, y):
        self.x("xdotool", "mousemove", "--sync", str(x), str(y))

    def click(self, x, y):
        self.point_at(x, y)
        self.x("xdotool", "click", "1")

    def focus(self):
        out = self.x("xdotool", "getwindowfocus", check=False).strip()
        return int(out) if out.isdigit() else None

    def wait_for_focus(self, window, what):
        """Qt takes keys only in its active window; it asks for the focus when it activates one."""
        wait_for("the keyboard focus on %s" % what, lambda: self.focus() == window["id"], 30)

    def activate_main_window(self):
        # No window manager: a click on the empty end of the menu bar makes the window active,
        # and keys go to the window under the pointer.
        self.click(SCREEN[0] - 40, 10)
        self.wait_for_focus(self.main_window, "the main window")

    def keys(self, *keys):
        self.x("xdotool", "key", "--clearmodifiers", *keys)

    def type_text(self, text):
        self.x("xdotool", "type", "--delay", "20", text)

    # --- what the screen shows -------------------------------------------------------

    def screenshot(self, label):
        """The whole screen; a label taken again (while polling) overwrites its picture."""
        if label not in self.shots:
            self.shots[label] = len(self.shots) + 1
        path = os.path.join(self.artefacts, "%02d-%s.png" % (self.shots[label], label))
        self.x("import", "-window", "root", path)
        return path

    def read_text(self, window, label, threshold=60, scale=3):
        """The words shown inside a window, read from a screenshot, as (text, x, y) with the
        screen position of each word's centre. Below the threshold (per cent grey) is ink:
        30 for dark text on the strip's grey, 60 for dark text on light dialogs and menus."""
        shot = self.screenshot(label)
        crop = os.path.join(self.work, "ocr.png")
        subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (window["w"], window["h"], window["x"], window["y"]),
                        "+repage", "-colorspace", "Gray", "-resize", "%d%%" % (scale * 100),
                        "-threshold", "%d%%" % threshold, crop], check=True)
        env = dict(os.environ, OMP_THREAD_LIMIT="1")
        out = subprocess.run(["tesseract", crop, "stdout", "--psm", "11", "tsv"], capture_output=True, text=True,
                             env=env).stdout
        words = []
        for line in out.splitlines()[1:]:
            fields = line.split("\t")
            if len(fields) < 12 or not fields[11].strip():
                continue
            left, top, width, height = (int(v) for v in fields[6:10])
            words.append((fields[11].strip(), window["x"] + (left + width // 2) // scale,
                          window["y"] + (top + height // 2) // scale))
        return words

    def find_text(self, window, phrase, label, threshold=60):
        """Where the window shows the words of phrase one after another (each word may be
        part of a longer one): the centre of its last word, or None."""
        words = self.read_text(window, label, threshold)
        wanted = [ocr_form(w) for w in phrase.split()]
        seen = [ocr_form(w[0]) for w in words]
        for i in range(len(seen) - len(wanted) + 1):
            if all(wanted[k] in seen[i + k] for k in range(len(wanted))):
                last = words[i + len(wanted) - 1]
                return last[1], last[2]
        return None

    def shows(self, window, phrase, label, threshold=60):
        return window is not None and self.find_text(window, phrase, label, threshold) is not None

    def strip_shows(self, phrase, label):
        return self.shows(self.strip(), phrase, label, threshold=30)

    # --- what the program and the printer write --------------------------------------

    def log_lines(self):
        return read_bytes(self.tolvex_log).decode(errors="replace").splitlines()

    def strip_trace(self):
        """What the strip was told to show, in order: "code N" and "percent N"."""
        trace = []
        for line in self.log_lines():
            match = re.match(r"^tolvex\.strip: (code -?\d+|percent \d+)$", line.strip())
            if match:
                trace.append(match.group(1))
        return trace

    def frames(self):
        """The simulator's frame log: frames, accepted actions and plug events, in order."""
        records = []
        for line in read_bytes(self.frames_path).decode(errors="replace").splitlines():
            try:
                records.append(json.loads(line))
            except ValueError:
                pass  # a line still being written
        return records

    def actions(self):
        return read_bytes(self.actions_path)

    def private_temp_folders(self):
        return [os.path.join(self.tmp, n) for n in os.listdir(self.tmp) if n.startswith("Tolvex-")]

    def job_files(self, pattern):
        """Files in the private temporary folder (and its job folders) whose name matches."""
        found = []
        for folder in self.private_temp_folders():
            for root, _, files in os.walk(folder):
                found += [os.path.join(root, f) for f in files if re.fullmatch(pattern, f)]
        return sorted(found, key=os.path.getmtime)

    def settings(self):
        return read_bytes(os.path.join(self.config, "harlund", "Tolvex.conf")).decode(errors="replace")

    def current_machine_type(self):
        try:
            return json.loads(read_bytes(os.path.join(self.app, "machine", "Config.json")))["default_last_type"]
        except (ValueError, KeyError):
            return None


def run(scenarios):
    """Command line: <scenario> <application folder> <x11_probe> <printer_sim> <artefact folder>."""
    name, app_dir, probe, sim, artefacts = sys.argv[1:6]
    desktop = Desktop(name, app_dir, probe, sim, artefacts)
    ok = False
    try:
        scenarios[name](desktop)
        ok = True
    except Exception:
        if desktop.tolvex is not None:
            try:
                desktop.screenshot("failure")
            except Exception:  # the X server may be gone
                pass
        print("--- last lines of the program's log:")
        print("\n".join(desktop.log_lines()[-40:]))
        raise
    finally:
        desktop.close(keep=not ok)
    print("%s: ok" % name)
