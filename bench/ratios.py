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
        head, impl = name.rsplit("/", 1)
        rate = b.get("bytes_per_second") or (1e9 / b["real_time"] if b.get("real_time") else 0)
        groups.setdefault(head, {})[impl] = rate
    worst = None
    print("| Benchmark | %s MB/s | peers MB/s | %s / faster peer |" % (lib, lib))
    print("|---|---|---|---|")
    for head, impls in groups.items():
        if "error" in impls:
            print("| %s | error: %s | | |" % (head, impls["error"]))
            continue
        if lib not in impls or len(impls) < 2:
            continue
        peers = {k: v for k, v in impls.items() if k != lib}
        best = max(peers.values())
        ratio = impls[lib] / best if best else float("inf")
        if worst is None or ratio < worst[1]:
            worst = (head, ratio)
        print("| %s | %.0f | %s | %.2f |" % (
            head, impls[lib] / 1e6,
            ", ".join("%s %.0f" % (k, v / 1e6) for k, v in sorted(peers.items())), ratio))
    if worst:
        print("\nLowest ratio: %s %.2f" % worst)
    return 0


if __name__ == "__main__":
    sys.exit(main())
