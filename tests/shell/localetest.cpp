// Numbers shown and typed under the user's own decimal separator: a comma, and the Arabic and
// Persian separator U+066B, which takes more than one byte and must stay whole.
#include "windowfixture.h"

#include <QLocale>

namespace rira::test {
namespace {

    class Locales : public WindowTest, public ::testing::WithParamInterface<QLocale> {
    protected:
        // Types over the box key by key; a character no key of the test keyboard names comes as
        // the text of a key event, as an Arabic keyboard layout sends it.
        void typeText(const char* name, const QString& value)
        {
            QLineEdit* b = box(name);
            b->setFocus();
            b->selectAll();
            for (const QChar c : value) {
                if (c.unicode() < 0x80)
                    QTest::keyClick(b, c.toLatin1());
                else
                    QTest::sendKeyEvent(QTest::Click, b, Qt::Key_unknown, QString(c), Qt::NoModifier);
            }
        }
    };

    TEST_P(Locales, ShowAndReadNumbersWithTheLocaleSeparator)
    {
        window->setLocale(GetParam());
        const QString point = GetParam().decimalPoint();
        loadTrack(writeFile(QStringLiteral("ten.DAT"), trackOf(10)));
        EXPECT_EQ(text("txtLatitude"), QStringLiteral("4447") + point + QStringLiteral("00100"));
        EXPECT_EQ(text("txtLongitude"), QStringLiteral("9255") + point + QStringLiteral("00100"));
        EXPECT_FALSE(text("txtLatitude").contains(QChar(0)));

        // Typed with the same separator, as the user's keyboard gives it.
        typeText("txtLatitude", QStringLiteral("4447") + point + QStringLiteral("00300"));
        click("cmdLatSearch");
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("3")) << status().toStdString();
        typeText("txtDataLine", QStringLiteral("6") + point + QStringLiteral("4"));
        click("cmdNextData");
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("7")) << status().toStdString();

        chooseSignPost(QStringLiteral("02 - E3"));
        click("cmdDistance");
        const QString distance = text("txtDistance");
        EXPECT_TRUE(distance.endsWith(QStringLiteral(" m")));
        EXPECT_EQ(distance.indexOf(point), 4) << distance.toStdString();
        EXPECT_FALSE(distance.contains(QChar(0)));
    }

    INSTANTIATE_TEST_SUITE_P(Separators, Locales,
        ::testing::Values(QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Arabic, QLocale::Egypt),
            QLocale(QLocale::Persian, QLocale::Iran)),
        [](const auto& info) { return info.param.name().replace(QLatin1Char('_'), QString()).toStdString(); });

    TEST(LocaleFacts, ArabicAndPersianSeparatorIsOneCharacterBeyondEightBits)
    {
        for (const QLocale& l : { QLocale(QLocale::Arabic, QLocale::Egypt), QLocale(QLocale::Persian, QLocale::Iran) })
            EXPECT_EQ(l.decimalPoint(), QString(QChar(0x066B))) << l.name().toStdString();
    }

} // namespace
} // namespace rira::test
