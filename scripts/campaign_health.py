#!/usr/bin/env python3
"""Campaign toughness: measures the reference bot's headroom on each map and moves the map's
`enemyHealth` towards the headroom the campaign aims at, one round per run.

Usage: campaign_health.py SIM ROOT [MAP,MAP,...] [--rounds N]
  SIM   the built brakmoor-sim (scripts/balance.sh builds one in build/release)
  ROOT  the project folder; its data/maps/mapNN.json files are rewritten in place
Maps 1 to 3 (the tutorial and the first hand-made maps) keep their toughness unless named.

Why a map factor and not more enemies: more enemies pay more money, and on the rich maps the bot
turned twelve times the enemies into towers and kept its headroom of x2.5 to x6. A factor on health
leaves the rewards alone, so headroom divides by it.
"""
import argparse
import concurrent.futures
import json
import os
import statistics
import subprocess
import sys
import tempfile

SEEDS = (1, 2, 3, 4, 5)
# Factors searched on top of the map's own toughness; finer than the report's so each round lands close.
FACTORS = (0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1, 1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.8, 2, 2.2, 2.4, 2.7, 3, 3.5, 4, 5, 6, 8)


def target(n):
    """The headroom each map aims at: roomy at first, tight from map 14 on, tightest at the end."""
    table = {4: 2.3, 5: 2.2, 6: 2.0, 7: 1.8, 8: 1.6, 9: 1.5, 10: 1.45, 11: 1.4, 12: 1.35, 13: 1.3}
    if n in table:
        return table[n]
    return 1.3 if n < 20 else 1.25


def battle(sim, folder, n, seed, factor):
    """True when the reference bot three-stars map n at that health factor."""
    prefs = os.path.join(folder, "m%d_s%d_f%s.json" % (n, seed, factor))
    subprocess.run([sim, "--map", str(n), "--seed", str(seed), "--bot", "reference", "--health-factor", str(factor),
                    "--until", "end", "--prefs", prefs], capture_output=True, check=False)
    try:
        with open(prefs) as f:
            stars = json.load(f)["values"].get("NumberStar%d" % n, {}).get("int", 0)
    except (OSError, ValueError, KeyError):
        stars = 0
    return stars == 3


def seed_headroom(three, factors, below=0):
    """One seed's headroom: the last factor of an unbroken run of three-star wins from x1 up, `three(f)`
    telling each; factors under x1 only count while x1 fails, and `below` stands for none at all.
    The balance report reads its headroom with this too."""
    best = below
    for f in factors:
        if three(f):
            best = f
        elif f >= 1:
            break
    return best


def headroom(results, n):
    """The map's headroom: the median of its seeds'."""
    return statistics.median(seed_headroom(lambda f: results[(n, seed, f)], FACTORS) for seed in SEEDS)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0], epilog="See the top of this file for the aims.")
    parser.add_argument("sim", help="the built brakmoor-sim")
    parser.add_argument("root", help="the project folder (its data/maps files are rewritten)")
    parser.add_argument("maps", nargs="?", default="", help="maps to tune, comma-separated (default 4 to 22)")
    parser.add_argument("--rounds", type=int, default=1, help="measure-and-move rounds (default 1)")
    a = parser.parse_args()
    sim, root, rounds = a.sim, a.root, a.rounds
    maps = [int(x) for x in a.maps.split(",")] if a.maps else list(range(4, 23))
    jobs = os.cpu_count() or 2
    for r in range(rounds):
        with tempfile.TemporaryDirectory() as folder, concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            keys = [(n, s, f) for n in maps for s in SEEDS for f in FACTORS]
            results = dict(zip(keys, pool.map(lambda k: battle(sim, folder, *k), keys)))
        for n in maps:
            path = os.path.join(root, "data", "maps", "map%02d.json" % n)
            with open(path) as f:
                m = json.load(f)
            h = headroom(results, n)
            was = m.get("enemyHealth", 1)
            ratio = max(0.4, min(3.0, h / target(n))) if h > 0 else 0.4
            now = round(was * ratio, 3) if abs(ratio - 1) > 0.06 else was
            print("round %d map %d: headroom x%.2f, target x%.2f, enemy health x%.3f -> x%.3f" % (r + 1, n, h, target(n), was, now))
            if now == was:
                continue
            # The factor sits beside the map's health; every other field keeps its place.
            out = {}
            for k, v in m.items():
                if k == "enemyHealth":
                    continue
                out[k] = v
                if k == "helth":
                    out["enemyHealth"] = now
            with open(path + ".tmp", "w") as f:
                json.dump(out, f, indent=2)
                f.write("\n")
            os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main()
