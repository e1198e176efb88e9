#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks that the program, its desktop entry, its
# icons, its AppStream metadata and its man page land where desktops and man look for them, that
# they name one another rightly, and that each passes its validator.
# Usage: InstallTest.sh CMAKE BUILD_DIR VERSION
set -uo pipefail
cmake=$1 build=$2 version=$3
id=net.gleaner_xdcc.Gleaner
sizes=(16 22 24 32 48 64 128 256)

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
trap 'exit 1' INT TERM
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

if ! output=$("$cmake" --install "$build" --prefix "$prefix" 2>&1); then
    echo "$output"
    echo "FAIL: cmake --install $build failed, as above (the program must be built first)"
    exit 1
fi

# The layout: every file where the desktop, its icon theme and man look for it.
desktop=share/applications/$id.desktop
metainfo=share/metainfo/$id.metainfo.xml
manpage=share/man/man1/gleaner.1
expected=(bin/gleaner bin/gleaner-get "$desktop" "$metainfo" "$manpage" "share/icons/hicolor/scalable/apps/$id.svg"
    share/gleaner/sounds/newbot.wav share/gleaner/sounds/finish.wav share/gleaner/sounds/error.wav)
for size in "${sizes[@]}"; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for path in "${expected[@]}"; do
    [ -f "$prefix/$path" ] || fail "not installed: $path"
done
for program in gleaner gleaner-get; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done

# Each PNG is the size its folder says: the width and height of its header, big-endian.
png_size() {
    local bytes
    read -r -a bytes <<< "$(od -An -tu1 -j16 -N8 "$1")"
    [ ${#bytes[@]} -eq 8 ] || return 1
    echo "$(((bytes[0] << 24) + (bytes[1] << 16) + (bytes[2] << 8) + bytes[3]))x$(((bytes[4] << 24) + \
        (bytes[5] << 16) + (bytes[6] << 8) + bytes[7]))"
}
for size in "${sizes[@]}"; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
    [ -f "$png" ] || continue
    if [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" != 89504e470d0a1a0a ]; then
        fail "${size}x${size} icon is not a PNG"
    elif [ "$(png_size "$png")" != "${size}x${size}" ]; then
        fail "${size}x${size} icon is $(png_size "$png") pixels"
    fi
done

# The files name one another: the entry starts the installed program and shows the installed
# icon, the metadata launches the installed entry, and both name this version.
if [ -f "$prefix/$desktop" ]; then
    grep -qx "Exec=gleaner %u" "$prefix/$desktop" || fail "$desktop does not start gleaner with a link"
    grep -qx "MimeType=x-scheme-handler/xdcc;" "$prefix/$desktop" ||
        fail "$desktop does not take xdcc links"
    grep -qx "Icon=$id" "$prefix/$desktop" || fail "$desktop does not show the icon $id"
fi
if [ -f "$prefix/$metainfo" ]; then
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$prefix/$metainfo" \
        || fail "$metainfo does not launch $id.desktop"
    grep -q "<binary>gleaner</binary>" "$prefix/$metainfo" || fail "$metainfo does not provide gleaner"
    newest=$(grep -o '<release version="[^"]*"' "$prefix/$metainfo" | head -n 1 | cut -d'"' -f2)
    [ "$newest" = "$version" ] || fail "$metainfo's newest release is '$newest', the program's $version"
fi
if [ -f "$prefix/$manpage" ]; then
    grep -q "^\.TH GLEANER 1 .*\"Gleaner $version\"" "$prefix/$manpage" \
        || fail "$manpage's title does not name Gleaner $version"
fi

# The validators, on the installed files. appstreamcli's pedantic hints do not fail it.
validate() {
    local what=$1
    shift
    if ! output=$("$@" 2>&1); then
        echo "$output"
        fail "$what"
    fi
}
if [ -f "$prefix/$desktop" ]; then
    validate "desktop-file-validate rejects $desktop" desktop-file-validate "$prefix/$desktop"
fi
if [ -f "$prefix/$metainfo" ]; then
    validate "appstreamcli validate rejects $metainfo" \
        appstreamcli validate --no-net "$prefix/$metainfo"
    # The tree as a whole: the metadata's desktop entry is found beside it.
    validate "appstreamcli validate-tree rejects the installed tree" \
        appstreamcli validate-tree --no-net "$prefix"
fi
if [ -f "$prefix/$manpage" ]; then
    # groff says what it warns about on its error output and still succeeds.
    warnings=$(groff -man -ww -z "$prefix/$manpage" 2>&1)
    if [ -n "$warnings" ]; then
        echo "$warnings"
        fail "groff warns about $manpage"
    fi
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures installation check(s) failed"
    exit 1
fi
echo "Installed and valid: ${#expected[@]} files"
