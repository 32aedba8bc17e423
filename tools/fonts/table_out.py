"""Shared output of the font conversion scripts: comment labels for glyph
rows and writing the generated header and table into src/gfx/."""
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def label(code):
    """The character itself, or its hex code where a comment could not show it
    (blank, DEL, or a backslash that would continue the comment line)."""
    return chr(code) if 0x20 < code < 0x7F and chr(code) != "\\" else "0x%02X" % code


def write_table(stem, header, lines):
    """Writes src/gfx/<stem>.h and src/gfx/<stem>.cpp."""
    lines = lines + ["};", "", "}  // namespace gfx::font", ""]
    with open(os.path.join(ROOT, "src/gfx", stem + ".h"), "w") as f:
        f.write(header)
    with open(os.path.join(ROOT, "src/gfx", stem + ".cpp"), "w") as f:
        f.write("\n".join(lines))
