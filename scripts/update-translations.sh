#!/usr/bin/env bash
# Regenerates the German translation source from the code and the forms. New texts
# come in unfinished, texts gone from the code are dropped, finished ones are kept.
# Translate the unfinished ones afterwards (Qt Linguist, or in the file itself); the
# test tolvex_translation_complete names every text still missing.
#   scripts/update-translations.sh [TS FILE]   (default resources/translations/tolvex_de.ts)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
ts="$(realpath -m "${1:-$root/resources/translations/tolvex_de.ts}")"
lupdate="$(command -v lupdate-qt5 || command -v lupdate || echo /usr/lib/qt5/bin/lupdate)"
cd "$root"
# The folders whose code and forms the program shows; the bundle library and tool
# and the stand-ins for outside programs are not part of the interface.
"$lupdate" -silent -no-obsolete -locations none -extensions cpp,h,ui \
  app workspace slicing update printer machine common -target-language de_DE -ts "$ts"
