"""The German translation is complete and in step with the code: lupdate over the code
and the forms finds no text without a finished German translation, the file holds no
stale entry, and every translation keeps what the program fills in or shows as is."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

SOURCE_DIR = sys.argv.pop(1)
SCRIPT = os.path.join(SOURCE_DIR, "scripts", "update-translations.sh")
COMMITTED = os.path.join(SOURCE_DIR, "resources", "translations", "tolvex_de.ts")

# Texts that German writes just as English does: names, units, symbols, and words
# that are the same in both languages. Any other translation equal to its source is
# taken for a text nobody translated.
SAME_IN_GERMAN = {
    "Tolvex", "ZaziRizaza", "Harlund ABS", "Harlund PLA", "Harlund ABS Standard", "Harlund PLA Standard",
    "X:", "Y:", "Z:", "mm", " mm", " mm/s", " %", " °", " ℃", " min", "+90°", "-90°", "%1 %2",
    "Version ", "Standard", "Filament", "Filament:", "Material:", "Extruder:", "Raft:", "Name:",
    "Slicer", "Slicer:", "Slicer:    ",
}

PLACEHOLDER = re.compile(r"%L?(\d)")
TAG = re.compile(r"</?([A-Za-z]+)")


def messages(path):
    """(context, source, translation element) for every message of a .ts file."""
    root = ET.parse(path).getroot()
    for context in root.iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            yield name, message.findtext("source"), message.find("translation")


def regenerated():
    """The committed file brought in step with the code by the project's script."""
    folder = tempfile.mkdtemp(prefix="tolvex-ts-")
    target = os.path.join(folder, "tolvex_de.ts")
    shutil.copyfile(COMMITTED, target)
    run = subprocess.run(["bash", SCRIPT, target], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                         timeout=120)
    if run.returncode != 0:
        raise AssertionError("update-translations.sh failed:\n" + run.stdout)
    try:
        return list(messages(target))
    finally:
        shutil.rmtree(folder)


def label(context, source):
    return "%s: %r" % (context, source)


class Translation(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.committed = list(messages(COMMITTED))
        cls.current = regenerated()

    def test_every_text_of_the_code_has_a_finished_translation(self):
        missing = [label(c, s) for c, s, t in self.current
                   if t.get("type") in ("unfinished", "obsolete", "vanished") or not (t.text or "").strip()]
        self.assertFalse(missing, "texts without a finished German translation (run "
                         "scripts/update-translations.sh and translate them):\n" + "\n".join(missing))

    def test_the_file_holds_exactly_the_texts_of_the_code(self):
        committed = {(c, s) for c, s, _ in self.committed}
        current = {(c, s) for c, s, _ in self.current}
        self.assertFalse(sorted(committed - current), "entries the code no longer has")
        self.assertFalse(sorted(current - committed), "texts of the code the file lacks")
        stale = [label(c, s) for c, s, t in self.committed if t.get("type")]
        self.assertFalse(stale, "entries marked unfinished, obsolete or vanished:\n" + "\n".join(stale))

    def test_translations_keep_placeholders_tags_and_leading_space(self):
        faults = []
        for context, source, element in self.committed:
            text = element.text or ""
            if sorted(PLACEHOLDER.findall(source)) != sorted(PLACEHOLDER.findall(text)):
                faults.append("placeholders differ: " + label(context, source))
            if sorted(t.lower() for t in TAG.findall(source)) != sorted(t.lower() for t in TAG.findall(text)):
                faults.append("markup differs: " + label(context, source))
            lead = re.match(r"\s*", source).group(0)
            if not text.startswith(lead) or re.match(r"\s*", text).group(0) != lead:
                faults.append("leading space or line breaks differ: " + label(context, source))
            if source.count("&&") != text.count("&&"):
                faults.append("ampersands differ: " + label(context, source))
        self.assertFalse(faults, "\n".join(faults))

    def test_a_translation_equal_to_its_source_is_a_name_or_a_unit(self):
        copied = [label(c, s) for c, s, t in self.committed if t.text == s and s not in SAME_IN_GERMAN]
        self.assertFalse(copied, "translations that only repeat the English text:\n" + "\n".join(copied))


if __name__ == "__main__":
    unittest.main()
