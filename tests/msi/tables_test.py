#!/usr/bin/env python3
"""The built package's tables, as msiinfo exports them: every custom action
scheduled where it must run (wixl places Before/After unreliably, so each has
an explicit Sequence, and this checks where they landed), the actions that
change the machine deferred and not impersonated, the rollback's actions,
the public properties the package takes listed in SecureCustomProperties and
every other property of its own private, and the files the package carries.

    tables_test.py PACKAGE.msi FIELDS

FIELDS is the utility's field table as print_field_table prints it (one
field a line: option, answer-file key, package property, kind, the flags
whose components need it): each field's property, its recall and its option
actions are checked against the table, and placed in the order below by
what they do, not by name (so a new field needs no row here).
The product's template names come
from their one home, design/product_templates.h.
"""
import pathlib
import re
import subprocess
import sys

UI, EXECUTE = "InstallUISequence", "InstallExecuteSequence"
AFTER_COSTING = ("CostFinalize", "InstallInitialize")

# (sequence table, action, runs after, runs before): why each action stands
# where it does.
ORDER = [
    # The stored fields, read by AppSearch, before the launch conditions
    # check the required ones (at repair, upgrade and uninstall they come
    # from the store); the fields' recalls too (field_order).
    *[(table, action, "AppSearch", "LaunchConditions")
      for table in (UI, EXECUTE)
      for action in ("KrnRecallVornelData", "KrnRecallAddressBook", "KrnRecallInstallDir")],
    # A directory property is set before costing resolves the directories.
    *[(table, "KrnDataDir", "KrnRecallVornelData", "CostInitialize") for table in (UI, EXECUTE)],
    # INSTALLDIR and the features' states are known after costing; the
    # arguments and the options are formed before the script is written.
    # The directories tidied, and the values in force taken where nothing
    # is remembered, before the proposals; the proposals where nothing is
    # given or remembered.
    (EXECUTE, "KrnTakeValues", "CostFinalize", "KrnDefaultStateDir"),
    (EXECUTE, "KrnTakeValues", "KrnRecallStateDir", "KrnDefaultTempDir"),
    (EXECUTE, "KrnDefaultStateDir", "CostFinalize", "KrnStateDirOption"),
    (EXECUTE, "KrnDefaultTempDir", "CostFinalize", "KrnTempDirOption"),
    (EXECUTE, "KrnDefaultLog", *AFTER_COSTING),
    (EXECUTE, "KrnInstallLocation", *AFTER_COSTING),
    (EXECUTE, "KrnRegistryToolPath", *AFTER_COSTING),
    *[(EXECUTE, flag, "CostFinalize", "KrnArgumentText")
      for flag in ("KrnCoreFlag", "KrnAgentFlag", "KrnAdminFlag")],
    *[(EXECUTE, flag, "CostFinalize", "KrnRemovalArgumentText")
      for flag in ("KrnHadCoreFlag", "KrnHadAgentFlag", "KrnHadAdminFlag")],
    (EXECUTE, "KrnArgumentText", *AFTER_COSTING),
    (EXECUTE, "KrnRemovalArgumentText", *AFTER_COSTING),
    # Each field's option once its features' flags are set (field_order).
    # Every value checked once the options are formed (field_order),
    # before anything changes and before an older version is removed; the
    # deferred actions' data formed from the checked values.
    (EXECUTE, "KrnCheckValues", "KrnDefaultLog", "RemoveExistingProducts"),
    *[(EXECUTE, data, "KrnCheckValues", "InstallInitialize")
      for data in ("KrnConfigureData", "KrnRememberData", "KrnUndoRememberData",
                   "KrnRemoveData", "KrnForgetData", "KrnUndoTempData", "KrnCheckChangeData",
                   "KrnTemplatesData", "KrnKeepData", "KrnKeepRemovalData",
                   "KrnForgetImageData")],
    # The before-image's folder: the package's own, in this run's name
    # (KrnRun, which TakeValues sets), once the directories are resolved.
    (EXECUTE, "KrnBeforeImageFolder", "CostFinalize", "KrnCheckValues"),
    (EXECUTE, "KrnBeforeImageFolder", "KrnTakeValues", "KrnCheckValues"),
    (EXECUTE, "KrnKeepRepairData", "KrnRepairData", "InstallInitialize"),
    # A repair's data replaces the configuration's (the same property).
    (EXECUTE, "KrnRepairData", "KrnConfigureData", "InstallInitialize"),
    (EXECUTE, "KrnDesignTemplatesData", "KrnTemplatesData", "InstallInitialize"),
    (EXECUTE, "KrnAdminTemplatesData", "KrnDesignTemplatesData", "InstallInitialize"),
    # A feature change: the templates in place, then the what-if of the new
    # configuration, before the removal changes anything.
    (EXECUTE, "KrnPlaceTemplates", "InstallInitialize", "KrnCheckChange"),
    (EXECUTE, "KrnCheckChange", "KrnPlaceTemplates", "KrnRestoreRemoval"),
    # A removal (a feature change's, the uninstall's) keeps its before-image
    # first, its restore before that (rollback actions precede what they
    # undo), while the program is there.
    (EXECUTE, "KrnRestoreRemoval", "KrnCheckChange", "KrnKeepRemoval"),
    (EXECUTE, "KrnKeepRemoval", "KrnRestoreRemoval", "KrnRemove"),
    # The removal: after the stored values are gone (so the product's keys
    # are empty when it looks), while the program and templates are there;
    # the status key after it.
    (EXECUTE, "KrnRemove", "RemoveRegistryValues", "RemoveFiles"),
    (EXECUTE, "KrnForget", "KrnRemove", "KrnForgetStatus"),
    (EXECUTE, "KrnForgetStatus", "KrnRemove", "InstallFinalize"),
    # The configuration: once the files, the stored values and the package's
    # folder (its answer file) are in place. The rollback's actions before
    # it, run in the reverse order: the status key last.
    (EXECUTE, "KrnConfigure", "InstallFiles", "InstallFinalize"),
    (EXECUTE, "KrnConfigure", "WriteRegistryValues", "InstallFinalize"),
    (EXECUTE, "KrnConfigure", "CreateFolders", "InstallFinalize"),
    # Temp's value kept before the first configuration; the rollback that
    # puts it back comes first, so that it runs last.
    (EXECUTE, "KrnUndoTemp", "InstallFiles", "KrnSaveTemp"),
    (EXECUTE, "KrnSaveTemp", "KrnUndoTemp", "KrnUndoRemember"),
    (EXECUTE, "KrnUndoRemember", "KrnSaveTemp", "KrnRestore"),
    # The before-image of all the configuration changes, kept by its own
    # what-if just before it, the restore before that; the commit deletes it.
    (EXECUTE, "KrnRestore", "InstallFiles", "KrnKeep"),
    (EXECUTE, "KrnKeep", "KrnRestore", "KrnConfigure"),
    (EXECUTE, "KrnForgetImage", "KrnRemember", "InstallFinalize"),
    # The values used remembered once the configuration succeeded.
    (EXECUTE, "KrnRemember", "KrnConfigure", "InstallFinalize"),
    # A major upgrade removes the old product inside the installation's
    # transaction, so that a failed installation of the new one rolls it
    # back, and before the new one's files go in.
    (EXECUTE, "RemoveExistingProducts", "InstallInitialize", "InstallFiles"),
]

