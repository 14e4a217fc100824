#!/usr/bin/env python3
"""tessik sort against GNU sort under LC_ALL=C: the same output, byte for
byte, and the same exit status, on generated files for every option
combination tessik sort supports. Prints the counts; exits 1 on any
difference (each shown), 77 when GNU sort is missing."""

import itertools
import os
import random
import shutil
import subprocess
import sys
import tempfile

tessik = sys.argv[1]
gnu = shutil.which("sort")
if not gnu or b"GNU" not in subprocess.run([gnu, "--version"], capture_output=True).stdout:
    print("no GNU sort: skipped")
    sys.exit(77)

rng = random.Random(38)


def number():
    """A number as people write them, with the forms -n, -g and -h read differently."""
    kind = rng.randrange(12)
    sign = rng.choice(["", "", "-", "+"]) if kind != 11 else ""
    whole = str(rng.randrange(0, 10 ** rng.randrange(1, 22)))
    if rng.random() < 0.2:
        whole = "0" * rng.randrange(1, 4) + whole
    if rng.random() < 0.1:  # the byte GNU sort takes for a thousands separator in the C locale
        at = rng.randrange(len(whole) + 1)
        whole = whole[:at] + "\x80" * rng.randrange(1, 3) + whole[at:]
    if kind <= 3:
        return sign + whole
    if kind == 4:
        return sign + whole + "." + str(rng.randrange(0, 10 ** rng.randrange(1, 9))).rjust(rng.randrange(1, 5), "0")
    if kind == 5:
        return sign + "." + str(rng.randrange(0, 1000)) + rng.choice(["", "0", "00"])
    if kind == 6:
        return sign + whole[:3] + rng.choice(["e", "E"]) + rng.choice(["", "-", "+"]) + str(rng.randrange(0, 400))
    if kind == 7:
        return sign + whole[:4] + rng.choice(["K", "k", "M", "G", "T", "P", "E", "Z", "Y", "R", "Q", "x", ""])
    if kind == 8:
        return sign + whole[:2] + "." + str(rng.randrange(10)) + rng.choice(["K", "M", "G"])
    if kind == 9:
        return rng.choice(["inf", "-inf", "nan", "-nan", "infinity", "NaN", "nan(1)", "1e-5000", "0x1p3", "0x10", "1,000", "1,5", "-", ".", "-0", "0.0", "-0.0"])
    if kind == 10:
        return rng.choice(["", " ", "\t", "  7", "\t-3", " +2", "abc", "Zeta", "\xe9t\xe9", "a b", "5 ", "07", "7", "007"])
    return whole


def field():
    r = rng.random()
    if r < 0.55:
        return number()
    if r < 0.8:
        return "".join(rng.choice("abcABC xyz_-.") for _ in range(rng.randrange(0, 6)))
    return rng.choice(["", " ", "  ", "a", "b", "A"])


def lines(count, fields, sep):
    return [sep.join(field() for _ in range(rng.randrange(1, fields + 1))) for _ in range(count)]


def encode(ls, end="\n"):
    return "".join(l + end for l in ls).encode("latin-1")


files = {}
files["numbers"] = encode([number() for _ in range(300)])
files["few"] = encode([rng.choice(["1", "01", "1.0", "-1", "-01", "+1", "", " 1", "1K", "1e0"]) for _ in range(120)])
files["blank-fields"] = encode(lines(250, 4, rng.choice([" ", "  ", "\t"])))
files["mixed-blanks"] = encode([" ".join([field()] + [rng.choice(["", " ", "\t"]) + field() for _ in range(3)]) for _ in range(250)])
files["commas"] = encode(lines(250, 5, ","))
files["colons"] = encode(lines(200, 4, ":"))
files["crlf"] = encode(lines(150, 3, " "), "\r\n")
files["empty-lines"] = encode([rng.choice(["", "", field()]) for _ in range(150)])
files["no-final-newline"] = encode(lines(50, 3, ","))[:-1]
files["empty"] = b""
# Long enough that the sorted list is read out in many pieces, with runs of
# equal keys across their ends.
files["many"] = encode([str(rng.randrange(-40, 40)) + rng.choice(["", "", ".5", " a", ",b", "K"]) for _ in range(5000)])
files["dups"] = encode([rng.choice(["b 2", "a 2", "a 10", "b 1", "c  3", "A 1", "a\t2"]) for _ in range(200)])
files["bytes"] = bytes(rng.choice(b"ab\x80\xff\x01 ,\t5-.") for _ in range(2000)).replace(b"\x01", b"\n")
zero = encode(lines(150, 3, " "), "\0")
zero = zero.replace(b"5", b"5\n", 10)  # newlines inside NUL-terminated lines

