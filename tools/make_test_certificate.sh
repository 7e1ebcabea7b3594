#!/usr/bin/env bash
# Makes a throw-away self-signed code-signing certificate and its private key
# for signing test builds: <dir>/test-cert.pem and <dir>/test-key.pem.
# The key is made fresh on every call, lives only in <dir> and is never
# meant to be kept or committed.
#   make_test_certificate.sh <dir> [serial]
# serial: hexadecimal, default 1A2B3C4D5E6F (high bit clear, so that the
# certificate's serial bytes carry no sign byte).
# Needs openssl. Exit code 0 when made, 1 when openssl failed, 2 for a bad
# command line.
set -euo pipefail
usage="usage: make_test_certificate.sh <dir> [serial]"
if [ $# -eq 1 ] && { [ "$1" = --help ] || [ "$1" = -h ]; }; then
  echo "$usage"
  echo "Makes a throw-away self-signed code-signing pair, <dir>/test-cert.pem and <dir>/test-key.pem, for tests only."
  exit 0
fi
if [ $# -lt 1 ] || [ $# -gt 2 ] || [ -z "$1" ] || [[ "$1" == -* ]] || ! [[ "${2:-1}" =~ ^[0-9A-Fa-f]+$ ]]; then
  echo "$usage" >&2
  exit 2
fi
dir=$1
serial=${2:-1A2B3C4D5E6F}
mkdir -p "$dir"
umask 077
openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 30 \
  -set_serial "0x$serial" \
  -subj "/CN=Vellox Test Signer/O=Vellox Tests" \
  -addext "keyUsage=critical,digitalSignature" \
  -addext "extendedKeyUsage=codeSigning" \
  -keyout "$dir/test-key.pem" -out "$dir/test-cert.pem" 2>"$dir/openssl.log" ||
  { echo "make_test_certificate.sh: openssl failed, see $dir/openssl.log" >&2; exit 1; }
