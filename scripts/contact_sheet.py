#!/usr/bin/env python3
"""Contact sheet: lays PNG screenshots out in a grid with their titles. Usage: contact_sheet.py OUT.png TITLE=FILE..."""
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.image as mpimg  # noqa: E402
import matplotlib.pyplot as plt  # noqa: E402


def main():
    out, items = sys.argv[1], [a.split("=", 1) for a in sys.argv[2:]]
    cols = 4
    rows = (len(items) + cols - 1) // cols
    fig, axes = plt.subplots(rows, cols, figsize=(4.27 * cols, 2.6 * rows), squeeze=False)
    for i, (title, path) in enumerate(items):
        ax = axes[i // cols][i % cols]
        ax.imshow(mpimg.imread(path))
        ax.set_title(title, fontsize=10)
    for ax in axes.flat:
        ax.axis("off")
    fig.tight_layout()
    fig.savefig(out, dpi=72)


if __name__ == "__main__":
    main()
