#!/usr/bin/env python3
"""Fits per-label calibration moves for band-limited sound, and judges them.

Reads the rows bench_sound_recordings writes with KORVESSAN_SOUND_LOGITS
(each sounding second of a half at each band: its labelled kind, the kind
the program heard, its window's reach as SoundModel::reach measures it, and
every label's logit before calibration) and fits, for each label, how much
its offset in SoundModel.cpp's calibration() moves for a sound reaching 8 and
4 kHz. A second's moves blend the two by its reach: none at 16 kHz and above,
the 8 kHz moves at 11 kHz, the 4 kHz moves at 6 kHz and below, linearly
between (--anchors). Its kind is decided as SoundModel::confidences decides
it (the labels' shares summed by kind, a sound two kinds make split as the
rest of the second is, each kind's likeliest label carrying its share), and
a second the voice rule made speech stays speech. The fit minimises the
labelled kind's negative log share plus a pull of every move toward zero,
so a label the rows say little about stays where it is.

  fit_band_calibration.py LOGITS.tsv [--pull 1e-3 1e-4 ...] [--cv] [--table]
  fit_band_calibration.py LOGITS.tsv --whole [--pull ...] [--cv] [--table]

--whole fits calibration() itself instead: one offset per label at every
band, from none (or, with --from-today, from today's offsets and pulled
toward them), so that each second's labelled kind comes out, with the same
cap; --table then prints its rows {label, offset}.
Only the tuning half's rows are read: a row of any other half is an error.

prints the kinds right per band and per kind with the calibration as it is
and with each pull's moves; --cv also judges each package's seconds by
moves fitted without that package, as a package never met would be heard;
--table prints the best pull's moves as C++ rows {label, {at 8, at 4}}.
"""
import argparse
import re
import sys
from pathlib import Path

import numpy as np

ROOT = Path(__file__).resolve().parent.parent
MODEL = (ROOT / "src/media/sound/SoundModel.cpp").read_text()
STUDY = (ROOT / "src/media/studies/VideoStudying.cpp").read_text()
KINDS = ["speech", "laughter", "music", "applause", "wind", "traffic", "silence", "none"]


def table(name, text):
    body = text[text.index(name + "() {"):]
    body = body[: body.index("};")]
    return body


def calibration():
    return {k: float(v) for k, v in re.findall(r'\{"(\w+)",\s*(-?[\d.]+)\}', table("calibration", MODEL))}


def instruments():
    return set(re.findall(r'\{"(\w+)",\s*"', table("instrumentNames", STUDY)))


def partnered(name):
    return set(re.findall(r'"(\w+)"', table(name, MODEL)))


def kind(label):
    # The index's kind of a label, as SoundIndexer::kind names it.
    l = label.lower()
    has = lambda words: any(w in l for w in words)
    if l == "silence":
        return "silence"
    if has(["laugh"]) or l in ("giggling", "chuckle_chortle", "snicker"):
        return "laughter"
    if l in ("speech", "conversation", "narration_monologue", "shout", "yell", "whispering", "babbling",
             "battle_cry", "children_shouting", "screaming", "crowd"):
        return "speech"
    if has(["applause"]) or l in ("clapping", "cheering", "finger_snapping"):
        return "applause"
    if has(["wind"]) or l == "rustling_leaves":
        return "wind"
    if has(["traffic", "car", "vehicle", "truck", "bus", "motorcycle", "engine", "siren"]) or l == "horn" \
            or has(["train"]):
        return "traffic"
    if has(["music", "guitar", "piano", "drum", "violin", "cello", "orchestra", "singing", "choir", "synthesizer",
            "bass", "trumpet", "saxophone", "flute", "organ", "harp", "ukulele", "banjo", "rapping", "humming"]) \
            or l == "hip_hop_music":
        return "music"
    return None


