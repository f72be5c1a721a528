#!/usr/bin/env bash
# Cross-builds libpq, PostgreSQL's client library, from Debian's
# postgresql-15 source into DEST (cached.sh gives the cache entry): libpq.dll
# with its import library, headers and pkg-config file; none of the server,
# psql or the other programs. Without OpenSSL, GSSAPI, LDAP, zlib, ICU or
# readline: a seat reaches the school's server over the office network with
# SCRAM passwords (the password itself never crosses the wire), so libpq
# needs nothing beyond Windows' own sockets. Debian's patches change only its
# own installation paths, the Unix socket folder, psql, the documentation and
# its autoconf, none of which a Windows client library has, so none is
# applied.
# Usage: build-libpq.sh WORK DEST [JOBS]
set -euo pipefail
work=$(cd "${1:?usage: build-libpq.sh WORK DEST [JOBS]}" && pwd)
prefix=${2:?usage: build-libpq.sh WORK DEST [JOBS]}
jobs=${3:-$(nproc)}
src=$work/src/postgresql-15/tree
build=$work/libpq-build
die() { echo "windows/build-libpq: $*" >&2; exit 1; }
[ -f "$work/src/postgresql-15.ok" ] || die "sources of postgresql-15 not fetched (run fetch-sources.sh)"

rm -rf "$build"; mkdir -p "$build"
cd "$build"
"$src/configure" --host=x86_64-w64-mingw32 --prefix="$prefix" \
    CC=x86_64-w64-mingw32-gcc-posix \
    --without-openssl --without-gssapi --without-ldap --without-zlib --without-icu \
    --without-readline --without-llvm --without-perl --without-python --without-tcl \
    --disable-nls --disable-rpath \
    >configure.log 2>&1 || { tail -30 configure.log >&2; die "configure failed, see $build/configure.log"; }
# Windows' own port (sockets, threads, its own pthread stand-in), thread-safe.
grep -qE '^PORTNAME *= *win32$' src/Makefile.global || die "configure did not take the Windows port, see $build/configure.log"
grep -q '^#define ENABLE_THREAD_SAFETY 1' src/include/pg_config.h || die "configure did not make libpq thread-safe"
# libpq and what it is made of: the generated headers, src/port, src/common.
for dir in src/include src/port src/common src/interfaces/libpq; do
    make -C "$dir" -j"$jobs" >>build.log 2>&1 || { grep -E 'error' build.log | head -30 >&2; die "building $dir failed, see $build/build.log"; }
done
make -C src/interfaces/libpq install >install.log 2>&1 || die "install failed, see $build/install.log"
# The two headers libpq-fe.h includes come from src/include.
install -m 644 "$src/src/include/postgres_ext.h" src/include/pg_config_ext.h "$prefix/include/" \
    || die "could not install postgres_ext.h and pg_config_ext.h"
for f in bin/libpq.dll lib/libpq.a include/libpq-fe.h lib/pkgconfig/libpq.pc; do
    [ -f "$prefix/$f" ] || die "the install has no $f"
done
# The pkg-config file names the Windows libraries a link against libpq needs.
sed -i "s|^prefix=.*|prefix=$prefix|" "$prefix/lib/pkgconfig/libpq.pc"
