#!/usr/bin/env bash
# Every thread_local object is declared through PerThread (platform/per_thread.h),
# which refuses a type that needs destruction: the Windows build runs such a
# destructor on storage it has already freed. The fake desktop is exempt: its
# threads run only in the native tests, where thread_local destructors are
# sound and its clock relies on them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bad=0
while IFS= read -r file; do
  while IFS= read -r hit; do
    code="${hit#*:}"
    code="${code%%//*}"  # comments may name the keyword
    [[ "$code" =~ (^|[^[:alnum:]_])thread_local([^[:alnum:]_]|$) ]] || continue
    if [[ "$code" != *"PerThread<"* ]]; then
      echo "thread_local without PerThread: $file:${hit%%:*}" >&2
      bad=1
    fi
  done < <(grep -n 'thread_local' "$file" || true)
done < <(git ls-files -co --exclude-standard -- '*.h' '*.cpp' | grep -v -E '^(platform/fake/|build/)')

if [ "$bad" != 0 ]; then
  echo "thread-local check failed: declare it as thread_local PerThread<T>, with T needing no destructor" >&2
  exit 1
fi
echo "thread locals: every one needs no destructor"
