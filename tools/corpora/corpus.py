"""What the corpus generators share: their command line
(OUTDIR [FILES] [SEED]) and writing a file whole under its name."""
import os
import random
import sys


def arguments(doc, default_files):
    """(out, files, rng) from the command line; the usage when it is wrong."""
    if len(sys.argv) < 2:
        sys.exit(doc)
    files = int(sys.argv[2]) if len(sys.argv) > 2 else default_files
    return sys.argv[1], files, random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)


def write_file(name, text):
    """Writes under a temporary name, then renames: never half a file."""
    with open(name + ".tmp", "w") as f:
        f.write(text)
    os.replace(name + ".tmp", name)
