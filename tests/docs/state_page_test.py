"""Holds docs/state.md to the code. Every variable of static storage that the
compiler put in writable memory in an object of kit/ or platform/ (read off
this build's objects, ELF, PE or WebAssembly, as its compile_commands.json
lists them) must be named on the page, in backticks, in a row whose owner
(the second column, a backticked path) is the file that defines it; and
every variable a row names for a file built here must be there. A variable
is named as the code names it: `g_host`, `t_lastError`, or a function's own
static as `TheKit()::kit`, without the function's parameters.

usage: state_page_test.py STATE_PAGE BUILD_DIR SOURCE_DIR [NM]"""

import json
import os
import re
import shlex
import shutil
import subprocess
import sys

CHECKED_FOLDERS = ("kit/", "platform/")
# Sections of writable data; .data.rel.ro holds constants that only needed
# relocating (tables of function pointers).
WRITABLE = re.compile(r"^\.(bss|tbss|tdata|data(?!\.rel\.ro))")
VARIABLE = re.compile(r"^(?:[A-Za-z_]\w*\([^()]*\)::)?[A-Za-z_]\w*$")
QUALIFIER = re.compile(r"\(anonymous namespace\)::|\b[A-Za-z_]\w*::")
BACKTICKED = re.compile(r"`([^`]+)`")
SPLIT_PART = re.compile(r" \(\.\d+\)$")


def source_objects(build, source):
    """(source path from the repository's root, object file) of every
    compiled file of the checked folders."""
    with open(os.path.join(build, "compile_commands.json")) as f:
        commands = json.load(f)
    for entry in commands:
        path = os.path.relpath(os.path.join(entry["directory"], entry["file"]), source)
        if not path.startswith(CHECKED_FOLDERS):
            continue
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        yield path, os.path.join(entry["directory"], arguments[arguments.index("-o") + 1])


def elf_data_symbols(nm, obj):
    """(name, section) of each symbol of an ELF or PE object, demangled, as
    nm prints them."""
    listing = subprocess.run([nm, "-C", "-f", "sysv", obj], check=True, capture_output=True, text=True).stdout
    for line in listing.splitlines():
        fields = [field.strip() for field in line.split("|")]
        if len(fields) >= 7:
            yield fields[0], fields[6]


def wasm_data_symbols(nm, obj):
    """(name, segment) of each data symbol a WebAssembly object defines,
    demangled. Its nm tells no sections (every datum is 'd'), so they are
    read from the object's linking section, its data segments being named
    as ELF's sections are (.bss.NAME, .rodata.NAME), through obj2yaml and
    llvm-cxxfilt of the same LLVM as nm."""
    tools = os.path.dirname(os.path.realpath(shutil.which(nm) or nm))
    text = subprocess.run([os.path.join(tools, "obj2yaml"), obj], check=True, capture_output=True, text=True).stdout
    tables = {"SymbolTable": [], "SegmentInfo": []}
    table, depth = None, 0
    for line in text.splitlines():
        indent = len(line) - len(line.lstrip(" -"))
        key, _, value = line.strip(" -").partition(":")
        if key in tables and not value.strip():
            table, depth = tables[key], indent
        elif table is not None and indent <= depth:
            table = None
        elif table is not None:
            if line.lstrip().startswith("- "):
                table.append({})
            table[-1][key] = value.strip().strip("'\"")
    segments = {entry["Index"]: entry["Name"] for entry in tables["SegmentInfo"]}
    data = [(entry["Name"], segments[entry["Segment"]]) for entry in tables["SymbolTable"]
            if entry.get("Kind") == "DATA" and "Segment" in entry]
    names = subprocess.run([os.path.join(tools, "llvm-cxxfilt")], input="\n".join(name for name, _ in data),
                           check=True, capture_output=True, text=True).stdout.splitlines()
    return zip(names, (segment for _, segment in data))


def without_parameters(name):
    """A function's static as the page names it: `OutputOpen()::exitHandler`
    for nm's `OutputOpen(OutputFormat const&, void (*)(short*, int))::exitHandler`."""
    kept = []
    depth = 0
    for character in name:
        if character == ")":
            depth -= 1
        if depth == 0:
            kept.append(character)
        if character == "(":
            depth += 1
    return "".join(kept)


def writable_variables(nm, obj):
    """The names of the variables in writable sections of one object, each
    as the code names it (namespaces left out)."""
    with open(obj, "rb") as f:
        wasm = f.read(4) == b"\0asm"
    found = set()
    for symbol, section in (wasm_data_symbols if wasm else elf_data_symbols)(nm, obj):
        if not WRITABLE.match(section) or symbol.startswith("guard variable for"):
            continue
        # A variable the optimiser split into its members is one variable.
        symbol = SPLIT_PART.sub("", symbol)
        name = without_parameters(QUALIFIER.sub("", symbol))
        # What the compiler adds (exception personality, sanitizer records)
        # is not the code's own.
        if VARIABLE.match(name) and not name.startswith("__") and "." not in symbol:
            found.add(name)
    return found


def page_rows(page):
    """(owner, backticked words) of each table row whose second column, the
    owner, opens with a backticked file under a checked folder; the words
    are every one the row puts in backticks."""
    rows = []
    with open(page) as f:
        for line in f:
            cells = line.split("|")
            if not line.startswith("|") or len(cells) < 4:
                continue
            owner = BACKTICKED.findall(cells[2])
            if owner and owner[0].startswith(CHECKED_FOLDERS):
                rows.append((owner[0], set(BACKTICKED.findall(line))))
    return rows


def named_as_variable(word):
    """Whether a backticked word names a variable by the house's names (a
    g_ or t_ prefix, or a function's static), not a type or a file."""
    return VARIABLE.match(word) is not None and ("::" in word or word.startswith(("g_", "t_")))


def main(page, build, source, nm="nm"):
    in_code = {}
    for path, obj in source_objects(build, source):
        if os.path.exists(obj):  # a target no test or program needed is never built
            in_code.setdefault(path, set()).update(writable_variables(nm, obj))
    on_page = {}
    for owner, names in page_rows(page):
        on_page.setdefault(owner, set()).update(names)
    faults = []
    for path, names in sorted(in_code.items()):
        for name in sorted(names - on_page.get(path, set())):
            faults.append(f"{path}: `{name}` keeps state, and the page has no row of {path} naming it")
    for owner, names in sorted(on_page.items()):
        if owner in in_code:
            for name in sorted(n for n in names - in_code[owner] if named_as_variable(n)):
                faults.append(f"{owner}: the page names `{name}`, which the file does not define")
    checked = sum(len(names) for names in in_code.values())
    print(f"{len(in_code)} files of {', '.join(CHECKED_FOLDERS)} built here, {checked} variables keeping state")
    for fault in faults:
        print(f"FAIL: {fault}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
