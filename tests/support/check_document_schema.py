#!/usr/bin/env python3
"""The document pcbhost writes with --json, checked against its schema.

Imports every example and field fixture with pcbhost (libraries through the
importer's library command, and one board with the options dialog
cancelled), validates each document against docs/document.schema.json, and
checks that docs/json.md names every field of the schema.

  check_document_schema.py PCBHOST SOURCE_DIR WORK_DIR
"""
import json
import os
import re
import shutil
import subprocess
import sys

import jsonschema


def documents(pcbhost, source, work):
    """Yields (name, path of the JSON written, pcbhost's exit status)."""
    env = dict(os.environ, PCBIMPORT_APPDATA=os.path.join(work, "appdata"))
    folders = [os.path.join(source, "examples", "vexal"), os.path.join(source, "examples", "sarnovik"),
               os.path.join(source, "tests", "data", "vexal", "field")]
    runs = []
    for folder in folders:
        for name in sorted(os.listdir(folder)):
            if os.path.splitext(name)[1].lower() in (".pcb", ".lia"):
                runs.append((folder, name, []))
    runs.append((folders[0], "small-board.pcb", ["--cancel"]))
    for i, (folder, name, extra) in enumerate(runs):
        place = os.path.join(work, str(i))
        os.makedirs(place)
        shutil.copy(os.path.join(folder, name), place)
        out = os.path.join(place, "document.json")
        if name.lower().endswith(".lia"):
            args = ["run", "LoadKIVOPCB", "LoadKIVOPCBLibrary", "FileName=" + os.path.join(place, name)]
        else:
            args = ["import", os.path.join(place, name)]
        done = subprocess.run([pcbhost] + args + extra + ["--json", out, "--quiet"], env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        yield " ".join([name] + extra), out, done.returncode


def property_names(node, names):
    if isinstance(node, dict):
        for key, value in node.get("properties", {}).items():
            names.add(key)
        for value in node.values():
            property_names(value, names)
    elif isinstance(node, list):
        for value in node:
            property_names(value, names)


def main():
    pcbhost, source, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    with open(os.path.join(source, "docs", "document.schema.json"), encoding="utf-8") as f:
        schema = json.load(f)
    validator = jsonschema.Draft202012Validator(schema)
    passed = failed = 0
    for name, path, status in documents(pcbhost, source, work):
        if status not in (0, 3) or not os.path.exists(path):
            print(f"FAIL {name}: pcbhost ended with {status}, no document")
            failed += 1
            continue
        with open(path, encoding="utf-8") as f:
            document = json.load(f)
        errors = sorted(validator.iter_errors(document), key=lambda e: list(e.absolute_path))
        if errors:
            # The deepest error of the branch that fits best says most.
            error = jsonschema.exceptions.best_match(errors)
            while error.context:
                error = max(error.context, key=lambda e: len(list(e.absolute_path)))
            print(f"FAIL {name}: {error.message[:200]} at {list(error.absolute_path)}")
            failed += 1
        else:
            print(f"ok   {name}")
            passed += 1

    # Every field of the schema is named in the documentation.
    names = set()
    property_names(schema, names)
    with open(os.path.join(source, "docs", "json.md"), encoding="utf-8") as f:
        documented = set(re.findall(r"`([A-Za-z0-9]+)`", f.read()))
    # A length's mils ("widthMil") go with its name ("width"), as the page says.
    missing = sorted(n for n in names - documented if not (n.endswith("Mil") and n[:-3] in documented))
    if missing:
        print("FAIL docs/json.md does not name: " + ", ".join(missing))
        failed += 1
    else:
        print(f"ok   docs/json.md names all {len(names)} fields of the schema")
        passed += 1
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