# The dialog at full UI, in the UI sequence before anything changes: its
# command line formed once the features' states are known (after
# MigrateFeatureStates, for a major upgrade), as the configuration's is in
# the execute sequence; its run before ExecuteAction. The configuration
# reads its answers.
DIALOG_ORDER = [
    (UI, "KrnTakeValues", "MigrateFeatureStates", "KrnDefaultStateDir"),
    (UI, "KrnDialogLogDefault", "MigrateFeatureStates", "KrnDialogLogGiven"),
    (UI, "KrnDialogLogGiven", "KrnDialogLogDefault", "KrnAsk"),
    (UI, "KrnDefaultStateDir", "MigrateFeatureStates", "KrnStateDirOption"),
    (UI, "KrnDefaultTempDir", "MigrateFeatureStates", "KrnTempDirOption"),
    *[(UI, flag, "MigrateFeatureStates", "KrnArgumentText")
      for flag in ("KrnCoreFlag", "KrnAgentFlag", "KrnAdminFlag")],
    (UI, "KrnArgumentText", "KrnAdminFlag", "KrnAsk"),
    # Each field's option, then the command line and the check (field_order).
    (UI, "KrnAskCommand", "KrnArgumentText", "KrnAsk"),
    (UI, "KrnCheckValues", "KrnAskCommand", "KrnAsk"),
    (UI, "KrnAsk", "MigrateFeatureStates", "ExecuteAction"),
]


