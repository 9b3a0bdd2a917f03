#!/usr/bin/env bash
# The manual page as mandoc checks it: any message, down to style, fails.
# Usage: man_page_lint.sh PAGE
set -euo pipefail
messages=$(mandoc -Tlint -W style "$1" 2>&1) || true
if [ -n "$messages" ]; then
    printf '%s\n' "$messages"
    exit 1
fi