ANCHORS = [16000.0, 11000.0, 6000.0]
CROWD = set(re.findall(r'"(\w+)"', table("crowdOnANarrowBand", MODEL)))
GAIN, WIDE, NARROW = (float(re.search(name + r" = ([\d.]+)", MODEL).group(1))
                      for name in ("narrowCrowdGain", "wideReach", "narrowReach"))
AMONG = int(re.search(r"crowdAmongFirst = (\d+)", MODEL).group(1))


def shares(reach):
    # The shares of the 8 and of the 4 kHz moves at each reach.
    full, eight, four = ANCHORS
    r = np.asarray(reach, dtype=float)
    to8 = np.where(r >= full, 0, np.where(r >= eight, (full - r) / (full - eight),
                                          np.where(r > four, (r - four) / (eight - four), 0)))
    to4 = np.where(r >= eight, 0, np.where(r > four, (eight - r) / (eight - four), 1))
    return to8, to4


def crowdGain(L, logit, reach):
    # The gain SoundModel::confidences gives the crowd's labels on a narrow
    # band, only where the model already hears a crowd among its first ten.
    cols = [i for i, l in enumerate(L.ids) if l in CROWD]
    if not cols:
        return logit
    crowd = logit[:, cols].max(axis=1)
    above = (logit > crowd[:, None]).sum(axis=1)
    narrow = np.clip((WIDE - np.asarray(reach, dtype=float)) / (WIDE - NARROW), 0, 1) * (above < AMONG)
    out = logit.copy()
    out[:, cols] += (GAIN * narrow)[:, None]
    return out


class Labels:
    def __init__(self, ids):
        cal, inst = calibration(), instruments()
        played, cheered = partnered("playedToo"), partnered("cheeredToo")
        self.ids = ids
        self.bias = np.array([cal.get(i, 0.0) for i in ids])
        group, named, partner = [], [], []
        for i in ids:
            own = kind(i)
            g = KINDS.index(own) if own else 7
            if i in inst and own is None:
                g = KINDS.index("music")
            group.append(g)
            named.append(own is not None or g == 7)
            p = -1
            if i in played and g != KINDS.index("music"):
                p = KINDS.index("music")
            if i in cheered and g == KINDS.index("speech"):
                p = KINDS.index("applause")
            partner.append(p)
        self.group, self.named, self.partner = np.array(group), np.array(named), np.array(partner)
        self.member = np.zeros((len(ids), 8))
        self.member[np.arange(len(ids)), self.group] = 1
        self.member[self.partner >= 0] = 0
        self.partnered = np.where(self.partner >= 0)[0]


def kindShares(L, logit):
    z = logit - logit.max(axis=1, keepdims=True)
    p = np.exp(z)
    p /= p.sum(axis=1, keepdims=True)
    rest = p @ L.member
    weight = np.repeat(L.member[None], len(p), axis=0)  # seconds × labels × kinds
    for l in L.partnered:
        g, o = L.group[l], L.partner[l]
        around = rest[:, o] + rest[:, g]
        to = np.where(around > 0, rest[:, o] / np.maximum(around, 1e-300), 0)
        weight[:, l, o] = to
        weight[:, l, g] = 1 - to
    K = np.einsum("nl,nlk->nk", p, weight)
    return p, K, weight


def decide(L, logit):
    # The kind of the label the program would pick: each kind's likeliest
    # named label carries the kind's share; the rest keep their own.
    p, K, _ = kindShares(L, logit)
    c = p.copy()
    for g in range(8):
        cols = np.where((L.group == g) & L.named)[0]
        if len(cols) == 0:
            continue
        best = cols[np.argmax(p[:, cols], axis=1)]
        c[np.arange(len(p)), best] = K[:, g]
    top = np.argmax(c, axis=1)
    out = []
    for t in top:
        k = kind(L.ids[t])
        out.append(k if k else "none")
    return np.array(out)


def load(path):
    rows = [line.rstrip("\n").split("\t") for line in open(path)]
    head, rows = rows[0], rows[1:]
    ids = head[6:]
    band = np.array([r[0] for r in rows])
    rec = np.array([r[1] for r in rows])
    truth = np.array([r[2] for r in rows])
    heard = np.array([r[4] for r in rows])
    reach = np.array([float(r[5]) for r in rows])
    logit = np.array([[float(v) for v in r[6:]] for r in rows])
    return ids, band, rec, truth, heard, reach, logit


