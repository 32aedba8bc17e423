#!/bin/bash
# The README's "Archives beyond one machine", run as written: its GNU
# parallel command through a real sshd on localhost reached as two hosts
# (node1 and node2, each a key of its own whose forced command works in a
# folder of its own, so that every file really travels there and back), and
# its Slurm job array script checked by bash -n and run once for each task
# number. Both must give what a local -j run gives, byte for byte.
#
# The sshd is the test's own: a free port on 127.0.0.1, its own host key,
# configuration and authorized keys in a temporary folder, run as the
# invoking user and ended by its process id. As root, sshd wants its
# privilege separation folder /run/sshd: it then runs in a mount namespace
# of its own with a private /run, leaving the host's alone.
#
#   remote_test.sh PLOTVIEW SOURCE_DIR
set -euo pipefail
plotview=$1
source=$2
skip() { echo "remote_test: skipped: $*"; exit 77; }
fail() { echo "remote_test: $*" >&2; exit 1; }
for tool in sshd ssh ssh-keygen parallel rsync python3; do
    command -v "$tool" >/dev/null || PATH=$PATH:/usr/sbin command -v "$tool" >/dev/null ||
        fail "$tool is missing (Debian packages openssh-server openssh-client parallel rsync python3)"
done
sshd_bin=$(PATH=$PATH:/usr/sbin command -v sshd)

tmp=$(mktemp -d "${TMPDIR:-/tmp}/plotview-remote-XXXXXX")
sshd_pid=
cleanup() {
    if [ -n "$sshd_pid" ]; then kill "$sshd_pid" 2>/dev/null || true; wait "$sshd_pid" 2>/dev/null || true; fi
    rm -rf "$tmp"
}
trap cleanup EXIT INT TERM
chmod 755 "$tmp"

