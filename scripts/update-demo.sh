#!/usr/bin/env bash
# Sets up a local update server for trying the update check by hand, then serves it:
#   scripts/update-demo.sh DIR [PORT]
# Writes only below DIR. Start Tolvex with
#   XDG_CONFIG_HOME=DIR/config PATH=DIR/bin:$PATH ./run.sh
set -euo pipefail
if [ $# -lt 1 ] || [ -z "$1" ]; then
  echo "usage: $0 DIR [PORT]" >&2
  exit 2
fi
mkdir -p "$1"
dir="$(cd "$1" && pwd)"
port="${2:-8765}"
base="http://127.0.0.1:$port"

mkdir -p "$dir/keys" "$dir/server/software" "$dir/config/harlund" "$dir/bin"
(umask 077 && openssl genpkey -algorithm ed25519 -out "$dir/keys/publisher-private.pem")
openssl pkey -in "$dir/keys/publisher-private.pem" -pubout -out "$dir/keys/publisher.pem"

installer="$dir/server/software/tolvex-setup-1.4.run"
printf '#!/bin/sh\necho "Tolvex 1.4 installer (demo)"\n' > "$installer"
openssl pkeyutl -sign -inkey "$dir/keys/publisher-private.pem" -rawin -in "$installer" -out "$installer.sig"

cat > "$dir/server/software/versionInfo.json" <<JSON
{
    "Windows": {
        "version": "1.4",
        "newVersionDownloadURL": "$base/software/tolvex-setup-1.4.run"
    }
}
JSON

cat > "$dir/config/harlund/Tolvex.conf" <<CONF
[General]
updateServerUrl=$base
updatePublisherKey=$dir/keys/publisher.pem
CONF

# Stands in for the desktop's opener: records what it was asked to open.
cat > "$dir/bin/xdg-open" <<SH
#!/bin/sh
printf '%s\n' "\$1" >> "$dir/opened.txt"
SH
chmod 755 "$dir/bin/xdg-open"

echo "Serving $dir/server at $base (requests are logged below and in $dir/server.log)"
/usr/bin/python3 -u -m http.server --bind 127.0.0.1 --directory "$dir/server" "$port" 2>&1 | tee -a "$dir/server.log"
