#!/usr/bin/env python3
"""Fails when a source file includes a project header from a layer it may not use.

The layers, bottom to top, and what each may include besides itself:
    model     -
    identity  model
    profiles  model
    engine    model, identity
    state     model, identity, profiles, engine
    paint     model
    ui        model, identity, profiles, engine, state, paint
    app       every layer

The build already refuses most wrong arrows (a layer links only what it may
use), but not an include of a header-only file whose directory a lower layer
happens to see; this check closes that gap and names the offending line.

Usage: check_layers.py SRC_DIR
"""
import pathlib
import re
import sys

ALLOWED = {
    "model": set(),
    "identity": {"model"},
    "profiles": {"model"},
    "engine": {"model", "identity"},
    "state": {"model", "identity", "profiles", "engine"},
    "paint": {"model"},
    "ui": {"model", "identity", "profiles", "engine", "state", "paint"},
    "app": {"model", "identity", "profiles", "engine", "state", "paint", "ui"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/[^"]+"')


def violations(src: pathlib.Path):
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        layer = path.relative_to(src).parts[0]
        if layer not in ALLOWED:
            yield f"{path}: folder '{layer}' is not a known layer"
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            if target != layer and target not in ALLOWED[layer]:
                yield f"{path}:{number}: {layer} may not include {target}: {line.strip()}"


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    found = list(violations(pathlib.Path(sys.argv[1])))
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) against the direction of the layers")
        return 1
    print("layers: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
