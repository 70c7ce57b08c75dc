#include "gaze/fixationdetection.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string>

namespace rira {

namespace {

    // Times and angles computed from decimal inputs are compared with this much slack, so that a
    // window of "20 ms" holds the samples 10 ms either side of 100 Hz data.
    constexpr double kTimeSlack = 1e-9; // seconds
    constexpr double kAngleSlack = 1e-9; // degrees

    constexpr double kDeg = 180.0 / std::numbers::pi;

    bool containsNoCase(std::string_view text, std::string_view word)
    {
        const auto it = std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
        return it != text.end();
    }

    // The samples as the detectors see them: usable or a gap, with the position both normalised
    // and as a direction from the camera (on the plane one unit in front of it).
    struct Prepared {
        std::vector<char> usable;
        std::vector<double> t, x, y;
        std::vector<double> px, py; // direction (px, py, 1)
    };

    Prepared prepare(const std::vector<GazeSample>& samples, const FixationDetectionSettings& s)
    {
        Prepared p;
        const std::size_t n = samples.size();
        p.usable.resize(n);
        p.t.resize(n);
        p.x.resize(n);
        p.y.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const GazeSample& g = samples[i];
            p.t[i] = g.time;
            p.x[i] = g.x;
            p.y[i] = g.y;
            p.usable[i] = g.valid && std::isfinite(g.x) && std::isfinite(g.y) && std::isfinite(g.time)
                && (!g.confidence || *g.confidence >= s.minConfidence);
        }
        return p;
    }