keys = [
    [], ["-n"], ["-g"], ["-h"], ["-r"], ["-nr"], ["-gr"], ["-hr"], ["-b"], ["-bn"], ["-s"], ["-u"],
    # Not -ug: GNU sort's comparison of two NaNs of the same bits reads the
    # long double's padding too, so it keeps some repeated NaN lines.
    ["-un"], ["-uh"], ["-ur"], ["-sn"], ["-srn"],
    ["-k2"], ["-k2,2"], ["-k2,2n"], ["-k2,2nr"], ["-k2,2g"], ["-k2,2h"], ["-k2b,2"], ["-k2,2b"],
    ["-bk2,2"], ["-k1.2,1.3"], ["-k1.2b,1.4n"], ["-k2.2,3.1"], ["-k3,3", "-k1,1r"],
    ["-k2,2n", "-k1,1"], ["-s", "-k2,2n"], ["-u", "-k2,2n"], ["-u", "-k1,1"], ["-k2", "-r"],
    ["-nk2,2"], ["-rk3,3g"], ["-k4,4h", "-k2,2n"], ["-k2,2.0"], ["-k1,1.0n"], ["-k3"],
    ["-n", "-k2,2"], ["-k2nr,2", "-s"],
    # Long stretches tied on a text key, then a number.
    ["-k1,1", "-k2,2n"], ["-k1,1", "-k2,2nr"], ["-k1,1r", "-k2,2g"], ["-s", "-k1,1", "-k2,2h"],
]
seps = [[], ["-t,"], ["-t:"], ["-t "]]

combos = []
for k in keys:
    for s in seps:
        if k and not any(a.startswith("-k") or "k" in a[1:] for a in k) and s:
            continue  # a separator changes nothing without -k
        combos.append(k + s)
# Mistakes both refuse (exit 2), and checks.
refused = [["-k0"], ["-k1.0"], ["-ng"], ["-k1,1nh"], ["-cC"], ["-t", "ab"], ["-t", ""], ["-k", "1,x"],
           ["-S", "1x"], ["--parallel=0"]]
checks = [["-c"], ["-C"], ["-cu"], ["-c", "-n"], ["-C", "-k2,2n", "-t,"], ["-cr"], ["-c", "-s", "-k2,2"]]
accepted = [["-S", "10M"], ["--buffer-size=1G"], ["--parallel=2"], ["-T", "/tmp"], ["--rev"],
            ["--numeric"], ["--sort=numeric"], ["--sort=general-numeric"], ["--check=quiet"],
            ["--key=2,2n", "--field-sep=,"], ["--zero-terminated"]]

work = tempfile.mkdtemp(prefix="tessik_sort_differential_")
env = dict(os.environ, LC_ALL="C")
differences = 0
runs = 0
combinations = set()


def run(args, stdin=None):
    ours = subprocess.run([tessik, "sort"] + args, capture_output=True, env=env, input=stdin)
    theirs = subprocess.run([gnu] + args, capture_output=True, env=env, input=stdin)
    return ours, theirs


def compare(args, stdin=None, name=""):
    global differences, runs
    ours, theirs = run(args, stdin)
    runs += 1
    if ours.returncode != theirs.returncode or ours.stdout != theirs.stdout:
        differences += 1
        if differences <= int(os.environ.get("SHOW", "10")):
            print(f"DIFFERENT: sort {' '.join(args)} {name}: exit {ours.returncode} vs {theirs.returncode}")
            print("  ours:  ", ours.stdout[:300], ours.stderr[:200])
            print("  theirs:", theirs.stdout[:300], theirs.stderr[:200])


paths = {}
for name, data in files.items():
    paths[name] = os.path.join(work, name)
    with open(paths[name], "wb") as f:
        f.write(data)
zpath = os.path.join(work, "zero")
with open(zpath, "wb") as f:
    f.write(zero)

for c in combos:
    combinations.add(tuple(c))
    for name, path in paths.items():
        compare(c + [path], name=name)
    compare(c + ["-z", zpath], name="zero")
    combinations.add(tuple(c + ["-z"]))
    # Several inputs, one of them standard input.
    compare(c + [paths["commas"], "-", paths["no-final-newline"]], stdin=files["numbers"], name="three")
    # -m on inputs each sorted by GNU sort with the same options.
    if "-u" not in c and not any(a.startswith("-u") for a in c):
        parts = []
        for i, name in enumerate(["commas", "dups", "numbers"]):
            part = os.path.join(work, f"part{i}")
            with open(part, "wb") as f:
                f.write(subprocess.run([gnu] + c + [paths[name]], capture_output=True, env=env).stdout)
            parts.append(part)
        compare(["-m"] + c + parts, name="parts")
        combinations.add(tuple(["-m"] + c))
for c in checks:
    combinations.add(tuple(c))
    for name in ["numbers", "dups", "empty", "few"]:
        compare(c + [paths[name]], name=name)
        done = subprocess.run([gnu] + [a for a in c if a not in ("-c", "-C", "-cu", "-cr")] +
                              (["-r"] if "-cr" in c else []) + (["-u"] if "-cu" in c else []) + [paths[name]],
                              capture_output=True, env=env).stdout
        compare(c, stdin=done, name=name + " sorted")
for c in refused + accepted:
    combinations.add(tuple(c))
    compare(c + [paths["commas"]], name="commas")

shutil.rmtree(work)
print(f"sort differential: {len(files) + 1} files, {len(combinations)} option combinations, "
      f"{runs} runs, {differences} differences")
sys.exit(1 if differences else 0)