def field_order(fields, actions, search):
    """The places of each field's actions, found by what they do: its
    recall (the property set from the value AppSearch reads from the value
    of its name) with the argument's; its option once the flags of its
    features are set, before the values are checked and, at full UI, the
    dialog's command line is formed; its remembered option, for the
    rollback of a feature change, once the flags the product had are set.
    Returns the execute sequence's and the dialog's places."""
    order, dialog = [], []
    for option, _key, prop, _kind, flags in fields:
        for action in recalls(actions, search, prop):
            order += [(table, action, "AppSearch", "LaunchConditions") for table in (UI, EXECUTE)]
            order.append((EXECUTE, "KrnTakeValues", action, "KrnDefaultStateDir"))
        for action in formed_by(actions, "KrnOptions", option):
            for flag in flags:
                order.append((EXECUTE, action, f"Krn{FLAGS[flag]}Flag", "InstallInitialize"))
                dialog.append((UI, action, f"Krn{FLAGS[flag]}Flag", "KrnAsk"))
            order.append((EXECUTE, action, "KrnRemovalArgumentText", "KrnCheckValues"))
            dialog.append((UI, action, "KrnArgumentText", "KrnAskCommand"))
            dialog.append((UI, "KrnCheckValues", action, "KrnAsk"))
        # The repair's option: once the values are checked, before the
        # repair's command line is formed; the mark of a property the
        # command line gave, before anything sets it.
        for action in formed_by(actions, "KrnRepairOptions", option):
            for flag in flags:
                order.append((EXECUTE, action, f"Krn{FLAGS[flag]}Flag", "KrnRepairData"))
            order.append((EXECUTE, action, "KrnCheckValues", "KrnRepairData"))
        for action in given_marks(actions, prop):
            order.append((EXECUTE, action, "FindRelatedProducts", "AppSearch"))
            for recall in recalls(actions, search, prop):
                order.append((EXECUTE, action, "FindRelatedProducts", recall))
    return order, dialog


def given_marks(actions, prop):
    """The actions that mark that the command line gave `prop`:
    KrnGiven<Name> set to 1."""
    return sorted(name for name, (kind, src, target) in actions.items()
                  if kind & 0x3F == 51 and name.startswith("KrnGiven") and src == name
                  and target == "1" and name[len("KrnGiven"):].upper() == prop)


def formed_by(actions, source, option):
    """The actions that add /OPTION= to the property `source`."""
    prefix = f"[{source}] /{option}="
    return sorted(name for name, (_, src, target) in actions.items()
                  if src == source and target.startswith(prefix))


def recalls(actions, search, prop):
    """The actions that set `prop` from the value AppSearch reads from the
    value named `prop`."""
    return sorted(name for name, (kind, src, target) in actions.items()
                  if kind & 0x3F == 51 and src == prop and target.startswith("[")
                  and target.endswith("]") and search.get(target[1:-1]) == prop)

