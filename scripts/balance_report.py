#!/usr/bin/env python3
"""Balance report: reads the bot battles' traces and writes docs/balance.md with its plots.

Usage: balance_report.py ROOT RUNS_DIR FACTOR... (scripts/balance.sh runs the battles first).
Headroom of a map: for each seed, the largest factor on every enemy's health up to which the
reference bot three-stars the map at every factor of the search; the map's headroom is the median
over the seeds (below x1 when the shipped map itself is not three-starred).
"""
import glob
import json
import os
import statistics
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

from campaign_health import seed_headroom  # noqa: E402  (this folder: the toughness tuner's rule)

SEEDS = (1, 2, 3, 4, 5)
KINDS = ("minigun", "slow", "laser", "rocket", "flame", "lightning")
KIND_OF = {"FireCrackerNormal": "minigun", "FireCrackerSlow": "slow", "FireCrackerLaze": "laser",
           "FireCrackerRocket": "rocket", "FireCrackerBurnFire": "flame", "FireCrackerLightning": "lightning"}
CARDS = ("minigun", "slow", "laser", "rocket", "flame", "lightning", "bomb", "air strike")


def read_run(path, map_index):
    """The outcome of one battle, its first state (what the buy bar opens) and its health and money over time."""
    run = {"times": [], "health": [], "money": [], "state": {}, "first": None, "prefs": {}, "spent": 0}
    with open(path) as f:
        for line in f:
            j = json.loads(line)
            if "state" in j:
                s = j["state"]
                if run["first"] is None:
                    run["first"] = s
                run["times"].append(j["t"])
                run["health"].append(s["helth"])
                run["money"].append(s["money"])
                run["state"] = s
            elif "prefs" in j:
                run["prefs"] = j["prefs"]
            elif "bot" in j:
                run["spent"] = j["bot"]["spent"]
    s = run["state"]
    run["won"] = bool(s.get("isEndGame")) and s.get("helth", 0) > 0
    run["stars"] = run["prefs"].get("NumberStar%d" % map_index, 0)
    run["three"] = run["won"] and run["stars"] == 3
    run["unspent"] = s.get("money", 0)
    run["build"] = sorted({KIND_OF.get(t.get("kind"), t.get("kind")) for t in s.get("towers", [])})
    run["towers"] = len(s.get("towers", []))
    return run


def spearman(xs, ys):
    def ranks(v):
        order = sorted(range(len(v)), key=lambda i: v[i])
        r = [0.0] * len(v)
        i = 0
        while i < len(order):
            j = i
            while j + 1 < len(order) and v[order[j + 1]] == v[order[i]]:
                j += 1
            for k in range(i, j + 1):
                r[order[k]] = (i + j) / 2 + 1
            i = j + 1
        return r
    rx, ry = ranks(xs), ranks(ys)
    mx, my = statistics.mean(rx), statistics.mean(ry)
    num = sum((a - mx) * (b - my) for a, b in zip(rx, ry))
    den = (sum((a - mx) ** 2 for a in rx) * sum((b - my) ** 2 for b in ry)) ** 0.5
    return num / den if den else 0.0


def fmt_factor(f):
    return ("x%g" % f) if f >= 1 else "<x1"


