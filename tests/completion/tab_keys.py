"""Types partial command lines and Tab into an interactive bash on a
pseudo-terminal and waits for what the terminal then shows; relies on
bash-completion finding completions under XDG_DATA_DIRS. Each case gives up
after 20 s (a failure, never a pause to wait for the shell).

    tab_keys.py PREFIX KEYS WANTED [KEYS WANTED]...

PREFIX holds the installed tree; WANTED are space-separated pieces that must
all appear after KEYS (escapes such as \\t allowed in KEYS)."""
import os
import pty
import select
import signal
import sys
import time


def run(prefix, keys, wanted):
    rc = os.path.join(prefix, "completion-rc")
    with open(rc, "w") as f:
        f.write(". /usr/share/bash-completion/bash_completion\nPS1='READY> '\n")
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(prefix)
        env = {"PATH": prefix + "/bin:/usr/bin:/bin", "HOME": prefix, "TERM": "dumb",
               "XDG_DATA_DIRS": prefix + "/share",
               "BASH_COMPLETION_USER_DIR": prefix + "/no-user-completions",
               "INPUTRC": "/dev/null"}
        os.execve("/bin/bash", ["bash", "--rcfile", rc, "-i"], env)
    seen, sent = b"", False
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.5)
        if ready:
            try:
                seen += os.read(fd, 4096)
            except OSError:
                break
        if not sent and b"READY> " in seen:
            os.write(fd, keys)
            sent, seen = True, b""
        elif sent and all(w in seen for w in wanted):
            break
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    os.close(fd)
    return sent and all(w in seen for w in wanted), seen


def main():
    prefix, cases = sys.argv[1], sys.argv[2:]
    ok = True
    for keys, wanted in zip(cases[0::2], cases[1::2]):
        keys_bytes = keys.encode().decode("unicode_escape").encode()
        passed, seen = run(prefix, keys_bytes, [w.encode() for w in wanted.split(" ") if w])
        if not passed:
            print("tab_keys: %r: wanted %r, the terminal showed %r" % (keys, wanted, seen),
                  file=sys.stderr)
            ok = False
    sys.exit(0 if ok else 1)


main()