DEFERRED = 0x400        # msidbCustomActionTypeInScript
ROLLBACK = 0x100        # msidbCustomActionTypeRollback
COMMIT = 0x200          # msidbCustomActionTypeCommit
NO_IMPERSONATE = 0x800  # msidbCustomActionTypeNoImpersonate
INSTALLED_PROGRAM, BINARY_PROGRAM, PROPERTY_PROGRAM, BINARY_DLL = 18, 2, 50, 1
SCHEDULING = DEFERRED | ROLLBACK | COMMIT | NO_IMPERSONATE
# The actions that run a program: which program, and when. Every one that
# changes the machine runs in the script as the installer, at every UI
# level; the dialog at full UI changes nothing.
RUNS_PROGRAM = {
    # krnaction.dll's Run: the installed program, as its data names it.
    "KrnConfigure": (BINARY_DLL, DEFERRED | NO_IMPERSONATE),
    "KrnRemove": (BINARY_DLL, DEFERRED | NO_IMPERSONATE),
    "KrnRemember": (BINARY_DLL, DEFERRED | NO_IMPERSONATE),
    "KrnUndoRemember": (BINARY_DLL, DEFERRED | ROLLBACK | NO_IMPERSONATE),
    "KrnSaveTemp": (BINARY_DLL, DEFERRED | NO_IMPERSONATE),
    "KrnUndoTemp": (BINARY_DLL, DEFERRED | ROLLBACK | NO_IMPERSONATE),
    "KrnForget": (BINARY_DLL, DEFERRED | NO_IMPERSONATE),
    "KrnPlaceTemplates": (BINARY_DLL, DEFERRED | NO_IMPERSONATE),
    "KrnCheckChange": (BINARY_DLL, DEFERRED | NO_IMPERSONATE),
    "KrnKeep": (BINARY_DLL, DEFERRED | NO_IMPERSONATE),
    "KrnKeepRemoval": (BINARY_DLL, DEFERRED | NO_IMPERSONATE),
    "KrnForgetImage": (BINARY_DLL, DEFERRED | COMMIT | NO_IMPERSONATE),
    "KrnForgetStatus": (PROPERTY_PROGRAM, DEFERRED | NO_IMPERSONATE),
    # The restores run the Binary table's utility: at a rollback the
    # installed one may be gone.
    "KrnRestore": (BINARY_PROGRAM, DEFERRED | ROLLBACK | NO_IMPERSONATE),
    "KrnRestoreRemoval": (BINARY_PROGRAM, DEFERRED | ROLLBACK | NO_IMPERSONATE),
    # The checks and the dialog change nothing: immediate; the dialog in the
    # UI sequence, as the installing user.
    "KrnCheckValues": (BINARY_DLL, 0),
    "KrnTakeValues": (BINARY_DLL, 0),
    "KrnAsk": (BINARY_DLL, 0),
}

# Each DLL action's entry point in krnaction.dll.
ENTRIES = {"KrnConfigure": "Run", "KrnRemove": "Run", "KrnRemember": "Remember",
           "KrnUndoRemember": "Remember", "KrnSaveTemp": "SaveTemp", "KrnUndoTemp": "Forget",
           "KrnForget": "Forget", "KrnCheckValues": "CheckValues", "KrnAsk": "Ask",
           "KrnTakeValues": "TakeValues", "KrnPlaceTemplates": "PlaceTemplates",
           "KrnCheckChange": "Run", "KrnKeep": "Run", "KrnKeepRemoval": "Run",
           "KrnForgetImage": "ForgetImage"}

# The public properties the package takes; wixl's upgrade properties are
# secure too.
# With them, each field's property (the field table's).
TAKEN = ["VORNELDATA", "ADDRESSBOOK", "INSTALLDIR", "KRNLOG"]
# What a user who is not an administrator may decide in a managed
# installation: the dialog's values. The data directory, the address book,
# the installation directory and the system's log (KRNLOG) are the
# administrator's, and do not pass from such a user's command line.
# The fields' properties are added from the field table.
SECURE = ["WIX_DOWNGRADE_DETECTED", "WIX_UPGRADE_DETECTED"]
# Windows Installer's own public properties the package sets or reads.
STANDARD = {"MSIUSEREALADMINDETECTION", "ALLUSERS", "ARPCOMMENTS", "ARPCONTACT", "ARPNOMODIFY", "ARPINSTALLLOCATION",
            "TARGETDIR", "UPGRADINGPRODUCTCODE", "REMOVE", "WIX_DOWNGRADE_DETECTED",
            "WIX_UPGRADE_DETECTED"}

def template_names():
    """The product's template names, KRN_TEMPLATE_<WHAT>: name, from the
    header that is their one home."""
    header = pathlib.Path(__file__).resolve().parents[2] / "design" / "product_templates.h"
    return dict(re.findall(r'^#define KRN_TEMPLATE_([A-Z_]+) "([^"]+)"$',
                           header.read_text(), re.MULTILINE))


NAMES = template_names()
# The templates twice: in the data directory, and the package's own copies
# under the installation directory; and the names the start-up renames the
# shipped ones to, which the uninstall removes.
TEMPLATES = [name for what, name in NAMES.items() if what.endswith("_SHIPPED")]
RENAMED = [name for what, name in NAMES.items() if what.endswith("_RENAMED")]
FILES = TEMPLATES * 2 + ["krnconfig.exe", "krnconfig.com",
                         "Kestrune.Configuration.dsc.resource.json"]
FLAGS = {"core": "Core", "agent": "Agent", "admin": "Admin"}
UPGRADE_CODE = "{2BE436FE-903A-4D7B-A3D1-C60F0DE56255}"  # kept for every version


