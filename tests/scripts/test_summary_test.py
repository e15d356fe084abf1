#!/usr/bin/env python3
"""scripts/test-summary on small runs: a build of two tests (a GoogleTest
program, label gtest, and a plain test) and the LastTest.log of each prefix,
as CTest writes it. Each case is one way a run can end: what the summary
prints, and whether it fails.

    test_summary_test.py SCRIPT
"""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None


def gtest_output(shard, count, cases, failed=(), crashed=False):
    """A GoogleTest program's output for `cases` in shard `shard` of `count`."""
    lines = ["Running main() from gtest_main.cc"]
    if shard is not None:
        lines.append(f"Note: This is test shard {shard} of {count}.")
    lines.append(f"[==========] Running {len(cases)} tests from 1 test suite.")
    for case in cases:
        lines.append(f"[ RUN      ] {case}")
        if crashed:
            return "\n".join(lines)
        if case in failed:
            lines += ["x_test.cpp:9: Failure", f"[  FAILED  ] {case}, where GetParam() = 1 (3 ms)"]
        else:
            lines.append(f"[       OK ] {case} (3 ms)")
    lines.append(f"[==========] {len(cases)} tests from 1 test suite ran. (9 ms total)")
    lines.append(f"[  PASSED  ] {len(cases) - len(failed)} tests.")
    if failed:
        lines.append(f"[  FAILED  ] {len(failed)} tests, listed below:")
        lines += [f"[  FAILED  ] {case}, where GetParam() = 1" for case in failed]
        lines.append(f"\n {len(failed)} FAILED TESTS")
    return "\n".join(lines)


DIED = "Wine's process for a_tests.exe died of signal 11 (exit status 139)"
AGAIN = f"wine-run: {DIED}; running it once more"


def block(name, output, seconds, passed):
    """One test's part of a LastTest.log."""
    return "\n".join([
        f"1/2 Testing: {name}", f"1/2 Test: {name}", f'Command: "/usr/bin/wine" "{name}.exe"',
        "Directory: /build", f'"{name}" start time: Dec 25 06:13 UTC', "Output:", "-" * 58,
        output, "<end of output>", f"Test time = {seconds:7.2f} sec", "-" * 58,
        "Test Passed." if passed else "Test Failed.", f'"{name}" end time: Dec 25 06:13 UTC',
        "-" * 58, ""])


def passing(count, shares=(("S.A", "S.C"), ("S.B",))):
    """Every prefix's blocks of a run in which everything passed."""
    logs = []
    for i in range(count):
        shard = i + 1 if count > 1 else None
        blocks = {"a_tests": block("a_tests", gtest_output(shard, count, list(shares[i])),
                                   1.5 + i, True)}
        if i == 0:
            blocks["plain"] = block("plain", "checked", 0.5, True)
        logs.append(blocks)
    return logs


def changed(logs, prefix, name, text):
    logs[prefix][name] = text
    return logs


def without(logs, prefix, name):
    del logs[prefix][name]
    return logs


