#!/usr/bin/env python3
"""The web build's fallback fonts: the fonts the desktop falls back to.

    scripts/web-fonts.py APP_DIR LIST_FILE

The desktop asks fontconfig, for a character its DejaVu faces lack, for the
first font of the sorted "sans-serif" list (bold: "sans-serif:bold"; a
character shown as emoji: the colour "emoji" list first) that has it. This
walks the same sorted lists once, at build time, and keeps for each font
only the characters no font before it has: a font that adds none is left
out. The fonts kept are copied into APP_DIR/fonts/ under names with their
content hash (the story server caches those for good); LIST_FILE gets the
list the page looks characters up in:

    {"fonts": [{"url": "fonts/NAME-HASH.ttf", "index": 0, "bytes": N}, ...],
     "regular": [[first, last, font], ...], "bold": [...], "emoji": [...]}

(ranges of code points, sorted, not overlapping within a list). Without
fontconfig's fc-match the list is empty and the page draws with its
packaged faces only.
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys

# The faces the app loads itself (FontSet::LoadDefault): drawn without a fallback.
PACKAGED = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"}
LISTS = [("regular", "sans-serif", {"DejaVuSans.ttf"}, False),
         ("bold", "sans-serif:bold", {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}, False),
         ("emoji", "emoji:color=true", set(), True)]


def sorted_fonts(pattern, color_only):
    fmt = "%{file}|%{index}|%{color}|%{charset}\\n"
    try:
        out = subprocess.run(["fc-match", "-s", pattern, "--format", fmt], check=True, capture_output=True,
                             text=True).stdout
    except (OSError, subprocess.CalledProcessError) as err:
        print(f"web-fonts: fc-match failed ({err}): no fallback fonts", file=sys.stderr)
        return []
    fonts = []
    for line in out.splitlines():
        parts = line.split("|", 3)
        if len(parts) != 4 or not os.path.isfile(parts[0]):
            continue
        if color_only and parts[2] != "True":
            continue
        chars = set()
        for item in parts[3].split():
            first, _, last = item.partition("-")
            chars.update(range(int(first, 16), int(last or first, 16) + 1))
        fonts.append((parts[0], int(parts[1] or 0), chars))
    return fonts


def ranges(chars):
    out = []
    for c in sorted(chars):
        if out and out[-1][1] == c - 1:
            out[-1][1] = c
        else:
            out.append([c, c])
    return out


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: web-fonts.py APP_DIR LIST_FILE")
    app_dir, list_file = sys.argv[1], sys.argv[2]
    font_dir = os.path.join(app_dir, "fonts")
    os.makedirs(font_dir, exist_ok=True)
    fonts, font_of, lists = [], {}, {}
    all_fonts = {}
    for name, pattern, own, color_only in LISTS:
        listed = sorted_fonts(pattern, color_only)
        covered = set()
        for path, _, chars in sorted_fonts(pattern, False):
            if os.path.basename(path) in own:
                covered |= chars
        entries = []
        for path, index, chars in listed:
            if os.path.basename(path) in PACKAGED:
                continue
            new = chars - covered
            covered |= chars
            if not new:
                continue
            key = (path, index)
            if key not in font_of:
                font_of[key] = len(fonts)
                fonts.append(key)
            entries += [[a, b, font_of[key]] for a, b in ranges(new)]
        lists[name] = sorted(entries)
    served = []
    kept = set()
    for path, index in fonts:
        if path not in all_fonts:
            with open(path, "rb") as f:
                digest = hashlib.sha256(f.read()).hexdigest()[:12]
            stem, ext = os.path.splitext(os.path.basename(path))
            all_fonts[path] = f"{stem}-{digest}{ext}"
            target = os.path.join(font_dir, all_fonts[path])
            if not os.path.exists(target):
                shutil.copyfile(path, target + ".part")
                os.replace(target + ".part", target)
        kept.add(all_fonts[path])
        served.append({"url": "fonts/" + all_fonts[path], "index": index, "bytes": os.path.getsize(path)})
    for stale in set(os.listdir(font_dir)) - kept:
        os.remove(os.path.join(font_dir, stale))
    text = json.dumps({"fonts": served, **lists}, separators=(",", ":"))
    os.makedirs(os.path.dirname(os.path.abspath(list_file)), exist_ok=True)
    if not os.path.exists(list_file) or open(list_file).read() != text:
        with open(list_file + ".part", "w") as f:
            f.write(text)
        os.replace(list_file + ".part", list_file)
    total = sum(os.path.getsize(os.path.join(font_dir, n)) for n in kept)
    print(f"web-fonts: {len(kept)} fallback font files ({total} bytes), "
          f"{sum(len(v) for v in lists.values())} ranges", file=sys.stderr)


if __name__ == "__main__":
    main()