def table(package, name):
    """The rows of a table: msiinfo's text without its three header lines;
    none when the package has no such table."""
    tables = subprocess.run(["msiinfo", "tables", package], check=True,
                            capture_output=True, text=True).stdout.split()
    if name not in tables:
        return []
    text = subprocess.run(["msiinfo", "export", package, name], check=True,
                          capture_output=True, text=True).stdout
    return [line.split("\t") for line in text.splitlines()[3:] if line]


def properties_of(package):
    return {row[0]: row[1] for row in table(package, "Property")}


def public(name):
    return name == name.upper()


def read_fields(path):
    """The field table: (option, key, property, kind, flags) a field."""
    rows = []
    for line in pathlib.Path(path).read_text().splitlines():
        if line:
            option, key, prop, kind, flags = line.split("\t")
            rows.append((option, key, prop, kind, set(flags.split(",")) if flags else set()))
    return rows


def check_fields(fields, actions, sequences, search, check):
    """Each field of the utility's table, as the package passes it: its
    property public and one a user may decide (the dialog's values); its
    remembered value, read back by AppSearch from a value of the property's
    name, taken in both sequences where no value is given, and written back
    with the others; the option formed from it where a feature that has
    the field is installed, a directory's value in quotes; the remembered
    value formed the same way for the features installed before a
    change."""
    check(len(fields) > 0, "the field table is empty")
    remember, undo = "", ""
    for option, _key, prop, kind, flags in fields:
        check(public(prop) and prop in TAKEN and prop in SECURE,
              f"the field /{option}'s property {prop} is not a secure public property taken")
        recall = recalls(actions, search, prop)
        check(len(recall) == 1, f"{prop} is recalled by {recall}")
        stored = actions[recall[0]][2][1:-1] if len(recall) == 1 else "?"
        for seq_name, seq in sequences.items():
            condition = seq.get(recall[0]) if len(recall) == 1 else None
            check(condition == f"(Installed OR WIX_UPGRADE_DETECTED) AND NOT {prop} AND {stored}",
                  f"{seq_name}: {prop}'s recall runs when {condition}")
        remember += f"{prop}=[{prop}]|"
        undo += f"{prop}=[{stored}]|"
        prefix = f"[KrnOptions] /{option}="
        formed = formed_by(actions, "KrnOptions", option)
        check(len(formed) == 1, f"/{option} is formed by {formed} into KrnOptions")
        if len(formed) == 1:
            name = formed[0]
            value = actions[name][2][len(prefix):]
            quoted = value.startswith('"') and value.endswith('"')
            check(quoted == (kind == "directory"),
                  f"{name} passes {value}: a directory's value goes in quotes, no other")
            inner = value.strip('"')
            check(inner.startswith("[") and inner.endswith("]"), f"{name} passes {value}")
            given = inner[1:-1]
            check(given == prop, f"{name} passes {given}, not the property {prop}")
            wanted = {f'Krn{FLAGS[flag]}="1"' for flag in flags}
            for seq_name, seq in sequences.items():
                if name not in seq:
                    continue
                condition = seq[name]
                named = set(re.findall(r'Krn(?:Core|Agent|Admin)="1"', condition))
                check(named == wanted,
                      f"{seq_name}: {name} runs when {condition}: its features are {wanted}")
                check(condition.endswith(f"AND {given}"),
                      f"{seq_name}: {name} runs when {condition}, not only when {given} is set")
        # A repair passes the option only where the command line gave the
        # property: KrnGiven<Name>, set before the recall when it is set.
        marks = given_marks(actions, prop)
        check(len(marks) == 1, f"{prop} is marked given by {marks}")
        repair = formed_by(actions, "KrnRepairOptions", option)
        check(len(repair) == 1, f"/{option} is formed by {repair} into KrnRepairOptions")
        if len(marks) == 1 and len(repair) == 1:
            mark = marks[0]
            check(sequences[EXECUTE].get(mark) == prop,
                  f"{mark} runs when {sequences[EXECUTE].get(mark)}, not when {prop} is given")
            check(mark not in sequences[UI], f"the UI sequence runs {mark}")
            value = actions[repair[0]][2][len(f"[KrnRepairOptions] /{option}="):]
            check(value.strip('"') == f"[{prop}]", f"{repair[0]} passes {value}")
            condition = sequences[EXECUTE].get(repair[0], "")
            named = set(re.findall(r'Krn(?:Core|Agent|Admin)="1"', condition))
            check(named == {f'Krn{FLAGS[flag]}="1"' for flag in flags},
                  f"{repair[0]} runs when {condition}: not for its features")
            check(condition.endswith(f"AND {prop} AND {mark}"),
                  f"{repair[0]} runs when {condition}, not only when the command line gave {prop}")
    # What is remembered once the configuration succeeded, and what its
    # rollback puts back: every field's value.
    for action, data in (("KrnRememberData", remember + "Remembered=1|ChangeRemoving="),
                         ("KrnUndoRememberData", undo + "Remembered=[KrnRemembered]")):
        target = actions.get(action, (0, "", ""))[2]
        check(target == data, f"{action} is {target!r}, expected {data!r}")