# The fenced block that follows the README's marker line.
readme_block() {
    awk -v mark="<!-- run by tests/archive/remote_test.sh: $1 -->" '
        $0 == mark { found = 1; next }
        found && /^```/ { if (inside) exit; inside = 1; next }
        inside { print }' "$source/README.md"
}
readme_block "parallel over SSH" >"$tmp/parallel.sh"
readme_block "Slurm job array" >"$tmp/convert.sbatch"
grep -q 'parallel .*-S 8/node1,8/node2' "$tmp/parallel.sh" || fail "README: no parallel -S block"
grep -q '^#SBATCH --array=0-15$' "$tmp/convert.sbatch" || fail "README: no job array block"

# plotview on PATH, as on every machine.
mkdir "$tmp/bin"
ln -s "$plotview" "$tmp/bin/plotview"

# The archive: the examples and a few more, one with a space in its name.
work=$tmp/work
mkdir -p "$work/archive"
cp "$source"/examples/*.plt "$work/archive/"
for n in 1 2 3 4 5 6 7; do
    printf 'J%d\nM%d,100\nD2400,%d\nS2\nQ%d\nM300,900\nPfile %d\n' "$n" $((n * 200)) $((n * 150)) $((n % 3)) "$n" \
        >"$work/archive/run $n.plt"
done

# Keys, and a known_hosts that names the host key: no question is asked.
ssh-keygen -q -t ed25519 -N '' -f "$tmp/host_key"
for node in node1 node2; do
    ssh-keygen -q -t ed25519 -N '' -C "$node" -f "$tmp/$node.key"
    mkdir "$tmp/$node"
done
me=$(id -un)
case "$(getent passwd "$me" | cut -d: -f7)" in
    */nologin | */false) skip "$me has no login shell for sshd to run commands with" ;;
esac
{
    for node in node1 node2; do
        # The machine's own folder and PATH, whatever the command.
        printf 'command="cd %s && PATH=%s:/usr/bin:/bin exec /bin/sh -c \\"$SSH_ORIGINAL_COMMAND\\"",no-pty ' \
            "$tmp/$node" "$tmp/bin"
        cat "$tmp/$node.key.pub"
    done
} >"$tmp/authorized_keys"
chmod 600 "$tmp/authorized_keys"
# start_sshd: on a port free a moment ago; false when another took it since.
start_sshd() {
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    cat >"$tmp/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $tmp/host_key
PidFile $tmp/sshd.pid
AuthorizedKeysFile $tmp/authorized_keys
AuthenticationMethods publickey
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PermitRootLogin prohibit-password
AllowUsers $me
LogLevel VERBOSE
EOF
    printf '[127.0.0.1]:%s %s\n' "$port" "$(cut -d' ' -f1,2 "$tmp/host_key.pub")" >"$tmp/known_hosts"
    {
        for node in node1 node2; do
            printf 'Host %s\n  HostName 127.0.0.1\n  Port %s\n  User %s\n  IdentityFile %s\n' \
                "$node" "$port" "$me" "$tmp/$node.key"
            printf '  IdentitiesOnly yes\n  BatchMode yes\n  StrictHostKeyChecking yes\n'
            printf '  UserKnownHostsFile %s\n  GlobalKnownHostsFile /dev/null\n' "$tmp/known_hosts"
        done
    } >"$tmp/ssh_config"

    if [ "$(id -u)" -eq 0 ]; then
        command -v unshare >/dev/null || skip "sshd as root needs /run/sshd, and there is no unshare"
        unshare --mount --propagation private /bin/sh -c \
            'mount -t tmpfs -o mode=755 plotview-run /run && mkdir /run/sshd && exec "$0" -D -e -f "$1"' \
            "$sshd_bin" "$tmp/sshd_config" 2>"$tmp/sshd.log" &
    else
        "$sshd_bin" -D -e -f "$tmp/sshd_config" 2>"$tmp/sshd.log" &
    fi
    sshd_pid=$!
    # Ready once it says it listens (bounded: 20 s), or failed once it ended.
    for _ in $(seq 200); do
        grep -q "Server listening on 127.0.0.1 port $port" "$tmp/sshd.log" && return 0
        if ! kill -0 "$sshd_pid" 2>/dev/null; then
            wait "$sshd_pid" || true
            sshd_pid=
            grep -q -e 'unshare: ' -e 'mount: ' "$tmp/sshd.log" &&
                skip "no private mount namespace: $(head -1 "$tmp/sshd.log")"
            grep -q -e 'Bind to port' -e 'Cannot bind' "$tmp/sshd.log" && return 1
            cat "$tmp/sshd.log" >&2
            fail "sshd did not start"
        fi
        sleep 0.1
    done
    fail "sshd is not listening after 20 s"
}
started=
for _ in 1 2 3 4 5; do start_sshd && { started=1; break; }; done
[ -n "$started" ] || fail "no free port for sshd"
export PARALLEL_SSH="ssh -F $tmp/ssh_config"
for node in node1 node2; do
    [ "$($PARALLEL_SSH "$node" pwd)" = "$tmp/$node" ] || { cat "$tmp/sshd.log" >&2; fail "$node: no login"; }
done

# The README's command, in the folder that holds archive/, with a home of
# its own for parallel's notes.
mkdir "$tmp/home"
(cd "$work" && HOME=$tmp/home PATH=$tmp/bin:$PATH bash -euo pipefail "$tmp/parallel.sh") ||
    fail "the README's parallel command failed"

# What one machine makes.
(cd "$work" && "$plotview" --pen -j 4 -T pdf -o local/ archive/*.plt) || fail "the local run failed"
[ "$(ls "$work/local" | wc -l)" -eq "$(ls "$work/archive" | wc -l)" ] || fail "the local run missed files"
diff <(ls "$work/local") <(ls "$work/pdfs") || fail "other names came back"
for f in "$work"/local/*.pdf; do
    cmp "$f" "$work/pdfs/${f##*/}" || fail "${f##*/} differs from the local run's"
done
# Both machines worked, and neither kept anything.
for node in node1 node2; do
    fp=$(ssh-keygen -l -f "$tmp/$node.key.pub" | cut -d' ' -f2)
    grep -q "Accepted publickey for $me .* $fp" "$tmp/sshd.log" || fail "$node never logged in"
    [ -z "$(find "$tmp/$node" -type f)" ] || { find "$tmp/$node" -type f >&2; fail "$node kept files"; }
done
[ "$(grep -c 'Accepted publickey' "$tmp/sshd.log")" -gt 2 ] || fail "no job went over SSH"

# The Slurm script: its syntax, then each task of the array by hand, with
# only its number set, in a folder of its own.
bash -n "$tmp/convert.sbatch" || fail "the job array script does not parse"
slurm=$tmp/slurm
mkdir -p "$slurm"
cp -r "$work/archive" "$slurm/"
total=$(ls "$work/local" | wc -l)
for task in $(seq 0 15); do
    (cd "$slurm" && env -u SLURM_ARRAY_TASK_COUNT -u SLURM_ARRAY_TASK_MIN SLURM_ARRAY_TASK_ID=$task \
        PATH="$tmp/bin:$PATH" bash "$tmp/convert.sbatch" >/dev/null) ||
        fail "task $task of the job array failed"
    done_now=$(ls "$slurm/pdfs" 2>/dev/null | wc -l)
    [ "$task" -ne 0 ] || [ "$done_now" -eq 1 ] || fail "task 0 converted $done_now files, not one"
done
diff <(ls "$work/local") <(ls "$slurm/pdfs") || fail "the job array made other names"
for f in "$work"/local/*.pdf; do
    cmp "$f" "$slurm/pdfs/${f##*/}" || fail "${f##*/} from the job array differs from the local run's"
done
echo "remote_test: ok"
