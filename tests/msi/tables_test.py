#!/usr/bin/env python3
"""The built package's tables, as msiinfo exports them: every custom action
scheduled where it must run (wixl places Before/After unreliably, so each has
an explicit Sequence, and this checks where they landed), the actions that
change the machine deferred, and the files the package carries.

    tables_test.py PACKAGE.msi
"""
import subprocess
import sys

# (sequence table, action, runs after, runs before): why each action stands
# where it does.
ORDER = [
    # The stored values, read by AppSearch, before the launch conditions
    # check the required ones (at repair, upgrade and uninstall they come
    # from the store).
    *[(table, action, "AppSearch", "LaunchConditions")
      for table in ("InstallUISequence", "InstallExecuteSequence")
      for action in ("KrnRecallVornelData", "KrnRecallAddressBook", "KrnRecallInstallDir",
                     "KrnRecallStateDir", "KrnRecallTempDir", "KrnRecallConnections",
                     "KrnRecallAdminDesign", "KrnRecallLog")],
    # A directory property is set before costing resolves the directories.
    *[(table, "KrnDataDir", "KrnRecallVornelData", "CostInitialize")
      for table in ("InstallUISequence", "InstallExecuteSequence")],
    # INSTALLDIR and the features' states are known after costing; the
    # argument and the options are formed before the script is written.
    ("InstallExecuteSequence", "KrnDefaultStateDir", "CostFinalize", "KrnStateDirOption"),
    ("InstallExecuteSequence", "KrnDefaultLog", "KrnRecallLog", "InstallInitialize"),
    ("InstallExecuteSequence", "KrnInstallLocation", "CostFinalize", "InstallInitialize"),
    ("InstallExecuteSequence", "KrnCoreFlag", "CostFinalize", "KrnArgument"),
    ("InstallExecuteSequence", "KrnAgentFlag", "CostFinalize", "KrnArgument"),
    ("InstallExecuteSequence", "KrnAdminFlag", "CostFinalize", "KrnArgument"),
    ("InstallExecuteSequence", "KrnArgument", "CostFinalize", "InstallInitialize"),
    ("InstallExecuteSequence", "KrnStateDirOption", "KrnCoreFlag", "InstallInitialize"),
    ("InstallExecuteSequence", "KrnTempDirOption", "KrnAgentFlag", "InstallInitialize"),
    ("InstallExecuteSequence", "KrnConnectionsOption", "KrnAgentFlag", "InstallInitialize"),
    ("InstallExecuteSequence", "KrnAdminOption", "KrnAdminFlag", "InstallInitialize"),
    # The removal: after the stored values are gone (so the product's keys
    # are empty when it looks), while the program and templates are there.
    ("InstallExecuteSequence", "KrnRemove", "RemoveRegistryValues", "RemoveFiles"),
    # The configuration: once the files and the stored values are in place.
    ("InstallExecuteSequence", "KrnConfigure", "InstallFiles", "InstallFinalize"),
    ("InstallExecuteSequence", "KrnConfigure", "WriteRegistryValues", "InstallFinalize"),
    ("InstallExecuteSequence", "KrnConfigureWithDialog", "InstallFiles", "InstallFinalize"),
    ("InstallExecuteSequence", "KrnConfigureWithDialog", "WriteRegistryValues",
     "InstallFinalize"),
    # A major upgrade removes the old product before the new one's files go in.
    ("InstallExecuteSequence", "RemoveExistingProducts", "InstallValidate", "InstallInitialize"),
]

DEFERRED = 0x400        # msidbCustomActionTypeInScript
NO_IMPERSONATE = 0x800  # msidbCustomActionTypeNoImpersonate
# The actions that run the utility: in the script, after the files; as the
# installer (silent) or as the installing user (its dialog on the desktop).
RUNS_UTILITY = {
    "KrnConfigure": DEFERRED | NO_IMPERSONATE,
    "KrnRemove": DEFERRED | NO_IMPERSONATE,
    "KrnConfigureWithDialog": DEFERRED,
}

FILES = ["KRLOG.VPL", "krmail4.vpl", "krnames5.vpl", "krnamesi4.vpl", "krnconfig.exe"]
UPGRADE_CODE = "{2BE436FE-903A-4D7B-A3D1-C60F0DE56255}"  # kept for every version


def table(package, name):
    """The rows of a table: msiinfo's text without its three header lines."""
    text = subprocess.run(["msiinfo", "export", package, name], check=True,
                          capture_output=True, text=True).stdout
    return [line.split("\t") for line in text.splitlines()[3:] if line]


def main(package):
    faults = []
    checks = 0

    def check(ok, fault):
        nonlocal checks
        checks += 1
        if not ok:
            faults.append(fault)

    sequences = {name: {row[0]: int(row[2]) for row in table(package, name)}
                 for name in ("InstallUISequence", "InstallExecuteSequence")}
    for name, action, after, before in ORDER:
        seq = sequences[name]
        missing = [a for a in (action, after, before) if a not in seq]
        check(not missing, f"{name}: {', '.join(missing)} not scheduled")
        if not missing:
            check(seq[after] < seq[action] < seq[before],
                  f"{name}: {action} at {seq[action]} is not after {after} ({seq[after]}) "
                  f"and before {before} ({seq[before]})")

    actions = {row[0]: int(row[1]) for row in table(package, "CustomAction")}
    checked = {action for _, action, _, _ in ORDER}
    unplaced = sorted(set(actions) - checked)
    check(not unplaced, f"custom actions without a place in the intended order: {unplaced}")
    for action, bits in RUNS_UTILITY.items():
        kind = actions.get(action, 0)
        check(kind & 0x3F == 18 and kind & (DEFERRED | NO_IMPERSONATE) == bits,
              f"{action} has type {kind}: expected the installed program (18) with "
              f"scheduling bits {bits:#x}")

    files = sorted(row[2] for row in table(package, "File"))
    check(files == sorted(FILES), f"the package carries {files}, expected {sorted(FILES)}")
    properties = {row[0]: row[1] for row in table(package, "Property")}
    check(properties.get("UpgradeCode") == UPGRADE_CODE,
          f"upgrade code {properties.get('UpgradeCode')}, expected {UPGRADE_CODE}")

    for fault in faults:
        print("FAILED:", fault)
    print(f"{checks - len(faults)} passed, {len(faults)} failed")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