def main(package, fields_path):
    faults = []
    checks = 0
    # The fields' properties are taken and secure: the field table says
    # which they are.
    fields = read_fields(fields_path)
    for _option, _key, prop, _kind, _flags in fields:
        if prop not in TAKEN:
            TAKEN.append(prop)
        if prop not in SECURE:
            SECURE.append(prop)

    def check(ok, fault):
        nonlocal checks
        checks += 1
        if not ok:
            faults.append(fault)

    actions = {row[0]: (int(row[1]), row[2], row[3]) for row in table(package, "CustomAction")}
    locators = {row[0]: row[3] for row in table(package, "RegLocator")}
    search = {row[0]: locators.get(row[1]) for row in table(package, "AppSearch")}
    fields_order, fields_dialog = field_order(fields, actions, search)
    dialog_order = DIALOG_ORDER + fields_dialog
    order = ORDER + fields_order + dialog_order
    programs = RUNS_PROGRAM

    sequences = {name: {row[0]: int(row[2]) for row in table(package, name)}
                 for name in (UI, EXECUTE)}
    for name, action, after, before in order:
        seq = sequences[name]
        missing = [a for a in (action, after, before) if a not in seq]
        check(not missing, f"{name}: {', '.join(missing)} not scheduled")
        if not missing:
            check(seq[after] < seq[action] < seq[before],
                  f"{name}: {action} at {seq[action]} is not after {after} ({seq[after]}) "
                  f"and before {before} ({seq[before]})")
    # The UI sequence changes nothing: it sets properties, and runs no
    # program but the dialog's.
    ui_actions = sorted(set(sequences[UI]) & set(actions))
    check(ui_actions == sorted({"KrnRecallVornelData", "KrnRecallAddressBook",
                                "KrnRecallInstallDir", "KrnDataDir", "KrnTakeValues"}
                               | {action for table, action, _, _ in fields_order
                                  if table == UI}
                               | {action for table, action, _, _ in dialog_order
                                  if table == UI}),
          f"the UI sequence runs {ui_actions}")
    check(all(actions[action][0] & 0x3F == 51 for action in ui_actions
              if action not in ("KrnAsk", "KrnCheckValues", "KrnTakeValues")),
          "the UI sequence runs an action that does more than set a property")
    # At full UI only: the UI sequence's properties are the execute
    # sequence's under Wine's msiexec, and at reduced UI the options must
    # not be formed twice.
    ui = {row[0]: row[1] for row in table(package, UI)}
    check(all(ui[action].startswith("UILevel = 5") for action in ui_actions
              if action in {a for t, a, _, _ in dialog_order if t == UI}),
          "an action of the dialog's command line runs below full UI")
    # The dialog's run: the utility with /RECORD and the options formed,
    # the system's temporary directory among them whoever runs it; its
    # answers come back as properties, and no run of the system reads a
    # file a user could have written (no /LOADINF, no /SAVEINF in any
    # action's command line); the execute sequence runs no dialog.
    ask = actions.get("KrnAskCommand", (0, "", ""))[2]
    check(ask == '[KrnArgument] /RECORD[KrnOptions] /LOG="[KrnDialogLog]"',
          f"the dialog's command line is {ask!r}")
    check(actions.get("KrnDefaultTempDir", (0, "", ""))[2] == "[WindowsFolder]Temp",
          "the proposed temporary directory is not the system's")
    check("KrnAsk" not in sequences[EXECUTE], "the execute sequence runs the dialog")
    for action, (_, _, target) in actions.items():
        check("/LOADINF" not in target and "/SAVEINF" not in target,
              f"{action} passes an answer file: {target!r}")
    # The runs: the installed program, its log, and the command line.
    for action, argument in (("KrnConfigureData", "[KrnArgument] /SILENT[KrnOptions]"),
                             ("KrnRepairData", "[KrnArgument] /SILENT /REPAIR[KrnRepairOptions]"),
                             ("KrnCheckChangeData", "[KrnArgument] /SILENT /WHATIF[KrnOptions]"),
                             ("KrnKeepData", '[KrnArgument] /SILENT /KEEP="[KrnBeforeImage]"[KrnOptions]'),
                             ("KrnKeepRepairData",
                              '[KrnArgument] /SILENT /REPAIR /KEEP="[KrnBeforeImage]"[KrnRepairOptions]'),
                             ("KrnKeepRemovalData",
                              '[KrnRemovalArgument][KrnRemoveOptions] /KEEP="[KrnBeforeImage]"'),
                             ("KrnRemoveData", "[KrnRemovalArgument][KrnRemoveOptions]")):
        check(actions.get(action, (0, "", ""))[2] ==
              f'[INSTALLDIR]krnconfig.exe|[KRNLOG]|{argument} /LOG="[KRNLOG]"',
              f"{action} is {actions.get(action)}")
    # Every removal passes /DECOMMISSION.
    check(properties_of(package).get("KrnRemoveOptions") == " /REMOVE /SILENT /DECOMMISSION",
          "the removal's options are not /REMOVE /SILENT /DECOMMISSION")

    checked = {action for _, action, _, _ in order}
    unplaced = sorted(set(actions) - checked)
    check(not unplaced, f"custom actions without a place in the intended order: {unplaced}")
    for action, (program, bits) in programs.items():
        kind = actions.get(action, (0,))[0]
        # An immediate action runs in the installer's context anyway: wixl's
        # NoImpersonate bit on it means nothing.
        mask = SCHEDULING if bits & DEFERRED else DEFERRED | ROLLBACK
        check(kind & 0x3F == program and kind & mask == bits,
              f"{action} has type {kind}: expected the program type {program} with "
              f"scheduling bits {bits:#x}")
        if program == BINARY_DLL:
            check(actions.get(action, (0, "", ""))[1:] == ("KrnAction", ENTRIES[action]),
                  f"{action} runs {actions.get(action, (0, '', ''))[1:]}, expected krnaction.dll's "
                  f"{ENTRIES[action]}")
    # A failure of these fails the installation (no "continue on error"
    # bit, 0x40): the checks, the dialog, the runs that configure or remove,
    # the templates, and the values remembered, which the next run reads.
    CONTINUE = 0x40
    for action in ("KrnCheckValues", "KrnAsk", "KrnConfigure", "KrnRemove", "KrnCheckChange",
                   "KrnPlaceTemplates", "KrnRemember", "KrnSaveTemp", "KrnForget"):
        check(not actions.get(action, (CONTINUE,))[0] & CONTINUE,
              f"{action} goes on when it fails")
    # Every other action that runs the utility is one of those above.
    for action, (kind, source, _) in actions.items():
        if source in ("krnconfig.exe", "KrnUtility", "KrnAction"):
            check(action in programs, f"{action} runs the utility but is not checked")

    properties = properties_of(package)
    # Whether the user who started a run is an administrator, as the value
    # check reads it, not whether the run is elevated.
    check(properties.get("MSIUSEREALADMINDETECTION") == "1",
          "MSIUSEREALADMINDETECTION is not 1: AdminUser would say that an elevated run is an "
          "administrator's")
    check(sequences[EXECUTE].get("KrnCheckValues") is not None,
          "the execute sequence does not check the values")
    check(properties.get("UpgradeCode") == UPGRADE_CODE,
          f"upgrade code {properties.get('UpgradeCode')}, expected {UPGRADE_CODE}")
    secure = properties.get("SecureCustomProperties", "").split(";")
    check(sorted(secure) == sorted(SECURE),
          f"SecureCustomProperties is {secure}, expected {SECURE}")
    # The package's own properties: those it defines, sets, searches for or
    # names as a directory; every public one is a property it takes.
    own = set(properties)
    own |= {source for kind, source, _ in actions.values() if kind & 0x3F == 51}
    own |= {row[0] for row in table(package, "AppSearch")}
    own |= {row[0] for row in table(package, "Directory")}
    named = set()
    for _, _, target in actions.values():
        named |= set(re.findall(r"\[([A-Za-z_][A-Za-z0-9_.]*)\]", target))
    for name in (UI, EXECUTE):
        for row in table(package, name):
            # Properties in conditions; not a feature's state (&Name, !Name)
            # nor an operator.
            words = re.findall(r"(?<![&!A-Za-z0-9_])([A-Za-z_][A-Za-z0-9_]*)", row[1])
            named |= set(words) - {"NOT", "AND", "OR"}
    for name in sorted(own | named):
        if public(name) and name not in STANDARD:
            check(name in TAKEN, f"{name} is public but not a property the package takes: "
                                 f"an internal property needs a lowercase letter")
    for name in TAKEN:
        check(name in own | named, f"{name} is not used by the package")

    # The package's folder, where the system's run logs by default and keeps
    # its before-images, is written by the system and the administrators
    # only, read by users (Wine's msiexec sets no rights, so only the table
    # shows it): by their well-known identities in a protected list, which
    # Windows Installer reads from version 5.0, and never beside a
    # LockPermissions table (Windows Installer refuses the two together).
    tables = subprocess.run(["msiinfo", "tables", package], check=True, capture_output=True,
                            text=True).stdout.split()
    check("LockPermissions" not in tables, "the package has a LockPermissions table")
    locks = [tuple(row[1:4]) for row in table(package, "MsiLockPermissionsEx")]
    # So is the installation folder, which the package puts on the system's
    # PATH (where every process looks for libraries, and DSC for manifests).
    rights = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"
    check(sorted(locks) == sorted([("KrnDataFolder", "CreateFolder", rights),
                                   ("INSTALLDIR", "CreateFolder", rights)]),
          f"the package's folders' rights are {locks}")
    summary = subprocess.run(["msiinfo", "suminfo", package], check=True, capture_output=True,
                             text=True).stdout
    version = re.search(r"^Version: (\d+)", summary, re.M)
    check(version is not None and int(version.group(1)) >= 500,
          f"the package asks for Windows Installer {version.group(1) if version else '?'}, "
          "not 500: MsiLockPermissionsEx would be passed over")

    conditions = {name: {row[0]: row[1] for row in table(package, name)}
                  for name in (UI, EXECUTE)}
    check_fields(fields, actions, conditions, search, check)
    # The argument's recalls, as the fields', in maintenance only: a first
    # installation reads nothing remembered.
    for action, prop, stored in (("KrnRecallVornelData", "VORNELDATA", "KrnStoredVornelData"),
                                 ("KrnRecallAddressBook", "ADDRESSBOOK", "KrnStoredAddressBook"),
                                 ("KrnRecallInstallDir", "INSTALLDIR", "KrnStoredInstallDir")):
        for seq_name, seq in conditions.items():
            check(seq.get(action) == f"(Installed OR WIX_UPGRADE_DETECTED) AND NOT {prop} AND {stored}",
                  f"{seq_name}: {action} runs when {seq.get(action)}")

    removed = sorted(row[2] for row in table(package, "RemoveFile"))
    check(removed == sorted(RENAMED),
          f"the uninstall removes {removed}, the renamed templates are {sorted(RENAMED)}")

    files = sorted(row[2] for row in table(package, "File"))
    check(files == sorted(FILES), f"the package carries {files}, expected {sorted(FILES)}")

    # The DSC resource's manifest is found on the system's PATH: the
    # installation's folder is added to it at its end, and only that part
    # goes with the component; the two actions that write and take away
    # the table's rows are sequenced.
    environment = [tuple(row[1:4]) for row in table(package, "Environment")]
    check(environment == [("=-*PATH", "[~];[INSTALLDIR]", "Utility")],
          f"the Environment table is {environment}")
    execute = {row[0]: row[2] for row in table(package, EXECUTE)}
    check(execute.get("RemoveEnvironmentStrings") == "3300" and
          execute.get("WriteEnvironmentStrings") == "5200",
          "the environment's actions are not at 3300 and 5200: "
          f"{execute.get('RemoveEnvironmentStrings')}, {execute.get('WriteEnvironmentStrings')}")

    for fault in faults:
        print("FAILED:", fault)
    print(f"{checks - len(faults)} passed, {len(faults)} failed")
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
