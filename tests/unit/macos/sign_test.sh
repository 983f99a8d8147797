#!/usr/bin/env bash
# The signing script, run here with stand-ins for the macOS tools on its PATH (uname says Darwin,
# codesign and plutil record their arguments): it signs for the hardened runtime with our entitlements
# and the ad-hoc identity unless one is given (a named identity with a secure timestamp, ad hoc without),
# checks the result, and refuses clearly elsewhere.
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$work/bin"
cat >"$work/bin/uname" <<'STUB'
#!/usr/bin/env bash
echo Darwin
STUB
cat >"$work/bin/codesign" <<'STUB'
#!/usr/bin/env bash
echo "codesign $*" >>"$RECORD"
# `-d --entitlements -` prints what the binary holds: the entitlements file it was signed with.
if [ "$1" = "-d" ]; then cat "$ENTITLEMENTS_SEEN"; fi
STUB
cat >"$work/bin/plutil" <<'STUB'
#!/usr/bin/env bash
echo "plutil $*" >>"$RECORD"
STUB
chmod +x "$work/bin/"*
helper="$work/tidewell-vst"
printf 'binary' >"$helper"
entitlements="$root/packaging/macos/tidewell-vst.entitlements"
export RECORD="$work/record" ENTITLEMENTS_SEEN="$entitlements"

# The entitlements file holds the one entitlement, set to true, in an XML property list.
grep -q '<?xml version="1.0" encoding="UTF-8"?>' "$entitlements" || fail "not an XML property list"
tr -d ' \t\n' <"$entitlements" | grep -q '<dict><key>com.apple.security.cs.disable-library-validation</key><true/></dict>' ||
  fail "the entitlement is not the only key, or not true"

# Ad hoc by default, then with a named identity.
PATH="$work/bin:$PATH" "$root/scripts/sign-macos" "$helper" >/dev/null
PATH="$work/bin:$PATH" IDENTITY="Developer ID Application: Example (TEAMID1234)" "$root/scripts/sign-macos" "$helper" >/dev/null
expected="plutil -lint $entitlements
codesign --force --options runtime --entitlements $entitlements --sign - $helper
codesign --verify --strict $helper
codesign -d --entitlements - $helper
plutil -lint $entitlements
codesign --force --options runtime --timestamp --entitlements $entitlements --sign Developer ID Application: Example (TEAMID1234) $helper
codesign --verify --strict $helper
codesign -d --entitlements - $helper"
[ "$(cat "$RECORD")" = "$expected" ] || fail "codesign was run as
$(cat "$RECORD")
instead of
$expected"

# A signature without the entitlement is an error.
: >"$RECORD"
ENTITLEMENTS_SEEN=/dev/null PATH="$work/bin:$PATH" "$root/scripts/sign-macos" "$helper" >/dev/null 2>"$work/err" &&
  fail "a signature without the entitlement passed"
grep -q "disable-library-validation" "$work/err" || fail "the error does not name the missing entitlement"

# Elsewhere than macOS, and without a helper, it says why and fails.
if "$root/scripts/sign-macos" "$helper" 2>"$work/err"; then fail "signed on $(uname)"; fi
grep -q "macOS" "$work/err" || fail "no reason given off macOS"
if PATH="$work/bin:$PATH" "$root/scripts/sign-macos" "$work/missing" 2>"$work/err"; then fail "signed a missing file"; fi
grep -q "missing" "$work/err" || fail "no reason given for a missing helper"
echo "sign-macos: 4 runs as expected"
