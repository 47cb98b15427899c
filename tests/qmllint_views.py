#!/usr/bin/env python3
"""Runs qmllint over the views (the build's <module>_qmllint_json target) and fails on every warning, except those
that only show what Qt 6.4's installed type descriptions leave out (the Qt namespace's enumerations, the "size" value
type and the types of a few flag properties), the views' unqualified names in delegates, and the installed list's
row, whose buttons go into its content item by an id.

Usage: qmllint_views.py BUILD_DIR TARGET"""
import json, os, re, subprocess, sys

build, target = sys.argv[1], sys.argv[2]
subprocess.run(["cmake", "--build", build, "--target", f"{target}_qmllint_json"], stdout=subprocess.DEVNULL,
               stderr=subprocess.DEVNULL)
report = os.path.join(build, f"{target}_qmllint.json")
with open(report) as f:
    files = json.load(f)["files"]

NOT_DESCRIBED_BY_QT = [
    r'Property "\w+" not found on type "Qt"',
    r'No type found for property "(focusPolicy|inputMethodHints|alignment|acceptedButtons|edge|cursorShape|sourceSize)"',
    r'size was not found\.',
    r'Type "size" of property "\w+" not found',
    r'Unqualified access',
    r'Cannot defer property assignment to "contentItem"',
]
failures = 0
for entry in files:
    if not entry.get("success", True) and not entry["warnings"]:
        print(f"{entry['filename']}: qmllint could not read it")
        failures += 1
    for warning in entry["warnings"]:
        if warning["type"] != "warning" or any(re.match(p, warning["message"]) for p in NOT_DESCRIBED_BY_QT):
            continue
        print(f"{entry['filename']}:{warning.get('line', 0)}:{warning.get('column', 0)}: {warning['message']}")
        failures += 1
print(f"qmllint: {len(files)} views, {failures} warnings")
sys.exit(1 if failures or not files else 0)
