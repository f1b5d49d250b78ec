#!/bin/bash
# The secure and IPv6 transfer benchmark: a 1 GiB file moved both ways
# between vsftpd on loopback and
#   - Ferrix's command-line transfer over explicit TLS (ftpes://, TLS 1.2 at
#     least, the data connections resuming the control connection's session)
#     against curl --ssl-reqd pinned to the protocol and cipher Ferrix was
#     given (read from Ferrix's log), vsftpd requiring TLS for the logon and
#     the data, with require_ssl_reuse;
#   - Ferrix in plain FTP (TLS=0) on 127.0.0.1 against the program as it was
#     before the transport seam and TLS (the commit in FERRIX_BENCH_BASELINE,
#     built from git in a tree of its own): what the seam costs a plain
#     transfer;
#   - Ferrix in plain FTP on ::1 (EPSV) against both IPv4 runs. A build that
#     does not pass its data over IPv6 with EPSV gets "not run: no EPSV".
# In one run, the order alternating round by round. The runs compared are
# taken side by side, and a ratio is the median of their ratios pair by pair,
# so the load of a busy machine, which moves a single run by a tenth or more,
# falls on both sides of each pair; the CPU times (user plus system, of the
# client alone) are shown beside the wall times.
#
#   bench/tls_bench.sh [ROUNDS]      (default 7; runs as root, for vsftpd)
#
# The files live on tmpfs (/dev/shm) when it has room. The certificate is
# made here with openssl, signed by a throw-away CA that both clients are
# given as their only trust (SSL_CERT_FILE for Ferrix, --cacert for curl).
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
. "$src/bench/bench_common.sh"
build=${FERRIX_BENCH_BUILD:-$src/build-bench}
rounds=${1:-7}
size_mb=${FERRIX_BENCH_MB:-1024}  # a smaller size only for trying the script out
jobs=${FERRIX_BENCH_JOBS:-4}
# The last commit before the channel seam (and so before TLS and IPv6).
baseline=${FERRIX_BENCH_BASELINE:-c28f7e4}

for tool in /usr/bin/time curl openssl vsftpd /usr/bin/python3 cmp; do
  command -v "$tool" >/dev/null || { echo "tls_bench: $tool is missing (Debian packages: time, curl, openssl, vsftpd, python3)" >&2; exit 2; }
done
[ "$(id -u)" = 0 ] || { echo "tls_bench: vsftpd must start as root" >&2; exit 2; }
id ftp >/dev/null 2>&1 || { echo "tls_bench: vsftpd's anonymous user \"ftp\" is missing" >&2; exit 2; }

echo "Building Ferrix in Release ($build) ..."
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFERRIX_BUILD_TESTS=OFF >/dev/null
ninja -j "$jobs" -C "$build" ferrix >/dev/null
ferrix="$build/app/ferrix"
before=""
if base_id=$(git -C "$src" rev-parse --short --verify -q "$baseline^{commit}"); then
  base_build="$build-$base_id"
  echo "Building Ferrix as of $base_id in Release ($base_build) ..."
  if [ ! -f "$base_build/src/CMakeLists.txt" ]; then
    rm -rf "$base_build/src"
    mkdir -p "$base_build/src"
    git -C "$src" archive "$base_id" | tar -x -C "$base_build/src"
  fi
  cmake -S "$base_build/src" -B "$base_build/tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFERRIX_BUILD_TESTS=OFF >/dev/null
  ninja -j "$jobs" -C "$base_build/tree" ferrix >/dev/null
  before="$base_build/tree/app/ferrix"
else
  echo "tls_bench: no commit $baseline in $src: the rows against the program before the seam are not run" >&2
fi

