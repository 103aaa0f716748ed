#!/usr/bin/env bash
# Fails on a commit subject longer than 72 characters: the subject says what changed, the body why.
# Commits before the rule was kept are not checked. Outside a git checkout (a source tarball) or in a
# shallow clone that lacks the base, there is nothing to check.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
base=bc8240629ec5fcdbdedbc047160f954377d6d59c
cd "$root"
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || exit 0
git cat-file -e "$base^{commit}" 2>/dev/null || { echo "commit subjects: base $base not in this clone; not checked"; exit 0; }
long="$(git log --no-merges --format='%h %s' "$base..HEAD" | awk '{ s = substr($0, index($0, " ") + 1) } length(s) > 72 { print length(s) ": " $0 }')"
if [ -n "$long" ]; then
  echo "Commit subjects over 72 characters (the why belongs in the body):"
  echo "$long"
  exit 1
fi
