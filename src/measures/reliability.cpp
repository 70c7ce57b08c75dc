/*
 * Computes agreement between raters and summaries of number lists, as free functions that share no
 * state. The agreement functions first turn away input for which the statistic is undefined,
 * returning a Figure with a reason and no value, and then divide. Each works from plain counts or
 * sums gathered in one or more passes over its argument, which it leaves unchanged.
 */
#include "measures/reliability.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace rira {

Figure CohenKappa(const TwoByTwo& t)
{
    const std::int64_t n = t.total();
    if (n == 0)
        return { std::nullopt, QStringLiteral("no items to judge") };
    const std::int64_t yesA = t.bothYes + t.aYesBNo;
    const std::int64_t yesB = t.bothYes + t.aNoBYes;
    const std::int64_t noA = n - yesA;
    const std::int64_t noB = n - yesB;
    // Decided on the whole counts, before any division: here pe would be 1 and the formula 0 / 0.
    // Raters who are constant but opposite pass this test, since their pe is 0.
    if ((yesA == n && yesB == n) || (noA == n && noB == n)) {
        return { std::nullopt,
            QStringLiteral("both raters answered %1 for every one of the %2 items, so agreement by chance is "
                           "certain")
                .arg(yesA == n ? QLatin1String("yes") : QLatin1String("no"))
                .arg(n) };
    }
    const double nn = static_cast<double>(n);
    const double po = static_cast<double>(t.bothYes + t.bothNo) / nn;
    // The counts are converted before they are multiplied, so large tables cannot overflow the
    // 64-bit integers.
    const double pe = (static_cast<double>(yesA) * static_cast<double>(yesB)
                          + static_cast<double>(noA) * static_cast<double>(noB))
        / (nn * nn);
    // With bothYes 20, aYesBNo 5, aNoBYes 10 and bothNo 15, po is 35 / 50 = 0.7, pe is (25 * 30 +
    // 25 * 20) / 2500 = 0.5 and kappa is 0.2 / 0.5 = 0.4.
    Figure f { (po - pe) / (1.0 - pe), {} };
    auto constant = [&](std::int64_t yes) { return yes == 0 || yes == n; };
    if (constant(yesA) || constant(yesB)) {
        // When both raters are constant with opposite answers, the note names A.
        const char* who = constant(yesA) ? "A" : "B";
        const char* how = (constant(yesA) ? yesA : yesB) == n ? "yes" : "no";
        f.note = QStringLiteral("rater %1 answered %2 for every item, so kappa is 0 whatever the other did")
                     .arg(QLatin1String(who), QLatin1String(how));
    }
    return f;
}

Figure CohenKappaNominal(const std::vector<std::pair<QString, QString>>& judgements)
{
    const std::size_t n = judgements.size();
    if (n == 0)
        return { std::nullopt, QStringLiteral("no items to judge") };
    std::map<QString, std::pair<std::int64_t, std::int64_t>> counts; // category: A's, B's
    std::int64_t same = 0;
    for (const auto& [a, b] : judgements) {
        // operator[] starts a new category at 0 for both raters, so one that a single rater used
        // stays in the map with a zero count and adds nothing to pe.
        ++counts[a].first;
        ++counts[b].second;
        same += a == b ? 1 : 0;
    }
    const double nn = static_cast<double>(n);
    // One category in the map means that both raters used it for every item, which makes pe 1 and
    // the division below 0 / 0.
    if (counts.size() == 1) {
        return { std::nullopt,
            QStringLiteral("both raters chose \"%1\" for every one of the %2 items, so agreement by chance is "
                           "certain")
                .arg(counts.begin()->first)
                .arg(n) };
    }
    double pe = 0;
    for (const auto& [category, c] : counts)
        pe += (static_cast<double>(c.first) / nn) * (static_cast<double>(c.second) / nn);
    const double po = static_cast<double>(same) / nn;
    return { (po - pe) / (1.0 - pe), {} };
}