def report(name, band, truth, said):
    out = [name]
    for b in ("full band", "8 kHz", "4 kHz"):
        m = band == b
        line = f"  {b:9} all {100 * np.mean(said[m] == truth[m]):5.1f} %"
        for k in KINDS:
            mk = m & (truth == k)
            if mk.any():
                line += f"  {k} {np.sum(said[mk] == k)}/{mk.sum()}"
        out.append(line)
    print("\n".join(out))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("logits")
    ap.add_argument("--pull", type=float, nargs="*", default=[0.3, 0.1, 0.03, 0.01])
    ap.add_argument("--balanced", action="store_true", help="weigh each kind's seconds alike")
    ap.add_argument("--cap", type=float, default=2.0, help="the most a label's whole offset may be")
    ap.add_argument("--table", action="store_true")
    ap.add_argument("--evidence", type=int, default=0, help="move only labels among the three likeliest of this many seconds")
    ap.add_argument("--by-kind", action="store_true", help="move every label of a kind alike")
    ap.add_argument("--cv", action="store_true", help="also judge each package by moves fitted without it")
    ap.add_argument("--anchors", type=float, nargs=3, help="the reach (Hz) of full band, 8 kHz and 4 kHz")
    ap.add_argument("--whole", action="store_true", help="fit calibration() itself, one offset per label")
    ap.add_argument("--steps", type=int, default=400, help="steps of the --whole fit")
    ap.add_argument("--speech-weight", type=float, default=1.0,
                    help="how much more a speech second weighs in the --whole fit: a voice's second lost is words lost")
    ap.add_argument("--from-today", action="store_true",
                    help="start the --whole fit from today's calibration and pull toward it, not toward none")
    a = ap.parse_args()
    if a.anchors:
        ANCHORS[:] = a.anchors
    ids, band, rec, truth, heard, reach, logit = load(a.logits)
    L = Labels(ids)
    manifest = [line.rstrip("\n").split("\t") for line in open(ROOT / "tests/media/sound/recordings/recordings.tsv")
                if line.strip() and not line.startswith("#")]
    of = {r[2]: r[1] for r in manifest}
    half = {r[2]: r[0] for r in manifest}
    others = sorted({r for r in rec if half.get(r) != "tuning"})
    if others:
        sys.exit(f"{len(others)} recordings of the rows aren't of the tuning half, such as {others[0]}: "
                 "only tuning rows are fitted on")
    package = np.array([of[r] for r in rec])
    if a.whole:
        return whole(a, L, ids, band, truth, heard, reach, logit, package)
    to8, to4 = shares(reach)
    today = crowdGain(L, logit + L.bias, reach)
    mine = decide(L, today)
    # The voice rule lifts speech where the model alone wouldn't: such a
    # second is taken to stay speech.
    lifted = (heard == "speech") & (mine != "speech")
    unexplained = np.sum((mine != heard) & ~lifted)
    print(f"{len(truth)} seconds; the voice rule lifted {lifted.sum()}; "
          f"{unexplained} decided otherwise than the program did")
    for b in ("full band", "8 kHz", "4 kHz"):
        m = band == b
        print(f"  reach at {b}: " + " ".join(f"{q}%={np.percentile(reach[m], q):.0f}" for q in (5, 25, 50, 75, 95)))

    def said(moves8, moves4):
        total8, total4 = np.clip(L.bias + moves8, -a.cap, a.cap), np.clip(L.bias + moves4, -a.cap, a.cap)
        b = L.bias[None] * (1 - to8 - to4)[:, None] + to8[:, None] * total8 + to4[:, None] * total4
        s = decide(L, crowdGain(L, logit + b, reach))
        return np.where(lifted, "speech", s)

    report("program (today's table)", band, truth, np.where(lifted, "speech", mine))
    t = np.array([KINDS.index(k) for k in truth])
    use = (to8 + to4) > 0
    weight = np.ones(len(t))
    if a.balanced:
        for k in set(t[use]):
            weight[t == k] = use.sum() / (len(set(t[use])) * np.sum(use & (t == k)))
    # With --by-kind every label of a kind moves alike: a few moves, each
    # with the evidence of all its kind's seconds.
    tie = L.member.copy()
    tie[L.partnered, L.group[L.partnered]] = 1
    if not a.by_kind:
        tie = np.eye(len(ids))
    if a.evidence:
        # Only labels among the three likeliest of enough band-limited
        # seconds move; the rest have too little to be fitted on.
        limited = (to8 + to4) > 0
        top3 = np.argsort(-today[limited], axis=1)[:, :3]
        counts = np.bincount(top3.ravel(), minlength=len(ids))
        free = np.where(counts >= a.evidence)[0]
        print(f"{len(free)} labels move: " + " ".join(ids[i] for i in free))
        tie = np.eye(len(ids))[:, free]

    def fit(pull, on):
        d8, d4 = np.zeros(tie.shape[1]), np.zeros(tie.shape[1])
        m8, v8, m4, v4 = (np.zeros(tie.shape[1]) for _ in range(4))
        rate = 0.05
        tt, l8, l4, lg, wt = t[on], to8[on], to4[on], logit[on], weight[on]
        total = wt[(l8 + l4) > 0].sum()
        for step in range(1, 601):
            D8, D4 = tie @ d8, tie @ d4
            b = L.bias[None] + l8[:, None] * D8 + l4[:, None] * D4
            p, K, w = kindShares(L, lg + b)
            A = w[np.arange(len(tt)), :, tt]  # each label's weight toward the labelled kind
            Kt = np.maximum(K[np.arange(len(tt)), tt], 1e-12)
            g = (p - A * p / Kt[:, None]) * (wt / total)[:, None]
            g8 = tie.T @ (l8[:, None] * g).sum(0) + 2 * pull * d8
            g4 = tie.T @ (l4[:, None] * g).sum(0) + 2 * pull * d4
            for D, G, M, V in ((d8, g8, m8, v8), (d4, g4, m4, v4)):
                M *= 0.9
                M += 0.1 * G
                V *= 0.999
                V += 0.001 * G * G
                D -= rate * (M / (1 - 0.9 ** step)) / (np.sqrt(V / (1 - 0.999 ** step)) + 1e-8)
        return tie @ d8, tie @ d4

    results = []
    for pull in a.pull:
        if a.cv:
            # Each package's seconds judged by moves fitted without them.
            held = np.empty(len(t), dtype=object)
            for pkg in sorted(set(package)):
                out = package == pkg
                D8, D4 = fit(pull, ~out)
                held[out] = said(D8, D4)[out]
            report(f"pull {pull}{' balanced' if a.balanced else ''}, each package fitted without it", band, truth,
                   held.astype(str))
        D8, D4 = fit(pull, np.ones(len(t), dtype=bool))
        s = said(D8, D4)
        print(f"largest moves: {np.abs(D8).max():.2f} at 8 kHz, {np.abs(D4).max():.2f} at 4 kHz")
        report(f"pull {pull}{' balanced' if a.balanced else ''}", band, truth, s)
        results.append((np.mean(s[band != "full band"] == truth[band != "full band"]), pull, D8.copy(), D4.copy()))
    if a.table:
        best = max(results, key=lambda r: r[0])
        _, pull, D8, D4 = best
        print(f"// pull {pull}")
        for i, l in enumerate(ids):
            m8 = np.clip(L.bias[i] + D8[i], -a.cap, a.cap) - L.bias[i]
            m4 = np.clip(L.bias[i] + D4[i], -a.cap, a.cap) - L.bias[i]
            if abs(m8) >= 0.005 or abs(m4) >= 0.005:
                print(f'{{"{l}", {{{m8:.2f}, {m4:.2f}}}}},')


