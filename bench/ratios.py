#!/usr/bin/env python3
"""Ratios from one JSON run of the bench programs (--benchmark_format=json): for every group
of benchmarks named .../IMPL that share the part before IMPL, the library's throughput over
each peer's and over the faster peer's. Ratios above 1 mean the library is faster.

usage: bench/ratios.py RUN.json [LIBRARY_IMPL]      (LIBRARY_IMPL defaults to "ztutil")
"""
import json
import sys
from collections import OrderedDict


def main():
    if len(sys.argv) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    lib = sys.argv[2] if len(sys.argv) == 3 else "ztutil"
    with open(sys.argv[1]) as f:
        run = json.load(f)
    groups = OrderedDict()
    for b in run["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = b.get("run_name", b["name"])
        if "error_occurred" in b and b["error_occurred"]:
            groups.setdefault(name.rsplit("/", 1)[0], {})["error"] = b.get("error_message", "")
            continue
        if "/" not in name:
            continue
        head, impl = name.rsplit("/", 1)
        if b.get("bytes_per_second"):
            rate, unit = b["bytes_per_second"] / 1e6, "MB/s"
        else:
            # Calls per second, from the time per call in the run's unit.
            scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b.get("time_unit", "ns")]
            rate, unit = 1e-6 / (b["real_time"] * scale), "M calls/s"
        groups.setdefault(head, {})[impl] = (rate, unit)
    worst = None
    print("| Benchmark | %s | peers | %s / faster peer |" % (lib, lib))
    print("|---|---|---|---|")
    for head, impls in groups.items():
        if "error" in impls:
            print("| %s | error: %s | | |" % (head, impls["error"]))
            continue
        if lib not in impls or len(impls) < 2:
            continue
        peers = {k: v for k, v in impls.items() if k != lib}
        best = max(v[0] for v in peers.values())
        ratio = impls[lib][0] / best if best else float("inf")
        if worst is None or ratio < worst[1]:
            worst = (head, ratio)
        print("| %s | %.0f %s | %s | %.2f |" % (
            head, impls[lib][0], impls[lib][1],
            ", ".join("%s %.0f" % (k, v[0]) for k, v in sorted(peers.items())), ratio))
    if worst:
        print("\nLowest ratio: %s %.2f" % worst)
    return 0


if __name__ == "__main__":
    sys.exit(main())
