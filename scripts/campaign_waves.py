#!/usr/bin/env python3
"""Campaign designer: writes every map's waves and start money from a plan (which enemy kinds each map
brings, how hard its waves are, how much money the boss waves call for), and tunes the plan against the
reference bot's measured headroom.

Usage: campaign_waves.py ROOT BASE_MAPS_DIR PLAN.json [HEADROOM.json]
  BASE_MAPS_DIR holds the maps whose regular waves set each wave's shape (kinds and health by wave): the
  shipped campaign was made from data/maps of the commit that fitted the roads between the bars, with
  scripts/campaign_plan.json;
  PLAN.json keeps the per-map scale and extra money between rounds; with HEADROOM.json (map -> measured
  headroom) the plan is first moved towards the target headroom of each map.
"""
import json
import os
import sys

BOATS = {7, 8, 12, 15}
# The newest enemy kind of each map: kinds 10 to 17 arrive from map 7 to map 20.
TOP_KIND = {1: 3, 2: 6, 3: 8, 4: 9, 5: 9, 6: 9, 7: 10, 8: 11, 9: 11, 10: 12, 11: 12, 12: 13, 13: 13,
            14: 14, 15: 14, 16: 15, 17: 15, 18: 16, 19: 16, 20: 17, 21: 17, 22: 17}
WATER_MAPS_EXTRA = {16: 0}
KEPT = {1, 2}  # the tutorial map and the first two-road map keep their hand-made waves and money  # map -> road made a river, so the big boat has water on map 16


def target(n):
    """Headroom the plan aims at: easy first maps, then a steady fall to x1.25 at the last map."""
    if n <= 3:
        return 2.3
    return 2.3 - (n - 4) * (2.3 - 1.25) / (22 - 4)


def main():
    root, base_dir, plan_path = sys.argv[1], sys.argv[2], sys.argv[3]
    enemies = {e["kind"]: e for e in json.load(open(os.path.join(root, "data", "enemies.json")))["enemies"]}
    plan = json.load(open(plan_path)) if os.path.exists(plan_path) else {}
    measured = json.load(open(sys.argv[4])) if len(sys.argv) > 4 else {}
    for n in range(1, 23):
        key = str(n)
        p = plan.setdefault(key, {"scale": 1.0, "money": 0})
        if key in measured:
            ratio = measured[key] / target(n)
            # Most of the gap closed each round; a map the bot cannot three-star at all gets money too.
            p["scale"] = max(0.25, min(12.0, p["scale"] * ratio ** 0.8))
            if measured[key] < 1:
                p["money"] = int(p["money"] * 1.3 + 200)
            base_money = json.load(open(os.path.join(base_dir, "map%02d.json" % n)))["setMoney"]
            if ratio > 1.3 and p["scale"] >= 3:  # waves this large leave money over: less money to start with
                p["money"] = max(int(-0.85 * base_money), p["money"] - int(0.3 * base_money))
        if n in KEPT:
            continue
        base = json.load(open(os.path.join(base_dir, "map%02d.json" % n)))
        m = json.load(open(os.path.join(root, "data", "maps", "map%02d.json" % n)))
        if n in WATER_MAPS_EXTRA:
            m["roads"][WATER_MAPS_EXTRA[n]]["water"] = True
        water = any(r.get("water") for r in m["roads"])
        land = any(not r.get("water") for r in m["roads"])
        top = TOP_KIND[n]
        allowed = [k for k in range(1, top + 1) if (k not in BOATS or water) and (k in BOATS or land)]
        waves = []
        for w, wave in enumerate(base["waves"]):
            entries = []
            for e in wave:
                k = e["kind"]
                if k not in allowed:  # a boat on a map without rivers walks as the nearest ground kind
                    k = max(a for a in allowed if enemies[a]["heart"] <= enemies[k]["heart"])
                exact = e["count"] * p["scale"] * (1 + 0.04 * ((n * 7 + w * 3) % 5 - 2))
                spacing = round(e["spacing"] * (0.96 + 0.02 * (n % 5)) + 0.01 * (n % 3), 2)  # each map its own marching pace
                # A crowd too big for the pool marches as fewer enemies of the next stronger kind of its sort.
                while exact > 40:
                    stronger = [a for a in allowed if enemies[a]["heart"] > enemies[k]["heart"] and (a in BOATS) == (k in BOATS)]
                    if not stronger:
                        break
                    nk = min(stronger, key=lambda a: enemies[a]["heart"])
                    exact = exact * enemies[k]["heart"] / enemies[nk]["heart"]
                    k = nk
                entries.append({"kind": k, "count": max(1, min(150, round(exact))), "spacing": spacing})
            merged = {}
            for e in entries:
                if e["kind"] in merged:
                    merged[e["kind"]]["count"] += e["count"]
                else:
                    merged[e["kind"]] = e
            waves.append(list(merged.values()))
        # The last waves bring the map's new kinds: one of the newest as the last wave's boss, the one
        # before it in the wave before, each with an escort from the last regular wave.
        fresh = [k for k in allowed if k >= 10 and k > TOP_KIND.get(n - 2, 0) - 1]
        boss = 0
        for i, k in enumerate(sorted(fresh)[-2:][::-1]):
            at = len(waves) - 1 - i
            if at < 0 or any(e["kind"] == k for e in waves[at]):
                continue
            count = 2 if enemies[k]["heart"] < 100000 else 1
            waves[at].append({"kind": k, "count": count, "spacing": 2.5})
            boss += enemies[k]["heart"] * count
        m["waves"] = waves
        m["setMoney"] = base["setMoney"] + p["money"] + int(boss * 0.012)
        with open(os.path.join(root, "data", "maps", "map%02d.json" % n), "w") as f:
            json.dump(m, f, indent=2)
            f.write("\n")
    json.dump(plan, open(plan_path, "w"), indent=1)


if __name__ == "__main__":
    main()
