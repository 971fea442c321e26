#!/usr/bin/env python3
"""parent_view.py PID_FILE STATUS_FILE PROGRAM [ARGUMENT...]

Runs PROGRAM as its child, as a service manager or a calling script does: writes the child's
process id to PID_FILE at once and, once the child has ended, its end as the parent's waitpid
tells it to STATUS_FILE: "killed by signal N" or "exited with status N". A shell's $? is 128 + N
either way, and only the parent's view tells them apart. Exits as a shell reports the child's
end, so that the caller's own check of the status holds as without it. The child starts with
every signal's action as this program was given it (Python's own choices undone).
"""

import os
import subprocess
import sys


def write(path, text):
    with open(path + ".new", "w", encoding="utf-8") as out:
        out.write(text + "\n")
    os.replace(path + ".new", path)


def main():
    pid_file, status_file, *command = sys.argv[1:]
    child = subprocess.Popen(command, restore_signals=True)
    write(pid_file, str(child.pid))
    _, status = os.waitpid(child.pid, 0)
    if os.WIFSIGNALED(status):
        write(status_file, f"killed by signal {os.WTERMSIG(status)}")
        return 128 + os.WTERMSIG(status)
    write(status_file, f"exited with status {os.WEXITSTATUS(status)}")
    return os.WEXITSTATUS(status)


if __name__ == "__main__":
    sys.exit(main())
