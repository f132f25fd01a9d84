#!/bin/sh
# sql_run shows text that is not CP932 (here its own error message quoting a
# quote left open after a lead byte) with U+FFFD and ends with status 1.
#   sql_run_broken_text.sh SQL_RUN
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
status=0
printf "SELECT 'a\225" | "$1" --data "$folder" >"$folder/out" 2>"$folder/err" || status=$?
cat "$folder/err"
[ "$status" -eq 1 ] || { echo "exit status $status, expected 1"; exit 1; }
grep -q "Missing single quote after 'a$(printf '\357\277\275')'" "$folder/err" || { echo "no U+FFFD in the message"; exit 1; }
