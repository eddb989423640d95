#!/usr/bin/env python3
"""Campaign swarms: from map 8 on, every wave after the first brings a swarm of Dashers (kind 6, the
fastest walker), and the start money is held to 500 + 50 per map number; on maps 14, 18 and 19 the
heavy kinds of the last two waves march in a column (BOSSES).

Usage: campaign_swarms.py ROOT   (rewrites ROOT/data/maps/map08.json to map22.json; a map that already
has its swarms is left alone)

Why: measured with `brakmoor-sim --bot only:KIND`, one tower kind used to three-star most late maps.
Fast swarms outrun rockets and re-aiming beams, and a small purse at the start starves the dear
towers (lightning, flame) before their first kills pay; a player who mixes cheap guns with them
holds. A column of heavy kinds wants damage on every spot, which guns alone do not give. Run
scripts/campaign_health.py afterwards: the maps' toughness moves with their waves.
"""
import json
import os
import sys

DASHER = 6
SPACING = 0.25  # a swarm marches tighter than any regular entry (those keep 0.5 s or more)


# Map -> how many of each heavy kind (10 and above) its last two waves bring.
BOSSES = {14: 4, 18: 4, 19: 12}


def set_bosses(m, count):
    for wave in m["waves"][-2:]:
        for e in wave:
            if e["kind"] >= 10:
                e["count"] = count


def has_swarms(m):
    """A swarm of its own opens a wave with Dashers at the swarm's spacing (one that joined Dashers
    already listed keeps their spacing, so a map is known by its other waves)."""
    return any(w and w[0]["kind"] == DASHER and w[0]["spacing"] == SPACING for w in m["waves"][1:])


def add_swarms(m, n):
    for w, wave in enumerate(m["waves"]):
        if w == 0:
            continue
        count = 8 + 2 * w
        for e in wave:
            if e["kind"] == DASHER:  # a wave lists each kind once: the swarm joins the Dashers already there
                e["count"] += count
                break
        else:
            wave.insert(0, {"kind": DASHER, "count": count, "spacing": SPACING})
    m["setMoney"] = min(m["setMoney"], 500 + 50 * n)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = sys.argv[1]
    for n in range(8, 23):
        path = os.path.join(root, "data", "maps", "map%02d.json" % n)
        with open(path) as f:
            m = json.load(f)
        if n in BOSSES:
            set_bosses(m, BOSSES[n])
        kept = has_swarms(m)
        if not kept:
            add_swarms(m, n)
        with open(path + ".tmp", "w") as f:
            json.dump(m, f, indent=2)
            f.write("\n")
        os.replace(path + ".tmp", path)
        print("map %d: %s, start money %d" % (n, "had its swarms already" if kept else "swarms added", m["setMoney"]))


if __name__ == "__main__":
    main()
