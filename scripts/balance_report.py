#!/usr/bin/env python3
"""Balance report: reads the bot battles' traces and writes docs/balance.md with its plots.

Usage: balance_report.py ROOT RUNS_DIR (scripts/balance.sh runs the battles first).
"""
import glob
import json
import os
import re
import statistics
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

BOTS = ("reference", "idle")
SEEDS = (1, 2, 3, 4, 5)


def read_run(path, map_index):
    """The outcome of one battle and its health and money over time."""
    run = {"times": [], "health": [], "money": [], "state": {}, "prefs": {}, "spent": 0}
    with open(path) as f:
        for line in f:
            j = json.loads(line)
            if "state" in j:
                s = j["state"]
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
    run["decided"] = bool(s.get("isEndGame"))
    run["stars"] = run["prefs"].get("NumberStar%d" % map_index, 0)
    run["left"] = s.get("helth", 0)
    run["unspent"] = s.get("money", 0)
    m = re.match(r"WAVE (\d+)/(\d+)", s.get("wave", ""))
    run["wave"], run["waves"] = (int(m.group(1)), int(m.group(2))) if m else (0, 0)
    return run


def outcome(r):
    if not r["decided"]:
        return "undecided"
    return "won" if r["won"] else "lost"


def main():
    root, runs_dir = sys.argv[1], sys.argv[2]
    maps = []
    for path in sorted(glob.glob(os.path.join(root, "data", "maps", "map[0-9][0-9].json"))):
        with open(path) as f:
            maps.append(json.load(f))
    runs = {}
    for n in range(1, len(maps) + 1):
        for bot in BOTS:
            for seed in SEEDS:
                path = os.path.join(runs_dir, "map%02d_%s_%d.jsonl" % (n, bot, seed))
                if os.path.exists(path):
                    runs[(n, bot, seed)] = read_run(path, n)

    out_dir = os.path.join(root, "docs", "balance")
    os.makedirs(out_dir, exist_ok=True)

    # Health and money over time on every map: the reference player and the idle one, seed 1.
    cols = 4
    rows = (len(maps) + cols - 1) // cols
    fig, axes = plt.subplots(rows, cols, figsize=(4 * cols, 2.6 * rows), squeeze=False)
    for i, m in enumerate(maps):
        n = i + 1
        ax = axes[i // cols][i % cols]
        ax2 = ax.twinx()
        for bot, style in (("reference", "-"), ("idle", ":")):
            r = runs.get((n, bot, 1))
            if not r:
                continue
            ax.plot(r["times"], r["health"], style, color="#c0392b", label="health (%s)" % bot)
            ax2.plot(r["times"], r["money"], style, color="#b7950b", label="money (%s)" % bot)
        ax.set_title("Map %d: %s" % (n, m["name"]), fontsize=9)
        ax.set_ylim(0, max(31, m.get("helth", 30) + 1))
        ax.tick_params(labelsize=7)
        ax2.tick_params(labelsize=7)
        if i == 0:
            ax.legend(fontsize=6, loc="lower left")
            ax2.legend(fontsize=6, loc="upper right")
    for j in range(len(maps), rows * cols):
        axes[j // cols][j % cols].axis("off")
    fig.suptitle("Health (red) and money (gold) over simulated seconds; solid: reference bot, dotted: idle bot (seed 1)")
    fig.tight_layout()
    fig.savefig(os.path.join(out_dir, "health_money.png"), dpi=80)
    plt.close(fig)

    # The difficulty curve: the reference player's spare money and health left, and where the idle one falls.
    xs = list(range(1, len(maps) + 1))
    spare, left, fall = [], [], []
    for n in xs:
        ref = [runs[(n, "reference", s)] for s in SEEDS if (n, "reference", s) in runs]
        idle = [runs[(n, "idle", s)] for s in SEEDS if (n, "idle", s) in runs]
        spare.append(statistics.mean(r["unspent"] / max(1, r["unspent"] + r["spent"]) * 100 for r in ref) if ref else 0)
        left.append(statistics.mean(r["left"] for r in ref) if ref else 0)
        fall.append(statistics.mean(r["wave"] / max(1, r["waves"]) * 100 for r in idle if not r["won"]) if idle else 0)
    fig, ax = plt.subplots(figsize=(9, 4))
    ax.plot(xs, spare, "o-", color="#b7950b", label="reference: money unspent at the end, % of all it had")
    ax.plot(xs, left, "s-", color="#c0392b", label="reference: health left")
    ax.plot(xs, fall, "^--", color="#566573", label="idle: wave where it falls, % of the map's waves")
    # Straight-line trends of the reference player's two curves over the campaign.
    import numpy  # comes with matplotlib
    for values, colour in ((spare, "#b7950b"), (left, "#c0392b")):
        slope, offset = numpy.polyfit(xs, values, 1)
        ax.plot(xs, [slope * x + offset for x in xs], ":", color=colour, alpha=0.7)
    trend = numpy.polyfit(xs, spare, 1)[0]
    ax.set_xlabel("map")
    ax.set_xticks(xs)
    ax.grid(alpha=0.3)
    ax.legend(fontsize=8)
    ax.set_title("Difficulty across the campaign (mean over five seeds)")
    fig.tight_layout()
    fig.savefig(os.path.join(out_dir, "difficulty.png"), dpi=90)
    plt.close(fig)

    lines = ["# Balance report", "",
             "Written by `scripts/balance.sh`: both bots of `brakmoor-sim --bot` on every map over seeds 1 to 5, each from a "
             "fresh profile. The reference bot is a competent player; the idle bot places two miniguns and never upgrades. "
             "Three stars need every point of the map's health kept.", "",
             "![Difficulty across the campaign](balance/difficulty.png)", "",
             "Dotted lines: straight-line trends of the reference bot's spare money (%+.2f points a map) and health left." % trend, "",
             "## The campaign", "",
             "| map | name | ground | road groups | waves | start money | health | reference: 3-star wins | reference: spare money | idle: falls at wave |",
             "|---|---|---|---|---|---|---|---|---|---|"]
    for i, m in enumerate(maps):
        n = i + 1
        ref = [runs[(n, "reference", s)] for s in SEEDS if (n, "reference", s) in runs]
        idle = [runs[(n, "idle", s)] for s in SEEDS if (n, "idle", s) in runs]
        wins3 = sum(1 for r in ref if r["won"] and r["stars"] == 3)
        spare_money = statistics.mean(r["unspent"] for r in ref) if ref else 0
        falls = [r["wave"] for r in idle if not r["won"]]
        fall_text = ("%d to %d" % (min(falls), max(falls)) if min(falls) != max(falls) else str(falls[0])) if falls else "never"
        idle_wins = sum(1 for r in idle if r["won"])
        if idle_wins:
            fall_text += " (won %d of %d)" % (idle_wins, len(idle))
        lines.append("| %d | %s | %s | %d | %d | %d | %d | %d of %d | %.0f | %s of %d |" % (
            n, m["name"], m.get("ground", "grass"), len(m["roads"]), len(m["waves"]), m.get("setMoney", 120), m.get("helth", 30),
            wins3, len(ref), spare_money, fall_text, len(m["waves"])))
    lines += ["", "![Health and money over time](balance/health_money.png)", "", "## Every battle", ""]
    for i, m in enumerate(maps):
        n = i + 1
        lines += ["### Map %d: %s" % (n, m["name"]), "",
                  "| bot | seed | outcome | stars | health left | money spent | money unspent | last wave |",
                  "|---|---|---|---|---|---|---|---|"]
        for bot in BOTS:
            for seed in SEEDS:
                r = runs.get((n, bot, seed))
                if not r:
                    continue
                lines.append("| %s | %d | %s | %d | %d | %d | %d | %d of %d |" % (
                    bot, seed, outcome(r), r["stars"], r["left"], r["spent"], r["unspent"], r["wave"], r["waves"]))
        lines.append("")
    with open(os.path.join(root, "docs", "balance.md"), "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
