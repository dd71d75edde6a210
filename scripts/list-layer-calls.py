#!/usr/bin/env python3
"""Lists the layer's functions the program calls, with the platform tests that name them.

A name counts when src/platform's headers declare it and the program (src/ outside src/platform,
and tools/devsim) calls it: `Name(`. For each, the layer's tests (tests/platform, and the port's
tests/devsim/serialport_test.cpp) whose body names it.
Usage: scripts/list-layer-calls.py [--missing] > tests/platform/CALLED.md
(--missing: only the names no test names, without the heading)
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
CALL = re.compile(r"\b([A-Z_][A-Za-z0-9_]*)\s*\(")
# Declared in a header: a return type or qualifier before the name (not a macro use or a call).
DECL = re.compile(r"^\s*(?:[\w:<>,*&\s]+?[\s*&])([A-Z_][A-Za-z0-9_]*)\s*\(", re.M)
TEST = re.compile(r"^TEST(?:_F|_P)?\((\w+),\s*(\w+)\)", re.M)
# Headers of the layer's own workings, not called by the program.
INTERNAL = {"cstringpieces.h", "versionblock_format.h", "reslib_format.h", "controls_widgets.h"}
IGNORE = {"TRACE", "ASSERT", "VERIFY", "TEXT", "_T", "L", "RGB", "MAKELONG", "LOWORD", "HIWORD",
          "MAKEWPARAM", "MAKELPARAM", "DECLARE_MESSAGE_MAP", "BEGIN_MESSAGE_MAP", "END_MESSAGE_MAP",
          "DECLARE_DYNAMIC", "IMPLEMENT_DYNAMIC", "Q_OBJECT",
          # private helpers of the layer that share a name with functions of the program
          "Node", "LinkAfter", "Fail", "Send", "Notify", "Pop", "IsHeld", "Identity", "Translate",
          "Put16", "ReadDword", "WriteDword", "Offset", "Wake", "Trace"}


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def files(*globs):
    for g in globs:
        yield from sorted(ROOT.glob(g))


declared = {}
for header in files("src/platform/*.h"):
    if "internal" in header.name or header.name in INTERNAL:
        continue
    for name in DECL.findall(strip_comments(header.read_text(errors="replace"))):
        declared.setdefault(name, set()).add(header.name)

program = [p for p in files("src/**/*.cpp", "src/**/*.h", "tools/devsim/*.cpp", "tools/devsim/*.h")
           if "src/platform/" not in str(p)]
texts = [strip_comments(source.read_text(errors="replace")) for source in program]
# A virtual member the program declares too is its own handler (an override), called by the layer;
# the program calls the layer's one on an object (`port.Open(`) or by its class (`CDialog::OnOK(`).
VIRTUAL = re.compile(r"\bvirtual\s+[\w:<>,*&\s]*?\b([A-Z_][A-Za-z0-9_]*)\s*\(")
layer_virtual = {n for h in files("src/platform/*.h") for n in VIRTUAL.findall(strip_comments(h.read_text(errors="replace")))}
own = {name for text in texts for name in DECL.findall(text)} & layer_virtual
MEMBER = re.compile(r"(?:\.|->)([A-Z_]\w*)\s*\(")
QUALIFIED = re.compile(r"\b(C[A-Z]\w*)::([A-Z_]\w*)\s*\(")
layer_classes = {c for h in files("src/platform/*.h") for c in re.findall(r"\bclass\s+(C[A-Z]\w*)", h.read_text(errors="replace"))}
called = {}
for text in texts:
    for name in CALL.findall(text):
        if name in declared and name not in IGNORE and name not in own:
            called[name] = called.get(name, 0) + 1
    for name in MEMBER.findall(text):
        if name in own and name not in IGNORE:
            called[name] = called.get(name, 0) + 1
    for cls, name in QUALIFIED.findall(text):
        if cls in layer_classes and name in declared and name not in IGNORE:
            called[name] = called.get(name, 0) + 1

tests = []  # (suite.name, body)
for test_file in files("tests/platform/*_test.cpp", "tests/devsim/serialport_test.cpp"):
    text = strip_comments(test_file.read_text(errors="replace"))
    marks = list(TEST.finditer(text))
    for i, m in enumerate(marks):
        end = marks[i + 1].start() if i + 1 < len(marks) else len(text)
        tests.append((f"{m.group(1)}.{m.group(2)}", text[m.end():end]))

only_missing = "--missing" in sys.argv
if not only_missing:
    print("# The layer's functions the program calls, and the tests that name them\n")
    print("Made by `scripts/list-layer-calls.py > tests/platform/CALLED.md`: every function src/platform's")
    print("headers declare that the program (src/ outside src/platform, tools/devsim) calls, one a line:")
    print("name | headers | calls in the program | the layer's tests whose body names it (`-`: none).")
    print("Names are matched as words, so a name two classes share lists the tests of both. Run it again")
    print("when the program calls a function it did not call before; give a function marked `-` a test.\n")
    print("Answers kept different from the originals on purpose (each has its row):")
    print("- an index outside an array or a text answers a default element or character and is traced,")
    print("  where the original asserts or throws (CArray, CString::GetAt/SetAt, CString::Mid with a count")
    print("  running past the largest int);")
    print("- CString::Tokenize with no delimiters gives the rest and then ends the walk; the original gives")
    print("  the rest without moving the position, so a loop over it would never end.\n")
    print("```")
for name in sorted(called):
    word = re.compile(r"\b" + re.escape(name) + r"\b")
    covering = [t for t, body in tests if word.search(body)]
    if only_missing and covering:
        continue
    where = ",".join(sorted(declared[name]))
    shown = ", ".join(covering[:3]) + (f" (+{len(covering) - 3})" if len(covering) > 3 else "")
    print(f"{name} | {where} | {called[name]} | {shown or '-'}")
if not only_missing:
    print("```")