Figure IntraclassCorrelation21(const std::vector<std::vector<double>>& ratings)
{
    const std::size_t n = ratings.size();
    if (n < 2)
        return { std::nullopt, QStringLiteral("needs at least 2 rated items, has %1").arg(n) };
    const std::size_t k = ratings.front().size();
    if (k < 2)
        return { std::nullopt, QStringLiteral("needs at least 2 raters") };
    // The loops below index every row up to k, so a shorter row would be read past its end.
    for (const auto& row : ratings) {
        if (row.size() != k)
            return { std::nullopt, QStringLiteral("every item needs a value from every rater") };
    }
    // Every value the same: no variance at all, so nothing to share.
    const double first = ratings.front().front();
    if (std::all_of(ratings.begin(), ratings.end(), [first](const std::vector<double>& row) {
            return std::all_of(row.begin(), row.end(), [first](double x) { return x == first; });
        }))
        return { std::nullopt, QStringLiteral("every value is the same, so there is no variance to share") };

    // The sums of squares from values centred on their grand mean, and the residual summed from
    // its own terms (x − row mean − column mean + grand mean) rather than left over from a
    // subtraction of totals: values that differ by a millionth of their size keep their digits.
    const double dn = static_cast<double>(n);
    const double dk = static_cast<double>(k);
    double sum = 0;
    for (const auto& row : ratings) {
        for (double x : row)
            sum += x;
    }
    const double grand = sum / (dn * dk);
    std::vector<double> rowMean(n, 0.0); // centred
    std::vector<double> colMean(k, 0.0); // centred
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < k; ++j) {
            const double d = ratings[i][j] - grand;
            rowMean[i] += d / dk;
            colMean[j] += d / dn;
        }
    }
    double centredMean = 0; // of the centred values: 0 but for rounding
    for (double m : rowMean)
        centredMean += m / dn;
    double ssRows = 0;
    for (double m : rowMean)
        ssRows += dk * (m - centredMean) * (m - centredMean);
    double ssCols = 0;
    for (double m : colMean)
        ssCols += dn * (m - centredMean) * (m - centredMean);
    double ssResidual = 0;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < k; ++j) {
            // Both means carry the same rounding remainder, so centredMean is added back once, as
            // the grand mean is in the textbook term.
            const double e = (ratings[i][j] - grand) - rowMean[i] - colMean[j] + centredMean;
            ssResidual += e * e;
        }
    }
    const double bms = ssRows / (dn - 1);
    const double jms = ssCols / (dk - 1);
    const double ems = ssResidual / ((dn - 1) * (dk - 1));
    const double denominator = bms + (dk - 1) * ems + dk * (jms - ems) / dn;
    // Values can differ and still get here: deviations near 1e-200 have squares that underflow to
    // 0.
    if (denominator == 0)
        return { std::nullopt,
            QStringLiteral("the values differ too little for their variance to be represented") };
    // For the rows {1, 2} and {3, 4}, bms is 4, jms is 1 and ems is 0, so the denominator is 4 + 0
    // + 2 * 1 / 2 = 5 and the result 0.8: the constant offset between the raters costs 0.2.
    return { (bms - ems) / denominator, {} };
}

Summary Summarise(const std::vector<double>& values)
{
    Summary s;
    s.count = values.size();
    if (values.empty())
        return s;
    double sum = 0;
    double largest = 0;
    // Starts from a real value, because a start of 0 would be wrong for a list of positive
    // numbers. The magnitude above can start at 0, as no absolute value is smaller.
    double smallest = values.front();
    for (double x : values) {
        sum += x;
        largest = std::max(largest, std::fabs(x));
        smallest = std::min(smallest, x);
    }
    const double mean = sum / static_cast<double>(values.size());
    s.mean = mean;
    s.largestAbsolute = largest;
    s.smallest = smallest;
    if (values.size() >= 2) {
        double squares = 0;
        for (double x : values)
            squares += (x - mean) * (x - mean);
        // For -3, 1 and 2 the mean is 0 and the squares add up to 14, so the result is sqrt(14 /
        // 2), about 2.65; largestAbsolute is 3 and smallest is -3.
        s.sampleSd = std::sqrt(squares / static_cast<double>(values.size() - 1));
    }
    return s;
}

} // namespace rira
