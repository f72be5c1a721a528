#!/usr/bin/env bash
# Runs tst_about_windows case by case under Wine, each after writing its
# registry keys with `reg add` (Wine's reg.exe) into the prefix the emulator
# uses, and puts the prefix's keys back as they were afterwards.
#
#   run_about_windows.sh EMULATOR... -- TST_ABOUT_WINDOWS.exe STAND_IN_TOOL.exe
set -uo pipefail
emulator=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do emulator+=("$1"); shift; done
shift
test_exe=$1
tool_exe=$2
fail() { echo "FAILED: $*" >&2; exit 1; }
[ ${#emulator[@]} -gt 0 ] || fail "no emulator given"

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwell-regtest.XXXXXX") || fail "cannot make a temp folder"
mkdir -p "$work/msinfo" "$work/tools" "$work/empty" "$work/mail"
winpath() { printf 'Z:%s' "$1" | tr '/' '\\'; }

reg() { "${emulator[@]}" reg "$@" >/dev/null 2>&1; }
add() { reg add "$@" /f || fail "reg add $*"; }
sysinfo='HKLM\SOFTWARE\Microsoft\Shared Tools\MSINFO'
location='HKLM\SOFTWARE\Microsoft\Shared Tools Location'
testkey='HKCU\Software\Tarnwell tests'
# Qt reads the mail program from HKEY_CLASSES_ROOT, which Wine keeps in
# HKLM\Software\Classes; the prefix's own handler is saved and put back.
mailto_key='HKLM\Software\Classes\mailto'
mailto="$mailto_key\shell\open\command"

clear_keys() {
    reg delete "$sysinfo" /v PATH /f
    reg delete "$location" /v MSINFO /f
    reg delete "$testkey" /f
    rm -f "$work"/*/*.started
}
saved_mailto=$(winpath "$work/mailto.reg")
reg export "$mailto_key" "$saved_mailto" /y || fail "cannot save $mailto_key"
restore_mailto() { reg delete "$mailto_key" /f; reg import "$saved_mailto"; }
trap 'clear_keys; restore_mailto; rm -rf "$work"' EXIT

failed=0
run_case() {
    local name=$1
    echo "--- $name"
    TARNWELL_REGTEST_DIR=$(winpath "$work") "${emulator[@]}" "$test_exe" -platform windows "$name" || failed=$((failed + 1))
}

clear_keys
cp "$tool_exe" "$work/msinfo/sysinfo.exe" || fail "cannot copy $tool_exe"
cp "$tool_exe" "$work/tools/MSINFO32.EXE"
cp "$tool_exe" "$work/mail/mailer.exe"
long=$(printf 'C:\\%01100d' 0)
fits=$(printf 'x%.0s' $(seq 1023))
too_long=$(printf 'x%.0s' $(seq 1024))

add "$sysinfo" /v PATH /t REG_SZ /d "$(winpath "$work/msinfo/sysinfo.exe")"
add "$location" /v MSINFO /t REG_SZ /d "$(winpath "$work/tools")"
run_case pathValueStartsTheProgram
clear_keys

add "$location" /v MSINFO /t REG_SZ /d "$(winpath "$work/tools")"
run_case fallbackFolderWithTheProgram
clear_keys

add "$location" /v MSINFO /t REG_SZ /d "$(winpath "$work/empty")"
run_case fallbackFolderWithoutTheProgram
clear_keys

add "$sysinfo" /v PATH /t REG_SZ /d "$long"
add "$location" /v MSINFO /t REG_SZ /d "$(winpath "$work/tools")"
run_case valueOver1024BytesIsUnreadable
clear_keys

add "$sysinfo" /v PATH /t REG_BINARY /d 433a5c7379732e657865
add "$location" /v MSINFO /t REG_SZ /d "$(winpath "$work/tools")"
run_case nonTextValueStartsNothing
clear_keys

run_case nothingFoundSaysSo

add "$testkey\\About" /v Text /t REG_SZ /d 'C:\Program Files\工具\a.exe'
add "$testkey\\About" /v Fits /t REG_SZ /d "$fits"
add "$testkey\\About" /v TooLong /t REG_SZ /d "$too_long"
add "$testkey\\About" /v Number /t REG_DWORD /d 0xfffffffe
add "$testkey\\About" /v Binary /t REG_BINARY /d 0102
run_case valuesAsTheRegistryHoldsThem
clear_keys

add "$mailto" /ve /t REG_SZ /d "\"$(winpath "$work/mail/mailer.exe")\" \"%1\""
run_case mailLinkGoesToTheUrlHandler
clear_keys

add "$mailto" /ve /t REG_SZ /d "\"$(winpath "$work/mail/no-such-mailer.exe")\" \"%1\""
run_case mailLinkWithoutHandlerSaysSo

echo "$failed case(s) failed"
[ "$failed" -eq 0 ]
