"""The update demo script sets up signed files and serves them on the loopback address."""
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

SCRIPT = sys.argv.pop(1)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class UpdateDemo(unittest.TestCase):
    def _serve_and_fetch(self, demo, port):
        proc = subprocess.Popen(["bash", SCRIPT, demo, str(port)], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, start_new_session=True)
        try:
            url = "http://127.0.0.1:%d/software/versionInfo.json" % port
            deadline = time.monotonic() + 15
            while time.monotonic() < deadline:
                try:
                    body = urllib.request.urlopen(url, timeout=2).read()
                    # The request line reaches server.log through tee: let it arrive before the stop.
                    log = os.path.join(demo, "server.log")
                    until = time.monotonic() + 5
                    while time.monotonic() < until:
                        with open(log) as f:
                            if "GET /software/versionInfo.json" in f.read():
                                break
                        time.sleep(0.05)
                    return body
                except OSError:
                    if proc.poll() is not None:
                        return None
                    time.sleep(0.1)
            return None
        finally:
            try:
                os.killpg(proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            proc.wait(5)
            proc.stdout.close()

    def test_files_and_server(self):
        with tempfile.TemporaryDirectory() as tmp:
            demo = os.path.join(tmp, "demo")
            # The free port may be taken by another test before the server binds it: retry.
            for attempt in range(3):
                port = free_port()
                body = self._serve_and_fetch(demo, port)
                if body is not None:
                    break
            self.assertIsNotNone(body)
            self.assertIn(b'"version": "1.4"', body)
            self.assertIn(("http://127.0.0.1:%d/software/tolvex-setup-1.4.run" % port).encode(), body)
            installer = os.path.join(demo, "server/software/tolvex-setup-1.4.run")
            self.assertEqual(os.path.getsize(installer + ".sig"), 64)
            check = subprocess.run(["openssl", "pkeyutl", "-verify", "-pubin", "-inkey",
                                    os.path.join(demo, "keys/publisher.pem"), "-rawin", "-in", installer,
                                    "-sigfile", installer + ".sig"], capture_output=True)
            self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
            with open(os.path.join(demo, "config/harlund/Tolvex.conf")) as f:
                conf = f.read().splitlines()
            self.assertEqual(conf, ["[General]", "updateServerUrl=http://127.0.0.1:%d" % port,
                                    "updatePublisherKey=%s/keys/publisher.pem" % demo])
            subprocess.run([os.path.join(demo, "bin/xdg-open"), "file:///x/setup.run"], check=True)
            with open(os.path.join(demo, "opened.txt")) as f:
                self.assertEqual(f.read(), "file:///x/setup.run\n")
            with open(os.path.join(demo, "server.log")) as f:
                self.assertIn("GET /software/versionInfo.json", f.read())
            self.assertEqual(sorted(os.listdir(tmp)), ["demo"])


if __name__ == "__main__":
    unittest.main()
