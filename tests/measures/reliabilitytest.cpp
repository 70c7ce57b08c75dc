#include "measures/reliability.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace rira {
namespace {

    TEST(CohenKappa, WorkedTables)
    {
        struct Case {
            const char* what;
            TwoByTwo table;
            double kappa;
        };
        // Expected values by hand from p_o and p_e (and checked with a few lines of python3):
        const Case cases[] = {
            // p_o = 35/50 = 0.7; p_e = (25·30 + 25·20)/50² = 0.5; kappa = 0.2/0.5 = 0.4.
            { "fifty items", { 20, 5, 10, 15 }, 0.4 },
            // 18 sign posts: p_o = 15/18; p_e = (11·10 + 7·8)/18² = 166/324;
            // kappa = (270/324 − 166/324)/(158/324) = 104/158 = 0.658227848...
            { "eighteen posts", { 9, 2, 1, 6 }, 104.0 / 158.0 },
            // Never the same answer: p_o = 0, p_e = (5·5 + 5·5)/100 = 0.5, kappa = −1.
            { "full disagreement", { 0, 5, 5, 0 }, -1.0 },
            // p_o = 1, p_e = (3·3 + 2·2)/25 = 13/25, kappa = 1.
            { "full agreement", { 3, 0, 0, 2 }, 1.0 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const Figure k = CohenKappa(c.table);
            ASSERT_TRUE(k.value.has_value()) << k.note.toStdString();
            EXPECT_NEAR(*k.value, c.kappa, 1e-12);
            EXPECT_TRUE(k.note.isEmpty());
        }
    }

    TEST(CohenKappa, UndefinedWhenBothMarkedAllOrNoneOrNothingIsJudged)
    {
        const Figure allYes = CohenKappa({ 18, 0, 0, 0 });
        EXPECT_FALSE(allYes.value.has_value());
        EXPECT_TRUE(allYes.note.contains(QStringLiteral("answered yes for every one of the 18 items")))
            << allYes.note.toStdString();

        const Figure allNo = CohenKappa({ 0, 0, 0, 18 });
        EXPECT_FALSE(allNo.value.has_value());
        EXPECT_TRUE(allNo.note.contains(QStringLiteral("answered no for every one")))
            << allNo.note.toStdString();

        const Figure none = CohenKappa({});
        EXPECT_FALSE(none.value.has_value());
        EXPECT_FALSE(none.note.isEmpty());
    }

    std::vector<std::pair<QString, QString>> Pairs(const char* a, const char* b)
    {
        const QStringList as = QString::fromLatin1(a).split(u' ');
        const QStringList bs = QString::fromLatin1(b).split(u' ');
        std::vector<std::pair<QString, QString>> out;
        for (qsizetype i = 0; i < as.size(); ++i)
            out.emplace_back(as[i], bs[i]);
        return out;
    }

    TEST(CohenKappaNominal, WorkedExamples)
    {
        struct Case {
            const char* what;
            const char* a;
            const char* b;
            double kappa;
        };
        // Expected values by hand (and checked with a few lines of python3 counting the pairs):
        const Case cases[] = {
            // Three categories, ten items, 8 the same: p_o = 0.8; A puts 4/2/4 in 04/07/R, B 4/3/3;
            // p_e = (4·4 + 2·3 + 4·3)/100 = 0.34; kappa = 0.46/0.66 = 23/33.
            { "posts and rejections", "04 04 04 07 07 R R R R 04", "04 04 07 07 07 R R 04 R 04", 23.0 / 33.0 },
            // The fifty items of the two-category table above, as pairs: the same 0.4.
            { "two categories as CohenKappa",
                "y y y y y y y y y y y y y y y y y y y y y y y y y n n n n n n n n n n n n n n n n n n n n n n n n n",
                "y y y y y y y y y y y y y y y y y y y y n n n n n y y y y y y y y y y n n n n n n n n n n n n n n n",
                0.4 },
            // A chose one post throughout, B two: p_o = 2/4, p_e = 1 · 2/4, kappa 0.
            { "one rater constant", "04 04 04 04", "04 04 07 07", 0.0 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const Figure k = CohenKappaNominal(Pairs(c.a, c.b));
            ASSERT_TRUE(k.value.has_value()) << k.note.toStdString();
            EXPECT_NEAR(*k.value, c.kappa, 1e-12);
        }
    }

    TEST(CohenKappaNominal, UndefinedWithNoItemsOrOneCategoryForAll)
    {
        EXPECT_FALSE(CohenKappaNominal({}).value.has_value());
        const Figure same = CohenKappaNominal(Pairs("R R R", "R R R"));
        EXPECT_FALSE(same.value.has_value());
        EXPECT_TRUE(same.note.contains(QStringLiteral("\"R\" for every one of the 3 items"))) << same.note.toStdString();
        // Two different constant choices agree on nothing, and that is defined: kappa 0.
        const Figure apart = CohenKappaNominal(Pairs("04 04", "07 07"));
        ASSERT_TRUE(apart.value.has_value());
        EXPECT_NEAR(*apart.value, 0.0, 1e-12);
    }

    TEST(CohenKappa, OneAnalystConstantGivesZeroWithANote)
    {
        // A said yes to all 18; B to 12. p_o = 12/18 = p_e = (18·12 + 0·6)/18², so kappa = 0.
        const Figure k = CohenKappa({ 12, 6, 0, 0 });
        ASSERT_TRUE(k.value.has_value());
        EXPECT_NEAR(*k.value, 0.0, 1e-12);
        EXPECT_TRUE(k.note.contains(QStringLiteral("rater A answered yes"))) << k.note.toStdString();
    }

    TEST(IntraclassCorrelation21, WorkedExamples)
    {
        struct Case {
            const char* what;
            std::vector<std::vector<double>> ratings;
            double icc;
        };
        const Case cases[] = {
            // Shrout & Fleiss (1979), Table 2: six targets, four judges. The paper gives BMS 11.24,
            // JMS 32.49, EMS 1.02 and ICC(2,1) = .29; to more digits (python3, sums of squares by
            // hand-written loops): (11.241667 − 1.019444)/(11.241667 + 3·1.019444 + 4·(32.486111 −
            // 1.019444)/6) = 0.289763779...
            { "Shrout and Fleiss, Table 2",
                { { 9, 2, 5, 8 }, { 6, 1, 3, 2 }, { 8, 4, 6, 8 }, { 7, 1, 2, 6 }, { 10, 5, 6, 9 },
                    { 6, 2, 4, 7 } },
                0.289763779527559 },
            // Two analysts' first-look distances (m) of five posts. By hand: grand mean 101; BMS =
            // 2·(14² + 3.5² + 44² + 18.5² + 36²)/4 = 1891.25, JMS = 0 (both means 101), EMS = 43.75;
            // ICC = (1891.25 − 43.75)/(1891.25 + 43.75 + 2·(0 − 43.75)/5) = 0.963494132...
            { "five posts, no bias", { { 120, 110 }, { 95, 100 }, { 150, 140 }, { 80, 85 }, { 60, 70 } },
                0.9634941329856584 },
            // B always 20 m further: consistency is perfect but absolute agreement is not. EMS = 0,
            // BMS = 2460, JMS = 5·(10² + 10²) = 1000; ICC = 2460/(2460 + 2·1000/5) = 2460/2860.
            { "constant bias lowers it", { { 120, 140 }, { 95, 115 }, { 150, 170 }, { 80, 100 }, { 60, 80 } },
                2460.0 / 2860.0 },
            { "identical", { { 1, 1 }, { 2, 2 }, { 5, 5 } }, 1.0 },
            // Values a millionth of their size apart: A 1000.000, 1000.001, 1000.002 m, B 0.5 mm more.
            // In exact fractions (python3, fractions.Fraction, the same sums of squares): BMS =
            // 1/500000, JMS = 3/8000000, EMS = 0; ICC = (1/500000)/(1/500000 + 2·(3/8000000)/3) = 8/9,
            // 0.888889 as R's psych::ICC gives it. Sums of squares of uncentred values lose these digits.
            { "values close together",
                { { 1000.000, 1000.0005 }, { 1000.001, 1000.0015 }, { 1000.002, 1000.0025 } }, 8.0 / 9.0 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const Figure f = IntraclassCorrelation21(c.ratings);
            ASSERT_TRUE(f.value.has_value()) << f.note.toStdString();
            EXPECT_NEAR(*f.value, c.icc, 1e-9);
        }
        // The published two digits.
        EXPECT_NEAR(*IntraclassCorrelation21(cases[0].ratings).value, 0.29, 5e-3);
    }

    TEST(IntraclassCorrelation21, UndefinedWithTooFewItemsOrNoVariance)
    {
        EXPECT_FALSE(IntraclassCorrelation21({}).value.has_value());
        EXPECT_FALSE(IntraclassCorrelation21({ { 100, 90 } }).value.has_value());
        const Figure same = IntraclassCorrelation21({ { 50, 50 }, { 50, 50 }, { 50, 50 } });
        EXPECT_FALSE(same.value.has_value());
        EXPECT_FALSE(same.note.isEmpty());
        // Only exactly equal values are "the same".
        EXPECT_TRUE(IntraclassCorrelation21({ { 50, 50 }, { 50, 50 }, { 50, 50.000001 } }).value.has_value());
    }

    TEST(Summarise, MeanSampleSdLargestMagnitudeAndSmallest)
    {
        // python3: statistics.mean([-2, 1, 0, 3, -1]) = 0.2, statistics.stdev(...) = 1.9235384061671346.
        const Summary s = Summarise({ -2, 1, 0, 3, -1 });
        EXPECT_EQ(s.count, 5u);
        EXPECT_NEAR(*s.mean, 0.2, 1e-12);
        EXPECT_NEAR(*s.sampleSd, 1.9235384061671346, 1e-12);
        EXPECT_EQ(*s.largestAbsolute, 3.0);
        EXPECT_EQ(*s.smallest, -2.0);

        const Summary largestIsNegative = Summarise({ 1, -4 });
        EXPECT_EQ(*largestIsNegative.largestAbsolute, 4.0);

        const Summary one = Summarise({ -2 });
        EXPECT_EQ(*one.mean, -2.0);
        EXPECT_FALSE(one.sampleSd.has_value()) << "a standard deviation needs two values";
        EXPECT_FALSE(Summarise({}).mean.has_value());
    }

} // namespace
} // namespace rira
