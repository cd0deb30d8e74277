#!/bin/bash
# Demo backend for local runs of the shell: serves a small CRM-like page set on 127.0.0.1:$CRM_PORT.
# The shell starts it as "/bin/bash launcher.sh" in the data directory; its output lands in app.log.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
echo "demo backend: starting on 127.0.0.1:${CRM_PORT:-8780}, data in ${CRM_DATA_DIR:-.}"
# exec: the shell's SIGTERM reaches the server itself.
exec python3 "$here/demo_crm.py"