# (what happened, prefixes, each prefix's blocks, exit status, lines printed)
CASES = [
    ("every share passed", 2, passing(2), 0,
     ["  a_tests: 3 tests ran in 2 prefixes. [  PASSED  ] 3 tests.", "  plain: Passed"]),
    ("one prefix, unsharded", 1, passing(1, [("S.A", "S.B")]), 0,
     ["  a_tests: 2 tests ran in 1 prefix. [  PASSED  ] 2 tests."]),
    ("a case failed", 2,
     changed(passing(2), 1, "a_tests",
             block("a_tests", gtest_output(2, 2, ["S.B"], failed=["S.B"]), 1.0, False)), 1,
     ["  a_tests: 3 tests ran in 2 prefixes. [  FAILED  ] 1 tests: S.B",
      "FAILED: a_tests: failed in prefix 1"]),
    ("a program crashed", 2,
     changed(passing(2), 1, "a_tests",
             block("a_tests", gtest_output(2, 2, ["S.B"], crashed=True), 1.0, False)), 1,
     ["FAILED: a_tests: failed in prefix 1",
      "FAILED: a_tests: printed no GoogleTest summary in prefix 1"]),
    ("no case in any prefix", 2, passing(2, [(), ()]), 1,
     ["  a_tests: 0 tests ran in 2 prefixes. [  PASSED  ] 0 tests.",
      "FAILED: a_tests: ran no test"]),
    ("a prefix did not run the program", 2, without(passing(2), 1, "a_tests"), 1,
     ["FAILED: a_tests: did not run in prefix 1"]),
    ("a prefix ran another prefix's share", 2,
     changed(passing(2), 1, "a_tests", block("a_tests", gtest_output(1, 2, ["S.B"]), 1.0, True)),
     1, ["FAILED: a_tests: did not run the share of prefix 1"]),
    ("a prefix ran every case", 2,
     changed(passing(2), 1, "a_tests",
             block("a_tests", gtest_output(None, 2, ["S.A", "S.B", "S.C"]), 1.0, True)),
     1, ["FAILED: a_tests: did not run the share of prefix 1"]),
    # scripts/wine-run ran the program again after Wine's process died: the
    # second run's output is the verdict, and the summary says it happened.
    ("Wine died and the program passed when run again", 2,
     changed(passing(2), 1, "a_tests",
             block("a_tests", gtest_output(2, 2, ["S.B"], failed=["S.B"]) + "\n" + AGAIN +
                   "\n" + gtest_output(2, 2, ["S.B"]), 1.0, True)), 0,
     ["  a_tests: 3 tests ran in 2 prefixes. [  PASSED  ] 3 tests.",
      "  note: a_tests: in prefix 1, " + DIED + "; it ran again"]),
    ("Wine died twice", 2,
     changed(passing(2), 1, "a_tests",
             block("a_tests", gtest_output(2, 2, ["S.B"]) + "\n" + AGAIN + "\n", 1.0, False)), 1,
     ["FAILED: a_tests: failed in prefix 1",
      "FAILED: a_tests: printed no GoogleTest summary in prefix 1"]),
    ("the plain test failed", 2, changed(passing(2), 0, "plain", block("plain", "", 0.1, False)),
     1, ["  plain: Failed", "FAILED: plain: failed in prefix 0"]),
    ("the plain test did not run", 2, without(passing(2), 0, "plain"), 1,
     ["  plain: Failed", "FAILED: plain: did not run in prefix 0"]),
]


class Summary(unittest.TestCase):
    def run_summary(self, count, logs):
        root = tempfile.mkdtemp()
        build = os.path.join(root, "build")
        os.makedirs(build)
        with open(os.path.join(build, "CTestTestfile.cmake"), "w") as f:
            f.write('add_test(a_tests "a_tests.exe")\n'
                    'set_tests_properties(a_tests PROPERTIES LABELS "a;gtest")\n'
                    'add_test(plain "plain")\n'
                    'set_tests_properties(plain PROPERTIES LABELS "a")\n')
        out = os.path.join(root, "out")
        for i, blocks in enumerate(logs):
            folder = os.path.join(out, str(i), "Testing", "Temporary")
            os.makedirs(folder)
            with open(os.path.join(folder, "LastTest.log"), "w") as f:
                f.write("Start testing: Dec 25 06:13 UTC\n" + "-" * 58 + "\n" +
                        "".join(blocks.values()) + "End testing: Dec 25 06:13 UTC\n")
        times = os.path.join(root, "times")
        run = subprocess.run([SCRIPT, build, out, str(count), times],
                             capture_output=True, text=True)
        with open(times) as f:
            return run.returncode, run.stdout.splitlines(), f.read()

    def test_each_ending(self):
        for what, count, logs, status, printed in CASES:
            with self.subTest(what):
                code, lines, _ = self.run_summary(count, logs)
                self.assertEqual(code, status, "\n".join(lines))
                for line in printed:
                    self.assertIn(line, lines)

    def test_times_are_the_longest_prefix_and_all_together(self):
        _, _, times = self.run_summary(2, passing(2))
        self.assertEqual(times, "a_tests 2.5 4.0\nplain 0.5 0.5\n")


if __name__ == "__main__":
    SCRIPT = sys.argv.pop(1)
    unittest.main()
