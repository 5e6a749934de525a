#!/usr/bin/env bash
# The agent of a build and a trust anchor the test relay can sign under
# (tests/relay/relay.py --root): prints "ANCHOR <directory of root.key and
# root.pem>" and "CLIENT <ZIVClient to run>".
#
#   anchored_client.sh BUILD_DIR WORK_DIR
#   anchored_client.sh --make-root DIR
#
# When the build's own anchor (ZIV_TRUST_ANCHOR_DER of its CMake cache) has
# its root.key and root.pem beside it, those and the build's ZIVClient serve.
# Otherwise a root is made in WORK_DIR/root and a copy of ZIVClient is linked
# in WORK_DIR/bin from the build's libraries with that root as its anchor.
# --make-root only makes the root in DIR (root.key, root.pem and its DER form
# root.der) unless it is there already, by the relay's own PKI code.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

die() {
  echo "anchored_client: $*" >&2
  exit 2
}

make_root() {  # directory
  local dir=$1
  [ -s "$dir/root.key" ] && [ -s "$dir/root.pem" ] && [ -s "$dir/root.der" ] && return 0
  mkdir -p "$dir/made"
  python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import pki; pki.TestPKI(sys.argv[2])' \
    "$root/tests/relay" "$dir/made" >/dev/null
  cp "$dir/made/root.key" "$dir/made/root.pem" "$dir/"
  rm -rf "$dir/made"
  openssl x509 -in "$dir/root.pem" -outform DER -out "$dir/root.der"
}

if [ "${1:-}" = --make-root ]; then
  make_root "${2:?--make-root needs a directory}"
  exit 0
fi
build=$(cd "${1:?BUILD_DIR}" && pwd)
work=${2:?WORK_DIR}
[ -x "$build/ZIVClient" ] || die "no ZIVClient in $build"
built=$(sed -n 's/^ZIV_TRUST_ANCHOR_DER:FILEPATH=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
if [ -n "$built" ] && [ -s "$(dirname "$built")/root.key" ] && [ -s "$(dirname "$built")/root.pem" ] &&
   openssl x509 -in "$(dirname "$built")/root.pem" -outform DER | cmp -s - "$built"; then
  echo "ANCHOR $(dirname "$built")"
  echo "CLIENT $build/ZIVClient"
  exit 0
fi
mkdir -p "$work"
work=$(cd "$work" && pwd)
make_root "$work/root"
mkdir -p "$work/bin"
cmake -DZIV_TRUST_ANCHOR_DER="$work/root/root.der" -DZIV_TRUST_ANCHOR_SOURCE="$work/bin/TrustAnchorDER.cpp" \
  -P "$root/crypto/masthead/EmbedTrustAnchor.cmake" >/dev/null
"${CXX:-c++}" -c -o "$work/bin/TrustAnchorDER.o" "$work/bin/TrustAnchorDER.cpp"
# The build's own link line, with the anchor's object ahead of the
# libraries: the libraries' anchor object is then never pulled in.
link=$(ninja -C "$build" -t commands ZIVClient | tail -n 1)
case "$link" in
  *" -o ZIVClient "*) ;;
  *) die "cannot read the link line of ZIVClient in $build" ;;
esac
link=${link/ -o ZIVClient / -o $work/bin/ZIVClient $work/bin/TrustAnchorDER.o }
(cd "$build" && eval "$link")
echo "ANCHOR $work/root"
echo "CLIENT $work/bin/ZIVClient"
