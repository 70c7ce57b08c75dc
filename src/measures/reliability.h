// Agreement statistics between two raters: Cohen's kappa for a yes/no judgement, the intraclass
// correlation ICC(2,1), and the summary of a list of differences.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace rira {

// How two raters judged the same N items yes or no.
//   bothYes  = items both said yes          aYesBNo = items A said yes and B no
//   aNoBYes  = items A said no and B yes    bothNo  = items both said no
struct TwoByTwo {
    std::int64_t bothYes = 0;
    std::int64_t aYesBNo = 0;
    std::int64_t aNoBYes = 0;
    std::int64_t bothNo = 0;

    std::int64_t total() const { return bothYes + aYesBNo + aNoBYes + bothNo; }
    friend bool operator==(const TwoByTwo&, const TwoByTwo&) = default;
};

// A figure that may have no value, with the reason when it has none (or, for a value that is
// there but says little, a note).
struct Figure {
    std::optional<double> value;
    QString note; // why there is no value; or, beside a value, what limits it; "" when nothing to say
};

// Cohen's kappa (Cohen 1960, "A coefficient of agreement for nominal scales", Educ. Psychol. Meas.
// 20:37-46) for two raters and two categories over N items:
//   p_o = (bothYes + bothNo) / N                       the observed share of agreement,
//   p_e = (yes_A · yes_B + no_A · no_B) / N²           the share expected by chance from each rater's
//                                                       own shares (yes_A = bothYes + aYesBNo, ...),
//   kappa = (p_o − p_e) / (1 − p_e).
// 1 is full agreement, 0 agreement at chance level, below 0 less than chance. Undefined (no value,
// with the reason) when N = 0, or when p_e = 1: both raters said yes to every item, or both no to
// every item, so that chance alone explains all agreement. When only one rater gave the same
// answer to every item, kappa is 0 whatever the other did; the note says so.
Figure CohenKappa(const TwoByTwo& table);

// Cohen's kappa (Cohen 1960, as above) for two raters and any number of nominal categories. Each
// item is one pair (A's category, B's category). With N items, n_c^A and n_c^B the items A and B put
// in category c:
//   p_o = (items both put in the same category) / N,
//   p_e = Σ_c (n_c^A / N) · (n_c^B / N),
//   kappa = (p_o − p_e) / (1 − p_e).
// With two categories this is CohenKappa's value. Undefined (no value, with the reason) when N = 0,
// or when p_e = 1: both raters put every item into one and the same category.
Figure CohenKappaNominal(const std::vector<std::pair<QString, QString>>& judgements);

// ICC(2,1) (Shrout & Fleiss 1979, "Intraclass correlations: uses in assessing rater reliability",
// Psychol. Bull. 86:420-428; McGraw & Wong 1996 call it ICC(A,1)): two-way random effects, absolute
// agreement, a single rater. For n targets each rated by the same k raters, from the two-way
// analysis of variance without replication:
//   BMS = k · Σ_i (mean of target i − grand mean)² / (n − 1)       between targets,
//   JMS = n · Σ_j (mean of rater j − grand mean)² / (k − 1)        between raters,
//   EMS = (total SS − between-target SS − between-rater SS) / ((n − 1)(k − 1))   residual,
//   ICC(2,1) = (BMS − EMS) / (BMS + (k − 1) · EMS + k · (JMS − EMS) / n).
// A systematic difference between raters lowers it (absolute agreement, not mere consistency).
// `ratings[i][j]` is rater j's value for target i; every row has k ≥ 2 values. Undefined when n < 2
// or when every value is exactly the same (the denominator is 0); values that differ, however
// little, have a value: the sums of squares are taken of the values centred on their grand mean,
// the residual from its own terms, so that close values (1000.000 and 1000.0005 m) keep their digits.
Figure IntraclassCorrelation21(const std::vector<std::vector<double>>& ratings);

// Mean, sample standard deviation (divisor n − 1), the value of largest magnitude and the smallest
// value of a list of numbers; each empty when the list is too short for it (the standard deviation
// needs two values).
struct Summary {
    std::size_t count = 0;
    std::optional<double> mean;
    std::optional<double> sampleSd;
    std::optional<double> largestAbsolute; // max |x|, as a magnitude
    std::optional<double> smallest;
};
Summary Summarise(const std::vector<double>& values);

} // namespace rira