    void project(Prepared& p, const FixationDetectionSettings& s)
    {
        const double kx = 2.0 * std::tan(s.fieldOfViewXDeg / kDeg / 2.0);
        const double ky = 2.0 * std::tan(s.fieldOfViewYDeg / kDeg / 2.0);
        const std::size_t n = p.t.size();
        p.px.resize(n);
        p.py.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            p.px[i] = (p.x[i] - 0.5) * kx;
            p.py[i] = (p.y[i] - 0.5) * ky;
        }
    }

    double angleBetween(double ax, double ay, double bx, double by)
    {
        // atan2 of the cross and dot products stays exact for small angles, where acos does not.
        const double cx = ay - by; // (ax, ay, 1) × (bx, by, 1)
        const double cy = bx - ax;
        const double cz = ax * by - ay * bx;
        const double cross = std::sqrt(cx * cx + cy * cy + cz * cz);
        const double dot = ax * bx + ay * by + 1.0;
        return std::atan2(cross, dot) * kDeg;
    }

    GazeFixation fixationOf(
        double start, double end, double sumX, double sumY, std::size_t count, FixationSource source)
    {
        GazeFixation f;
        f.start = start;
        f.end = end;
        f.x = sumX / static_cast<double>(count);
        f.y = sumY / static_cast<double>(count);
        f.source = source;
        return f;
    }

    // Step 1 of I-VT: short runs of gaps take the positions on the line between their neighbours.
    void fillGaps(Prepared& p, double maxGap)
    {
        const std::size_t n = p.t.size();
        std::size_t last = n; // the last usable sample seen
        for (std::size_t i = 0; i < n; ++i) {
            if (!p.usable[i])
                continue;
            if (last != n && i > last + 1 && p.t[i] - p.t[last] <= maxGap + kTimeSlack) {
                const double span = p.t[i] - p.t[last];
                for (std::size_t k = last + 1; k < i; ++k) {
                    const double f = span > 0 ? (p.t[k] - p.t[last]) / span : 0.0;
                    p.x[k] = p.x[last] + f * (p.x[i] - p.x[last]);
                    p.y[k] = p.y[last] + f * (p.y[i] - p.y[last]);
                    p.usable[k] = 1;
                }
            }
            last = i;
        }
    }

    struct Run {
        std::size_t first = 0, last = 0;
        double sumX = 0, sumY = 0;
        std::size_t count = 0;
    };

    std::vector<GazeFixation> detectIvt(Prepared& p, const FixationDetectionSettings& s)
    {
        const std::size_t n = p.t.size();
        fillGaps(p, s.maxGapFillSeconds);
        project(p, s);

        // bad[k]: gaps among the first k samples; hole[k]: time holes between samples before k.
        // "Sample k is after a hole" when it lies more than the longest filled gap after k − 1.
        std::vector<std::size_t> bad(n + 1, 0), hole(n + 1, 0);
        for (std::size_t k = 0; k < n; ++k) {
            bad[k + 1] = bad[k] + (p.usable[k] ? 0 : 1);
            const bool after = k > 0 && !(p.t[k] - p.t[k - 1] <= s.maxGapFillSeconds + kTimeSlack);
            hole[k + 1] = hole[k] + (after ? 1 : 0);
        }
        const auto clean = [&](std::size_t lo, std::size_t hi) { // samples lo..hi, no gap, no hole
            return bad[hi + 1] == bad[lo] && hole[hi + 1] == hole[lo + 1];
        };

        const double half = s.velocityWindowSeconds / 2.0 + kTimeSlack;
        std::vector<Run> runs;
        bool inRun = false;
        std::size_t lo = 0, hi = 0;
        for (std::size_t i = 0; i < n; ++i) {
            while (p.t[lo] < p.t[i] - half)
                ++lo;
            hi = std::max(hi, i);
            while (hi + 1 < n && p.t[hi + 1] <= p.t[i] + half)
                ++hi;
            std::size_t a = lo, b = hi;
            if (a == i && b == i) { // too slow a tracker for the window: take the neighbours
                a = i > 0 ? i - 1 : i;
                b = i + 1 < n ? i + 1 : i;
            }
            bool fixation = false;
            if (p.usable[i] && b > a && clean(a, b) && p.t[b] > p.t[a]) {
                const double v = angleBetween(p.px[a], p.py[a], p.px[b], p.py[b]) / (p.t[b] - p.t[a]);
                fixation = v <= s.velocityThresholdDegPerSecond;
            }
            if (fixation && inRun && !clean(runs.back().last, i))
                inRun = false; // a hole between two fixation samples ends the fixation
            if (!fixation) {
                inRun = false;
                continue;
            }
            if (!inRun) {
                runs.push_back(Run { i, i, 0, 0, 0 });
                inRun = true;
            }
            Run& r = runs.back();
            r.last = i;
            r.sumX += p.x[i];
            r.sumY += p.y[i];
            ++r.count;
        }

        // Step 4: merge neighbours close in time and place.
        std::vector<Run> merged;
        const double kx = 2.0 * std::tan(s.fieldOfViewXDeg / kDeg / 2.0);
        const double ky = 2.0 * std::tan(s.fieldOfViewYDeg / kDeg / 2.0);
        const auto direction = [&](const Run& r) {
            const double c = static_cast<double>(r.count);
            return std::pair { (r.sumX / c - 0.5) * kx, (r.sumY / c - 0.5) * ky };
        };
        for (const Run& r : runs) {
            if (!merged.empty()) {
                Run& m = merged.back();
                const auto [mx, my] = direction(m);
                const auto [rx, ry] = direction(r);
                if (p.t[r.first] - p.t[m.last] <= s.mergeMaxTimeSeconds + kTimeSlack
                    && angleBetween(mx, my, rx, ry) <= s.mergeMaxAngleDeg + kAngleSlack) {
                    m.last = r.last;
                    m.sumX += r.sumX;
                    m.sumY += r.sumY;
                    m.count += r.count;
                    continue;
                }
            }
            merged.push_back(r);
        }

        // Step 5: drop the short ones.
        std::vector<GazeFixation> out;
        for (const Run& r : merged) {
            if (p.t[r.last] - p.t[r.first] + kTimeSlack < s.ivtMinDurationSeconds)
                continue;
            out.push_back(
                fixationOf(p.t[r.first], p.t[r.last], r.sumX, r.sumY, r.count, FixationSource::IVT));
        }
        return out;
    }

    std::vector<GazeFixation> detectIdt(Prepared& p, const FixationDetectionSettings& s)
    {
        project(p, s);
        const std::size_t n = p.t.size();
        std::vector<double> ax(n), ay(n); // each axis' angle from the picture's centre
        for (std::size_t i = 0; i < n; ++i) {
            ax[i] = std::atan(p.px[i]) * kDeg;
            ay[i] = std::atan(p.py[i]) * kDeg;
        }
        const double limit = s.dispersionThresholdDeg + kAngleSlack;
        const bool capped = s.idtMaxDurationSeconds > 0;

        std::vector<GazeFixation> out;
        std::size_t i = 0;
        while (i < n) {
            if (!p.usable[i]) {
                ++i;
                continue;
            }
            // The shortest window from i lasting the minimum duration.
            double minX = ax[i], maxX = ax[i], minY = ay[i], maxY = ay[i];
            std::size_t j = i;
            std::size_t gapAt = n;
            while (p.t[j] - p.t[i] + kTimeSlack < s.idtMinDurationSeconds) {
                if (j + 1 >= n)
                    break;
                ++j;
                if (!p.usable[j]) {
                    gapAt = j;
                    break;
                }
                minX = std::min(minX, ax[j]);
                maxX = std::max(maxX, ax[j]);
                minY = std::min(minY, ay[j]);
                maxY = std::max(maxY, ay[j]);
            }
            if (gapAt != n) {
                i = gapAt + 1;
                continue;
            }
            if (p.t[j] - p.t[i] + kTimeSlack < s.idtMinDurationSeconds)
                break; // the samples left are too short for a window
            if (capped && p.t[j] - p.t[i] > s.idtMaxDurationSeconds + kTimeSlack)
                break; // cannot happen with checked settings: the cap is at least the minimum
            if ((maxX - minX) + (maxY - minY) > limit) {
                ++i;
                continue;
            }
            while (j + 1 < n && p.usable[j + 1]
                && (!capped || p.t[j + 1] - p.t[i] <= s.idtMaxDurationSeconds + kTimeSlack)) {
                const double nMinX = std::min(minX, ax[j + 1]), nMaxX = std::max(maxX, ax[j + 1]);
                const double nMinY = std::min(minY, ay[j + 1]), nMaxY = std::max(maxY, ay[j + 1]);
                if ((nMaxX - nMinX) + (nMaxY - nMinY) > limit)
                    break;
                minX = nMinX;
                maxX = nMaxX;
                minY = nMinY;
                maxY = nMaxY;
                ++j;
            }
            double sumX = 0, sumY = 0;
            for (std::size_t k = i; k <= j; ++k) {
                sumX += p.x[k];
                sumY += p.y[k];
            }
            out.push_back(fixationOf(p.t[i], p.t[j], sumX, sumY, j - i + 1, FixationSource::IDT));
            i = j + 1;
        }
        return out;
    }

    bool nonNegative(double v)
    {
        return std::isfinite(v) && v >= 0;
    }

} // namespace