work=$(scratch_dir ferrix-tls-bench "$size_mb")
chmod 755 "$work"
servers=()
cleanup() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${servers[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ -n "${FERRIX_BENCH_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

served="$work/served"
mkdir -p "$served/incoming" "$work/local" "$work/empty" "$work/runtime" "$work/certs"
chmod 700 "$work/runtime"
chown ftp "$served/incoming"
echo "Making the files in $work ..."
head -c $((size_mb * 1024 * 1024)) /dev/urandom > "$served/big.bin"
head -c 65536 /dev/urandom > "$served/probe.bin"

# A CA and a server certificate for both loopback addresses, as the tests
# make theirs (EC P-256 keys; the certificate and its key in one PEM file).
c="$work/certs"
ossl() { openssl "$@" >/dev/null 2>&1 || { echo "tls_bench: openssl $1 failed" >&2; exit 1; }; }
ossl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out "$c/ca.key"
ossl req -x509 -new -key "$c/ca.key" -out "$c/ca.pem" -days 30 -subj "/CN=Ferrix Bench CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=keyCertSign,cRLSign"
ossl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out "$c/server.key"
ossl req -new -key "$c/server.key" -out "$c/server.csr" -subj "/O=Ferrix Bench/CN=bench server"
printf 'subjectAltName=IP:127.0.0.1,IP:::1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > "$c/server.ext"
ossl x509 -req -in "$c/server.csr" -CA "$c/ca.pem" -CAkey "$c/ca.key" -set_serial 1 -days 30 \
  -extfile "$c/server.ext" -out "$c/server.crt"
cat "$c/server.crt" "$c/server.key" > "$c/server.pem"
chmod 644 "$c"/*.pem

free_port() {  # FAMILY ADDRESS
  /usr/bin/python3 -c 'import socket, sys; s = socket.socket(int(sys.argv[1])); s.bind((sys.argv[2], 0)); print(s.getsockname()[1])' "$@"
}

# start_vsftpd NAME 4|6 tls|plain: an anonymous vsftpd that takes uploads
# into /incoming; its port in ports[NAME].
declare -A ports
start_vsftpd() {
  local name=$1 family=$2 kind=$3 port
  if [ "$family" = 6 ]; then
    port=$(free_port 10 ::1)
    printf 'listen=NO\nlisten_ipv6=YES\nlisten_address6=::1\n' > "$work/$name.conf"
  else
    port=$(free_port 2 127.0.0.1)
    printf 'listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\npasv_address=127.0.0.1\n' > "$work/$name.conf"
  fi
  echo "listen_port=$port" >> "$work/$name.conf"
  vsftpd_anonymous "$served" "$work/empty" >> "$work/$name.conf"
  if [ "$kind" = tls ]; then
    cat >> "$work/$name.conf" <<EOF
ssl_enable=YES
rsa_cert_file=$c/server.pem
rsa_private_key_file=$c/server.pem
allow_anon_ssl=YES
force_anon_logins_ssl=YES
force_anon_data_ssl=YES
require_ssl_reuse=YES
EOF
  fi
  vsftpd "$work/$name.conf" > "$work/$name.log" 2>&1 &
  servers+=($!)
  local url="ftp://127.0.0.1:$port/" tls=()
  [ "$family" = 6 ] && url="ftp://[::1]:$port/"
  [ "$kind" = tls ] && tls=(--ssl-reqd --cacert "$c/ca.pem")
  for _ in $(seq 100); do
    curl -s --max-time 1 "${tls[@]}" -o /dev/null "$url" 2>/dev/null && break
    sleep 0.05
  done
  curl -s --max-time 5 "${tls[@]}" -o /dev/null "$url" ||
    { echo "tls_bench: vsftpd ($name) did not start:" >&2; cat "$work/$name.log" >&2; exit 1; }
  ports[$name]=$port
}
start_vsftpd tls 4 tls
start_vsftpd plain4 4 plain
start_vsftpd plain6 6 plain

# No RBP or SBP: the block sizes a user gets. The profiles name the choice of
# TLS; the program before the seam reads no TLS key and speaks plain FTP.
cat > "$work/bench.ini" <<EOF
[_config_]
PASVMODE=1
MAILADDR=bench@localhost
BELL=0

[tls]
HOST=127.0.0.1
PORT=${ports[tls]}
TLS=2

[plain4]
HOST=127.0.0.1
PORT=${ports[plain4]}
TLS=0

[plain6]
HOST=::1
PORT=${ports[plain6]}
TLS=0
EOF
ini="$work/bench.ini"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config"
export SSL_CERT_FILE="$c/ca.pem" SSL_CERT_DIR=/nonexistent-ferrix-bench-certs
out="$work/local/out.bin"
log="$work/ferrix.log"

# What Ferrix's TLS data connection was given decides curl's pinning.
rm -f "$log" "$out"
FERRIX_LOG="$log" "$ferrix" -i "$ini" ftpes://tls/probe.bin "local:$out" >/dev/null 2>"$work/stderr" ||
  { echo "tls_bench: Ferrix's TLS probe failed:" >&2; cat "$work/stderr" "$log" >&2; exit 1; }
tls_line=$(grep -m1 -o 'TLS data connection: .*' "$log" || true)
[ -n "$tls_line" ] || { echo "tls_bench: Ferrix's log names no TLS data connection:" >&2; cat "$log" >&2; exit 1; }
read -r tls_protocol tls_cipher _ <<<"$(echo "${tls_line#TLS data connection: }" | tr -d ',')"
case $tls_protocol in
  TLSv1.3) pin=(--tlsv1.3 --tls13-ciphers "$tls_cipher") ;;
  TLSv1.2) pin=(--tlsv1.2 --tls-max 1.2 --ciphers "$tls_cipher") ;;
  *) echo "tls_bench: unexpected protocol \"$tls_protocol\"" >&2; exit 1 ;;
esac
curl_tls=(curl -s --ssl-reqd --disable-epsv --cacert "$c/ca.pem" "${pin[@]}")
curl_said=$("${curl_tls[@]}" -v -o "$out" "ftp://127.0.0.1:${ports[tls]}/probe.bin" 2>&1 | grep -o 'SSL connection using .*' | tail -1 || true)

# Does this build move its data over IPv6 with EPSV? (vsftpd answers a PASV
# on ::1 too, with 0,0,0,0, but that is not the way IPv6 is to go.)
ipv6=yes
rm -f "$log" "$out"
if ! FERRIX_LOG="$log" "$ferrix" -i "$ini" plain6:/probe.bin "local:$out" >/dev/null 2>"$work/stderr" ||
  ! grep -qx 'EPSV' "$log" || ! grep -q '^229 ' "$log" || ! cmp -s "$out" "$served/probe.bin"; then
  ipv6=""
fi

results="$work/results"
: > "$results"
check() {  # NAME FILE
  local got=$out
  [[ $1 == *_put* ]] && got="$served/incoming/up.bin"
  cmp -s "$got" "$served/$2" || { echo "tls_bench: $1 moved a different file" >&2; exit 1; }
}

# NAME_64k is NAME with the 64 KiB file: what a client spends besides moving
# the data (starting, logging on, the handshakes, its waits).
one() {
  local file=big.bin
  [[ $1 == *_64k ]] && file=probe.bin
  case ${1%_64k} in
    ferrix_tls_get) run "$1" "$ferrix" -i "$ini" "ftpes://tls/$file" "local:$out" ;;
    ferrix_tls_put) run "$1" "$ferrix" -i "$ini" "local:$served/$file" ftpes://tls/incoming/up.bin ;;
    curl_tls_get) run "$1" "${curl_tls[@]}" -o "$out" "ftp://127.0.0.1:${ports[tls]}/$file" ;;
    curl_tls_put) run "$1" "${curl_tls[@]}" -T "$served/$file" "ftp://127.0.0.1:${ports[tls]}/incoming/up.bin" ;;
    plain4_get) run "$1" "$ferrix" -i "$ini" plain4:/big.bin "local:$out" ;;
    plain4_put) run "$1" "$ferrix" -i "$ini" "local:$served/big.bin" plain4:/incoming/up.bin ;;
    before4_get) run "$1" "$before" -i "$ini" plain4:/big.bin "local:$out" ;;
    before4_put) run "$1" "$before" -i "$ini" "local:$served/big.bin" plain4:/incoming/up.bin ;;
    plain6_get) run "$1" "$ferrix" -i "$ini" plain6:/big.bin "local:$out" ;;
    plain6_put) run "$1" "$ferrix" -i "$ini" "local:$served/big.bin" plain6:/incoming/up.bin ;;
  esac
  check "$1" "$file"
}

# The runs compared stand side by side, so a change in the machine's load
# falls on both. A plain run takes under a second and varies by a tenth on a
# busy machine, so each round has three of each, for goals of 1.02.
clients=(ferrix_tls_get curl_tls_get ferrix_tls_put curl_tls_put)
clients+=(ferrix_tls_get_64k curl_tls_get_64k ferrix_tls_put_64k curl_tls_put_64k)
for _ in 1 2 3; do
  for way in get put; do
    clients+=("plain4_$way")
    [ -n "$before" ] && clients+=("before4_$way")
    [ -n "$ipv6" ] && clients+=("plain6_$way")
  done
done

echo "Server: vsftpd $(vsftpd -v 0>&1 2>&1 | sed -n 's/.*version //p') on 127.0.0.1 and ::1; file: $size_mb MiB;" \
  "$rounds rounds, order alternating."
echo "TLS: Ferrix's data connection: ${tls_line#TLS data connection: }; curl pinned: ${curl_said:-?}."
for ((r = 1; r <= rounds; r++)); do
  read -r -a order <<<"$(in_order "$r" "${clients[@]}")"
  echo "  round $r: ${order[*]}"
  for x in "${order[@]}"; do one "$x"; done
done

/usr/bin/python3 - "$results" "$size_mb" "$base_id" <<'EOF'
import statistics, sys
runs, cpus = {}, {}
for line in open(sys.argv[1]):
    name, ms, _, user, system = line.split()
    runs.setdefault(name, []).append(int(ms))
    cpus.setdefault(name, []).append(float(user) + float(system))
size_mib = int(sys.argv[2])
before = sys.argv[3] if len(sys.argv) > 3 and sys.argv[3] else ""
before_name = before or "before the seam"
med = {k: statistics.median(v) / 1000 for k, v in runs.items()}
cpu = {k: statistics.median(v) for k, v in cpus.items()}

print()
print("%-20s %10s %10s %10s" % ("client", "median s", "MiB/s", "CPU s"))
for name in runs:
    rate = "" if name.endswith("_64k") else "%.0f" % (size_mib / med[name])
    print("%-20s %10.2f %10s %10.2f" % (name, med[name], rate, cpu[name]))

def ratio(a, b, goal, label):
    absent = [x for x in (a, b) if x not in med]
    if absent:
        why = "no EPSV" if absent[0].startswith("plain6") else "no commit %s" % before_name
        print("  %-46s not run: %s" % (label, why))
        return
    # The k-th runs of a and b were taken side by side.
    r = statistics.median(x / y for x, y in zip(runs[a], runs[b]))
    c = statistics.median(x / y if y > 0 else float("nan") for x, y in zip(cpus[a], cpus[b]))
    print("  %-46s %6.3f %6.3f  goal <= %.2f: %s" % (label, r, c, goal, "met" if r <= goal else "MISSED"))

print()
print("Ratios of wall and of CPU times, the median of runs side by side (lower is faster for the first):")
print("  %-46s %6s %6s" % ("", "wall", "CPU"))
# curl waits about 0.2 s on the control connection before each transfer
# (its TYPE I waits for a delayed acknowledgement), a tenth of a 1 GiB run;
# the data loops alone are the runs less each client's 64 KiB run.
def less_fixed(f, c):
    def paired(d):
        fixed_f, fixed_c = statistics.median(d[f + "_64k"]), statistics.median(d[c + "_64k"])
        return statistics.median((x - fixed_f) / (y - fixed_c) if y > fixed_c else float("nan")
                                 for x, y in zip(d[f], d[c]))
    print("  %-46s %6.3f %6.3f" % ("  less each one's 64 KiB run", paired(runs), paired(cpus)))

ratio("ferrix_tls_get", "curl_tls_get", 1.05, "receive over TLS: Ferrix / curl")
less_fixed("ferrix_tls_get", "curl_tls_get")
ratio("ferrix_tls_put", "curl_tls_put", 1.05, "send over TLS: Ferrix / curl")
less_fixed("ferrix_tls_put", "curl_tls_put")
ratio("plain4_get", "before4_get", 1.02, "receive plain IPv4: Ferrix / Ferrix %s" % before_name)
ratio("plain4_put", "before4_put", 1.02, "send plain IPv4: Ferrix / Ferrix %s" % before_name)
ratio("plain6_get", "before4_get", 1.02, "receive plain IPv6 / IPv4 of %s" % before_name)
ratio("plain6_put", "before4_put", 1.02, "send plain IPv6 / IPv4 of %s" % before_name)
ratio("plain6_get", "plain4_get", 1.02, "receive plain IPv6 / IPv4")
ratio("plain6_put", "plain4_put", 1.02, "send plain IPv6 / IPv4")
EOF
