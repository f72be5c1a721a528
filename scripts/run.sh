#!/usr/bin/env bash
# Installs what is needed, builds, and starts Tarnwell. The build makes an
# empty dataUse.mdb beside the executable when none is there.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$root/build"
exec "$root/build/bin/tarnwell"
