// Test entry point: one QApplication for the whole run, so that GUI tests can build real widgets.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The tests state the texts of a period-decimal locale; whatever the tester's own language,
    // the run uses the neutral one (QLocale and the C library both read it as the application
    // starts). Tests of other locales set theirs on the widget.
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LANGUAGE");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