FieldOfView DefaultFieldOfView(std::string_view kind)
{
    // Each value beside the maker's document that states it, where one was found.
    if (containsNoCase(kind, "Glasses 2"))
        // No source found: no Tobii document stating the Glasses 2 scene camera's horizontal and
        // vertical field of view could be found; kept as it was.
        return { 82.0, 52.0 };
    if (containsNoCase(kind, "Glasses 3") || containsNoCase(kind, "Pro Lab"))
        // No source found: no Tobii document stating the Glasses 3 scene camera's horizontal and
        // vertical field of view could be found; kept as it was.
        return { 95.0, 63.0 };
    if (containsNoCase(kind, "Invisible"))
        // No source found: Pupil Labs' "Data Streams" page for Invisible
        // (docs.pupil-labs.com/invisible/explainers/data-streams) states the scene picture's size,
        // 1088 x 1080, but no field of view was found in the makers' documentation; kept as it was.
        return { 82.0, 82.0 };
    if (containsNoCase(kind, "Neon") || containsNoCase(kind, "Pupil Cloud"))
        // Pupil Labs, Neon documentation, "Data Streams", Scene Video: 1600 x 1200 px "with a field
        // of view of 103°x77°" (docs.pupil-labs.com/neon/data-collection/data-streams).
        return { 103.0, 77.0 };
    if (containsNoCase(kind, "Pupil"))
        // No source found: no Pupil Labs document stating the Core world camera's horizontal and
        // vertical field of view (wide-angle lens, 1280 x 720) could be found; kept as it was.
        return { 99.0, 53.0 };
    // No tracker named (a plain gaze table): no maker to ask; a middling wide scene camera.
    return { 90.0, 60.0 };
}

FixationDetectionSettings DefaultDetectionSettings(std::string_view kind)
{
    FixationDetectionSettings s;
    const FieldOfView f = DefaultFieldOfView(kind);
    s.fieldOfViewXDeg = f.xDeg;
    s.fieldOfViewYDeg = f.yDeg;
    return s;
}

std::string CheckDetectionSettings(const FixationDetectionSettings& s)
{
    const auto fov = [](double v) { return std::isfinite(v) && v > 0 && v < 180; };
    if (!fov(s.fieldOfViewXDeg) || !fov(s.fieldOfViewYDeg))
        return "the field of view must be more than 0° and less than 180° each way";
    if (!std::isfinite(s.minConfidence))
        return "the confidence threshold must be a number";
    if (s.method == FixationDetectionSettings::Method::IVT) {
        if (!nonNegative(s.maxGapFillSeconds))
            return "the longest gap to fill must not be negative";
        if (!nonNegative(s.velocityWindowSeconds))
            return "the velocity window must not be negative";
        if (!nonNegative(s.velocityThresholdDegPerSecond))
            return "the velocity threshold must not be negative";
        if (!nonNegative(s.mergeMaxTimeSeconds) || !nonNegative(s.mergeMaxAngleDeg))
            return "the merge limits must not be negative";
        if (!nonNegative(s.ivtMinDurationSeconds))
            return "the minimum fixation duration must not be negative";
    } else {
        if (!nonNegative(s.dispersionThresholdDeg))
            return "the dispersion threshold must not be negative";
        if (!nonNegative(s.idtMinDurationSeconds))
            return "the minimum fixation duration must not be negative";
        if (!nonNegative(s.idtMaxDurationSeconds)
            || (s.idtMaxDurationSeconds > 0 && s.idtMaxDurationSeconds < s.idtMinDurationSeconds))
            return "the maximum fixation duration must be 0 (none) or at least the minimum";
    }
    return {};
}

std::vector<GazeFixation> DetectFixations(
    const std::vector<GazeSample>& samples, const FixationDetectionSettings& settings)
{
    if (samples.empty() || !CheckDetectionSettings(settings).empty())
        return {};
    Prepared p = prepare(samples, settings);
    std::vector<GazeFixation> out = settings.method == FixationDetectionSettings::Method::IVT
        ? detectIvt(p, settings)
        : detectIdt(p, settings);
    for (std::size_t k = 0; k < out.size(); ++k)
        out[k].id = static_cast<std::int64_t>(k) + 1;
    return out;
}

} // namespace rira
