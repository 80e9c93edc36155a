#!/usr/bin/env python3
"""Summary table of the benchmark results in a folder of Google Benchmark
JSON files: every benchmark that prints a `ratio` counter, beside its goal
(`goal_min` or `goal_max`), and any other figure X printed with `X_goal_min` or
`X_goal_max`, and whether it meets it. See bench/README.md."""
import json
import pathlib
import sys


def rows(folder):
    for path in sorted(pathlib.Path(folder).glob("bench_*.json")):
        try:
            data = json.loads(path.read_text())
        except (OSError, ValueError) as e:
            yield (path.stem, "", "", "", f"unreadable: {e}")
            continue
        for b in data.get("benchmarks", []):
            if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
                continue
            name = f"{path.stem}: {b.get('name', '?')}"
            if b.get("error_occurred"):
                yield (name, "", "", "", f"error: {b.get('error_message', '')}")
                continue
            seconds = sorted({k.rsplit("_goal_", 1)[0] for k in b if k.endswith(("_goal_min", "_goal_max"))})
            for figure in ["ratio"] + seconds:
                if figure in b:
                    prefix = "" if figure == "ratio" else figure + "_"
                    yield row(name if figure == "ratio" else f"{name} [{figure}]", b, figure, prefix)


def row(name, b, figure, prefix):
    """One figure beside its goal: `ratio` with goal_min/goal_max, any other
    counter X with X_goal_min/X_goal_max."""
    ratio = float(b[figure])
    rounds = int(b.get("rounds", 0))
    if prefix + "goal_min" in b:
        goal = float(b[prefix + "goal_min"])
        verdict = "pass" if ratio >= goal else "FAIL"
        goal_text = f">= {goal:g}"
    elif prefix + "goal_max" in b:
        goal = float(b[prefix + "goal_max"])
        verdict = "pass" if ratio <= goal else "FAIL"
        goal_text = f"<= {goal:g}"
    else:
        goal_text, verdict = "", ""
    return (name, f"{ratio:.3g}", goal_text, verdict, f"median of {rounds}" if rounds else "")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "build/bench"
    table = list(rows(folder))
    lines = ["| benchmark | ratio | goal | result | note |", "|---|---:|---|---|---|"]
    lines += ["| " + " | ".join(r) + " |" for r in table]
    failed = sum(1 for r in table if r[3] == "FAIL" or r[4].startswith(("error", "unreadable")))
    met = sum(1 for r in table if r[3] == "pass")
    lines.append("")
    lines.append(f"{met} goals met, {failed} failed or in error, {len(table)} figures.")
    text = "\n".join(lines) + "\n"
    (pathlib.Path(folder) / "summary.md").write_text(text)
    sys.stdout.write(text)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
