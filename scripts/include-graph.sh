#!/bin/sh
# Prints every include between the product's top folders, counted per arrow,
# with the direction of each: base/ is the lowest floor, the subsystems
# (checks trust payload launch ui) stand on it, app/ on top. --files lists
# each include instead of the counts. Exits 1 when an arrow points up or
# sideways (IncludeRule in tests/unit checks the same rule and file circles).
set -eu
cd "$(dirname "$0")/.."

listing=counts
[ "${1:-}" = --files ] && listing=files

find base checks trust payload launch ui app -type f \
        \( -name '*.h' -o -name '*.cpp' -o -name '*.rc' \) | sort |
while read -r file; do
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" |
    while read -r target; do
        case "$target" in
            */*) ;;
            *) target="$(dirname "$file")/$target" ;;
        esac
        echo "$file $target"
    done
done |
awk -v listing="$listing" '
    function floor(folder) {
        if (folder == "base") return 0
        if (folder == "app") return 2
        if (folder ~ /^(checks|trust|payload|launch|ui)$/) return 1
        return -1
    }
    {
        split($1, a, "/"); split($2, b, "/")
        from = a[1]; to = b[1]
        if (floor(to) < 0) next
        if (from == to) way = "within"
        else if (floor(to) < floor(from)) way = "down"
        else if (floor(to) == floor(from)) way = "SIDEWAYS"
        else way = "UP"
        if (way == "SIDEWAYS" || way == "UP") bad++
        if (listing == "files") printf "%-9s %s -> %s\n", way, $1, $2
        else count[from " -> " to "\t" way]++
    }
    END {
        if (listing == "counts") {
            for (arrow in count) printf "%5d  %s\n", count[arrow], arrow | "sort -k2,2 -k4,4"
            close("sort -k2,2 -k4,4")
        }
        if (bad) { printf "%d includes point up or sideways\n", bad; exit 1 }
        print "every arrow between folders points down"
    }'
