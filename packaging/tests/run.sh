#!/usr/bin/env bash
# Desktop integration tests: the installed tree, then the Debian package on this machine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/install-tree.sh"
"$here/deb-package.sh"
