#!/usr/bin/env python3
"""Explorer shows a program's first icon group. In each program it must be
the tool's: the same images, in the same sizes, as app/icons/zembra-tool.ico,
each entry of the group pointing at the image that holds it.
Usage: icon_group_test.py WINDRES ICO PROGRAM.exe..."""
import struct
import subprocess
import sys
import tempfile


def resources(res):
    """(type, name, data) of each resource of a .res file, in its order."""
    def ident(at):
        if res[at:at + 2] == b"\xff\xff":
            return struct.unpack_from("<H", res, at + 2)[0], at + 4
        end = at
        while res[end:end + 2] != b"\0\0":
            end += 2
        return res[at:end].decode("utf-16-le"), end + 2

    at, found = 0, []
    while at + 8 <= len(res):
        size, header = struct.unpack_from("<II", res, at)
        kind, after = ident(at + 8)
        name, _ = ident(after)
        found.append((kind, name, res[at + header:at + header + size]))
        at = (at + header + size + 3) & ~3
    return found


def ico_images(ico):
    """(width, height, colours, planes, bits, image bytes) of each image."""
    count = struct.unpack_from("<H", ico, 4)[0]
    images = []
    for k in range(count):
        w, h, colours, _, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", ico, 6 + 16 * k)
        images.append((w, h, colours, planes, bits, ico[offset:offset + size]))
    return images


def check(windres, ico, program):
    with tempfile.NamedTemporaryFile(suffix=".res") as res:
        subprocess.run([windres, "-i", program, "-O", "res", "-o", res.name], check=True)
        found = resources(open(res.name, "rb").read())
    groups = [(name, data) for kind, name, data in found if kind == 14]
    numbers = [name for kind, name, _ in found if kind == 3]
    twice = sorted({n for n in numbers if numbers.count(n) > 1})
    if twice:  # two scripts numbered their images alike: which one a group gets is chance
        return f"the icon images {twice} are there twice"
    icons = {name: data for kind, name, data in found if kind == 3}
    if not groups or groups[0][0] != "AAAA_ZEMBRA_ICON":
        return f"the first icon group is {groups[0][0] if groups else 'missing'}, not the tool's"
    group = groups[0][1]
    count = struct.unpack_from("<H", group, 4)[0]
    entries = [struct.unpack_from("<BBBBHHIH", group, 6 + 14 * k) for k in range(count)]
    want = ico_images(ico)
    if len(entries) != len(want):
        return f"the group has {len(entries)} images, the icon {len(want)}"
    for (w, h, colours, _, planes, bits, size, number), image in zip(entries, want):
        got = (w, h, colours, planes, bits, icons.get(number, b""))
        if got != image:
            return f"the group's image {number} ({w or 256} px) is not the icon's ({image[0] or 256} px)"
        if size != len(image[5]):
            return f"the group gives image {number} {size} bytes, it has {len(image[5])}"
    return None


def main():
    windres, ico = sys.argv[1], open(sys.argv[2], "rb").read()
    failed = False
    for program in sys.argv[3:]:
        problem = check(windres, ico, program)
        if problem:
            print(f"{program}: {problem}")
            failed = True
    if not failed:
        print("the first icon group of each program is the tool's icon, image for image")
    return 1 if failed else 0


sys.exit(main())