def main():
    root, runs_dir = sys.argv[1], sys.argv[2]
    factors = sorted(float(f) for f in sys.argv[3:]) or [1.0]
    maps = []
    for path in sorted(glob.glob(os.path.join(root, "data", "maps", "map[0-9][0-9].json"))):
        with open(path) as f:
            maps.append(json.load(f))
    n_maps = len(maps)

    def run(n, bot, seed, factor=1.0):
        name = "map%02d_%s_%d" % (n, bot.replace(":", "-"), seed)
        if factor != 1.0:
            name += "_x%g" % factor
        path = os.path.join(runs_dir, name + ".jsonl")
        return read_run(path, n) if os.path.exists(path) else None

    ref = {n: [run(n, "reference", s) for s in SEEDS] for n in range(1, n_maps + 1)}
    idle = {n: [run(n, "idle", s) for s in SEEDS] for n in range(1, n_maps + 1)}
    only = {(n, k): [run(n, "only:" + k, s) for s in SEEDS] for n in range(1, n_maps + 1) for k in KINDS}

    # Headroom: per seed, the last factor of an unbroken run of three-star wins from x1 up (x0.9 when the
    # shipped map is not three-starred), the same rule the toughness tuner aims with.
    def three(n, s, f):
        r = run(n, "reference", s, f)
        return bool(r and r["three"])

    headroom = {n: statistics.median(seed_headroom(lambda f: three(n, s, f), factors, below=0.9) for s in SEEDS)
                for n in range(1, n_maps + 1)}
    xs = list(range(1, n_maps + 1))
    hs = [headroom[n] for n in xs]
    rho = spearman(xs, hs)

    # What each map brings: enemy kinds, buy cards, road features met for the first time.
    seen_kinds, seen_cards, intro = set(), set(), {}
    seen_feature = set()
    for n, m in enumerate(maps, 1):
        kinds = sorted({e["kind"] for w in m["waves"] for e in w})
        new = []
        fresh_kinds = [k for k in kinds if k not in seen_kinds]
        seen_kinds.update(kinds)
        if fresh_kinds:
            new.append("enemy kind " + ", ".join(str(k) for k in fresh_kinds))
        first = next((r["first"] for r in ref[n] if r and r["first"]), None)
        opened = [CARDS[i] for i, c in enumerate((first or {}).get("buyBar", [])) if c.get("open") and i < len(CARDS)]
        fresh_cards = [c for c in opened if c not in seen_cards]
        seen_cards.update(opened)
        if fresh_cards:
            new.append(", ".join(fresh_cards))
        boats = sum(e["count"] for w in m["waves"] for e in w if e["kind"] in (7, 8, 12, 15))
        ends = [tuple(r["points"][-1]) for r in m["roads"]]
        starts = [tuple(r["points"][0]) for r in m["roads"]]
        features = {
            "water roads": any(r.get("water") for r in m["roads"]),
            "boats in numbers (%d)" % boats if boats >= 10 else "boats in numbers": boats >= 10,
            "tunnels": bool(m.get("tunnels")),
            "%d road groups" % len(m["roads"]): len(m["roads"]) >= 2,
            "shared exits": len(set(ends)) < len(ends),
            "shared entries": len(set(starts)) < len(starts),
        }
        for name, present in features.items():
            key = name.split(" (")[0]
            if present and key not in seen_feature and not (key.endswith("road groups") and any(
                    f.endswith("road groups") and int(f.split()[0]) >= len(m["roads"]) for f in seen_feature)):
                seen_feature.add(key)
                new.append(name)
        intro[n] = new
    kind_first = {}
    for n, m in enumerate(maps, 1):
        for w in m["waves"]:
            for e in w:
                kind_first.setdefault(e["kind"], n)

    out_dir = os.path.join(root, "docs", "balance")
    os.makedirs(out_dir, exist_ok=True)

    # The headroom across the campaign.
    fig, ax = plt.subplots(figsize=(9, 4))
    ax.plot(xs, hs, "o-", color="#c0392b", label="headroom: enemy health factor the reference bot still three-stars (median of 5 seeds)")
    ax.axhline(2.5, ls=":", color="#566573", label="x2.5: the most a map after map 3 may allow")
    ax.axhline(1.5, ls="--", color="#b7950b", label="x1.5: the most maps 20 to 22 may allow")
    ax.set_xlabel("map")
    ax.set_ylabel("enemy health factor")
    ax.set_xticks(xs)
    ax.grid(alpha=0.3)
    ax.legend(fontsize=8)
    ax.set_title("Headroom across the campaign (Spearman %+.2f)" % rho)
    fig.tight_layout()
    fig.savefig(os.path.join(out_dir, "headroom.png"), dpi=90)
    plt.close(fig)

    # Health and money over time on every map: the reference player and the idle one, seed 1.
    cols = 4
    rows = (n_maps + cols - 1) // cols
    fig, axes = plt.subplots(rows, cols, figsize=(4 * cols, 2.6 * rows), squeeze=False)
    for i, m in enumerate(maps):
        n = i + 1
        a = axes[i // cols][i % cols]
        a2 = a.twinx()
        for r, style in ((ref[n][0], "-"), (idle[n][0], ":")):
            if not r:
                continue
            a.plot(r["times"], r["health"], style, color="#c0392b")
            a2.plot(r["times"], r["money"], style, color="#b7950b")
        a.set_title("Map %d: %s" % (n, m["name"]), fontsize=9)
        a.set_ylim(0, max(31, m.get("helth", 30) + 1))
        a.tick_params(labelsize=7)
        a2.tick_params(labelsize=7)
    for j in range(n_maps, rows * cols):
        axes[j // cols][j % cols].axis("off")
    fig.suptitle("Health (red) and money (gold) over simulated seconds; solid: reference bot, dotted: idle bot (seed 1)")
    fig.tight_layout()
    fig.savefig(os.path.join(out_dir, "health_money.png"), dpi=80)
    plt.close(fig)
    old = os.path.join(out_dir, "difficulty.png")
    if os.path.exists(old):
        os.remove(old)

    def count3(rs):
        return sum(1 for r in rs if r and r["three"])

    lines = ["# Balance report", "",
             "Written by `scripts/balance.sh`: the bots of `brakmoor-sim --bot` on every map over seeds 1 to 5, each from a "
             "fresh profile. The reference bot is a competent player (it values each tower kind by what it does in the battle "
             "at hand and tries every open kind); the idle bot places two miniguns and never upgrades; `only:KIND` is the "
             "reference player building one tower kind. Three stars need every point of the map's health kept.", "",
             "**Headroom** is the factor on every enemy's health (`--health-factor`, searched over %s) up to which the "
             "reference bot still three-stars the map; per map the median of the five seeds. A tight map has a headroom "
             "near x1, an easy one a large headroom. *Enemy health* is the map's own toughness (`enemyHealth` in its file, "
             "set by `scripts/campaign_health.py`): every enemy of the map has that many times its kind's health, while "
             "its reward stays the same; the search multiplies on top of it." % ", ".join(fmt_factor(f) for f in factors), "",
             "![Headroom across the campaign](balance/headroom.png)", "",
             "## The campaign", "",
             "| map | name | road groups | waves | start money | health | enemy health | headroom | reference: 3 stars | spent | unspent | "
             "towers | winning build | idle | enemy kinds met | towers and items open |",
             "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"]
    build_maps = {k: 0 for k in KINDS}
    for n, m in enumerate(maps, 1):
        rs = [r for r in ref[n] if r]
        wins = [r for r in rs if r["won"]]
        build = sorted({k for r in wins for k in r["build"]}, key=KINDS.index) if wins else []
        common = [k for k in KINDS if wins and all(k in r["build"] for r in wins)]
        for k in common:
            build_maps[k] += 1
        idle_wins = sum(1 for r in idle[n] if r and r["won"])
        first = next((r["first"] for r in rs if r["first"]), {}) or {}
        opened = [CARDS[i] for i, c in enumerate(first.get("buyBar", [])) if c.get("open") and i < len(CARDS)]
        kinds = sorted({e["kind"] for w in m["waves"] for e in w})
        lines.append("| %d | %s | %d | %d | %d | %d | x%.2f | %s | %d of %d | %.0f | %.0f | %.0f | %s | %s | %s | %s |" % (
            n, m["name"], len(m["roads"]), len(m["waves"]), m.get("setMoney", 120), m.get("helth", 30), m.get("enemyHealth", 1),
            fmt_factor(headroom[n]), count3(rs), len(rs), statistics.mean(r["spent"] for r in rs) if rs else 0,
            statistics.mean(r["unspent"] for r in rs) if rs else 0, statistics.mean(r["towers"] for r in rs) if rs else 0,
            ", ".join(common), "won %d of 5" % idle_wins if idle_wins else "lost all", " ".join(str(k) for k in kinds),
            ", ".join(opened)))
    lines += ["", "*Winning build*: the tower kinds standing at the end of every won battle of the map (seeds 1 to 5). "
              "*Spent* and *unspent*: the reference bot's money put into towers and left at the end, mean of the seeds.", "",
              "## What each map introduces", "", "| map | new |", "|---|---|"]
    for n in range(1, n_maps + 1):
        lines.append("| %d | %s |" % (n, "; ".join(intro[n]) if intro[n] else "(nothing new)"))
    lines += ["", "## One tower kind only", "",
              "Seeds of five on which `--bot only:KIND` wins with three stars (won, in brackets, when it wins with fewer).", "",
              "| map | " + " | ".join(KINDS) + " |", "|---|" + "---|" * len(KINDS)]
    only_three = {k: 0 for k in KINDS}
    for n in range(1, n_maps + 1):
        cells = []
        for k in KINDS:
            rs = [r for r in only[(n, k)] if r]
            three, won = count3(rs), sum(1 for r in rs if r["won"])
            if n >= 8 and three >= 4:
                only_three[k] += 1
            cells.append("%d" % three + (" (%d)" % won if won > three else ""))
        lines.append("| %d | %s |" % (n, " | ".join(cells)))
    lines += ["", "![Health and money over time](balance/health_money.png)", ""]

    # The campaign's targets, measured.
    missing = [k for k in range(1, 18) if k not in kind_first]
    gaps = [n for n in range(1, 20) if not intro[n] and not intro.get(n + 1)]
    waves_text = [json.dumps(m["waves"], sort_keys=True) for m in maps]
    shared = [(i + 1, j + 1) for i in range(n_maps) for j in range(i + 1, n_maps) if waves_text[i] == waves_text[j]]
    over = [n for n in xs if n > 3 and headroom[n] > 2.5]
    late = [n for n in xs if n >= 20 and headroom[n] > 1.5]
    ref_short = [n for n in xs if count3(ref[n]) < 4]
    idle_won = [n for n in xs if any(r and r["won"] for r in idle[n])]
    few_builds = [k for k in KINDS if build_maps[k] < 3]
    single = [k for k in KINDS if only_three[k] > 3]

    def mark(ok):
        return "holds" if ok else "does not hold"
    lines += ["## Closing note", "",
              "Spearman correlation of map number and headroom: **%+.2f** (target at most -0.6: %s)." % (rho, mark(rho <= -0.6)), "",
              "Headroom per map: " + ", ".join("%d %s" % (n, fmt_factor(headroom[n])) for n in xs) + ".", "",
              "| target | measured | |", "|---|---|---|",
              "| every enemy kind 1 to 17 appears | %s | %s |" % ("missing " + ", ".join(map(str, missing)) if missing else "all appear", mark(not missing)),
              "| something new at least every second map up to map 20 | %s | %s |" % (
                  "two maps running without news from map " + ", ".join(map(str, gaps)) if gaps else "no gap", mark(not gaps)),
              "| no map after map 3 above x2.5 | %s | %s |" % (", ".join("map %d %s" % (n, fmt_factor(headroom[n])) for n in over) or "none", mark(not over)),
              "| maps 20 to 22 at most x1.5 | %s | %s |" % (", ".join("map %d %s" % (n, fmt_factor(headroom[n])) for n in late) or "none", mark(not late)),
              "| every tower kind in the reference bot's winning build on 3 maps or more | %s | %s |" % (
                  ", ".join("%s %d" % (k, build_maps[k]) for k in KINDS), mark(not few_builds)),
              "| no one-kind player three-stars (4 of 5 seeds) more than 3 of maps 8 to 22 | %s | %s |" % (
                  ", ".join("%s %d" % (k, only_three[k]) for k in KINDS), mark(not single)),
              "| no two maps share a wave list | %s | %s |" % (", ".join("%d and %d" % p for p in shared) or "none shared", mark(not shared)),
              "| reference three stars on 4 of 5 seeds on every map | %s | %s |" % (
                  "short on " + ", ".join(map(str, ref_short)) if ref_short else "every map", mark(not ref_short)),
              "| the idle bot loses every map | %s | %s |" % ("won on " + ", ".join(map(str, idle_won)) if idle_won else "lost every map", mark(not idle_won)),
              ""]
    with open(os.path.join(root, "docs", "balance.md"), "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