def whole(a, L, ids, band, truth, heard, reach, logit, package):
    """Fits calibration() from none: one offset per label at every band."""
    mine = decide(L, crowdGain(L, logit + L.bias, reach))
    lifted = (heard == "speech") & (mine != "speech")
    print(f"{len(truth)} seconds; the voice rule lifted {lifted.sum()}; "
          f"{np.sum((mine != heard) & ~lifted)} decided otherwise than the program did")
    report("program (today's calibration)", band, truth, np.where(lifted, "speech", mine))
    t = np.array([KINDS.index(k) for k in truth])
    heardKinds = set(t)
    # A label of a kind the rows never hold is left as the model gives it.
    free = np.array([L.group[i] in heardKinds or (L.partner[i] >= 0 and L.partner[i] in heardKinds)
                     for i in range(len(ids))])
    start = L.bias.copy() if a.from_today else np.zeros(len(ids))
    # With --balanced each kind's seconds weigh alike, so a kind of few
    # seconds (speech, wind) counts as much as music's many.
    weight = np.ones(len(t))
    if a.balanced:
        for k in set(t):
            weight[t == k] = len(t) / (len(set(t)) * np.sum(t == k))
    weight[t == KINDS.index("speech")] *= a.speech_weight
    others = [i for i in L.partnered]

    def said(d):
        return np.where(lifted, "speech", decide(L, crowdGain(L, logit + np.clip(d, -a.cap, a.cap), reach)))

    def fit(pull, on):
        lg, tt, rc, wt = logit[on], t[on], reach[on], weight[on]
        wt = wt / wt.sum()
        d = start.copy()
        m, v = np.zeros(len(ids)), np.zeros(len(ids))
        base = L.member[:, tt].T.copy()  # each label's weight toward each second's labelled kind
        for step in range(1, a.steps + 1):
            z = crowdGain(L, lg + d, rc)
            z = z - z.max(axis=1, keepdims=True)
            p = np.exp(z)
            p /= p.sum(axis=1, keepdims=True)
            rest = p @ L.member
            A = base.copy()
            for l in others:
                g, o = L.group[l], L.partner[l]
                around = rest[:, o] + rest[:, g]
                to = np.where(around > 0, rest[:, o] / np.maximum(around, 1e-300), 0)
                A[:, l] = np.where(tt == o, to, np.where(tt == g, 1 - to, 0))
            K = np.maximum((p * A).sum(axis=1), 1e-12)
            grad = ((p - A * p / K[:, None]) * wt[:, None]).sum(axis=0) + 2 * pull * (d - start)
            grad[~free] = 0
            m = 0.9 * m + 0.1 * grad
            v = 0.999 * v + 0.001 * grad * grad
            d -= 0.05 * (m / (1 - 0.9 ** step)) / (np.sqrt(v / (1 - 0.999 ** step)) + 1e-8)
        return np.clip(d, -a.cap, a.cap)

    results = []
    for pull in a.pull:
        if a.cv:
            held = np.empty(len(t), dtype=object)
            for pkg in sorted(set(package)):
                out = package == pkg
                held[out] = said(fit(pull, ~out))[out]
            report(f"pull {pull}, each package fitted without it", band, truth, held.astype(str))
            results.append((np.mean(held.astype(str) == truth), pull))
        d = fit(pull, np.ones(len(t), dtype=bool))
        report(f"pull {pull}, fitted on every package", band, truth, said(d))
        if not a.cv:
            results.append((np.mean(said(d) == truth), pull))
        if a.table:
            print(f"// pull {pull}")
            for i, l in enumerate(ids):
                if abs(d[i]) >= 0.05:
                    print(f'{{"{l}", {d[i]:.2f}}},')
    best = max(results)
    print(f"best pull {best[1]}: {100 * best[0]:.1f} % of seconds right"
          + (" (each package judged without it)" if a.cv else ""))


if __name__ == "__main__":
    sys.exit(main())
