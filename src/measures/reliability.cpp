#include "measures/reliability.h"

#include <algorithm>
#include <cmath>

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
    if ((yesA == n && yesB == n) || (noA == n && noB == n)) {
        return { std::nullopt,
            QStringLiteral("both raters answered %1 for every one of the %2 items, so agreement by chance is "
                           "certain")
                .arg(yesA == n ? QLatin1String("yes") : QLatin1String("no"))
                .arg(n) };
    }
    const double nn = static_cast<double>(n);
    const double po = static_cast<double>(t.bothYes + t.bothNo) / nn;
    const double pe = (static_cast<double>(yesA) * static_cast<double>(yesB)
                          + static_cast<double>(noA) * static_cast<double>(noB))
        / (nn * nn);
    Figure f { (po - pe) / (1.0 - pe), {} };
    auto constant = [&](std::int64_t yes) { return yes == 0 || yes == n; };
    if (constant(yesA) || constant(yesB)) {
        const char* who = constant(yesA) ? "A" : "B";
        const char* how = (constant(yesA) ? yesA : yesB) == n ? "yes" : "no";
        f.note = QStringLiteral("rater %1 answered %2 for every item, so kappa is 0 whatever the other did")
                     .arg(QLatin1String(who), QLatin1String(how));
    }
    return f;
}

Figure IntraclassCorrelation21(const std::vector<std::vector<double>>& ratings)
{
    const std::size_t n = ratings.size();
    if (n < 2)
        return { std::nullopt, QStringLiteral("needs at least 2 rated items, has %1").arg(n) };
    const std::size_t k = ratings.front().size();
    if (k < 2)
        return { std::nullopt, QStringLiteral("needs at least 2 raters") };
    for (const auto& row : ratings) {
        if (row.size() != k)
            return { std::nullopt, QStringLiteral("every item needs a value from every rater") };
    }
    const double dn = static_cast<double>(n);
    const double dk = static_cast<double>(k);
    double grand = 0;
    std::vector<double> rowMean(n, 0.0);
    std::vector<double> colMean(k, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < k; ++j) {
            grand += ratings[i][j];
            rowMean[i] += ratings[i][j] / dk;
            colMean[j] += ratings[i][j] / dn;
        }
    }
    grand /= dn * dk;
    double ssTotal = 0;
    double ssRaw = 0;
    for (const auto& row : ratings) {
        for (double x : row) {
            ssTotal += (x - grand) * (x - grand);
            ssRaw += x * x;
        }
    }
    // Equal values can leave rounding noise in place of a sum of squares of 0.
    if (!(ssTotal > 1e-12 * ssRaw))
        return { std::nullopt, QStringLiteral("every value is the same, so there is no variance to share") };
    double ssRows = 0;
    for (double m : rowMean)
        ssRows += dk * (m - grand) * (m - grand);
    double ssCols = 0;
    for (double m : colMean)
        ssCols += dn * (m - grand) * (m - grand);
    const double bms = ssRows / (dn - 1);
    const double jms = ssCols / (dk - 1);
    const double ems = std::max(0.0, ssTotal - ssRows - ssCols) / ((dn - 1) * (dk - 1));
    const double denominator = bms + (dk - 1) * ems + dk * (jms - ems) / dn;
    if (!(denominator > 0))
        return { std::nullopt, QStringLiteral("every value is the same, so there is no variance to share") };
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
        s.sampleSd = std::sqrt(squares / static_cast<double>(values.size() - 1));
    }
    return s;
}

} // namespace rira
