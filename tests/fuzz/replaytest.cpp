// Every input that once made a fuzz target crash or hang, kept in tests/corpus/<target>/, goes
// through the same entry again: the fault it found stays mended.
#include "fuzzentries.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>

namespace {

struct Target {
    const char* name;
    void (*entry)(const std::uint8_t*, std::size_t);
};

class KeptInputs : public ::testing::TestWithParam<Target> { };

TEST_P(KeptInputs, ReadWithoutAFault)
{
    const QDir folder(qEnvironmentVariable("RIRA_SOURCE_DIR") + QStringLiteral("/tests/corpus/")
        + QString::fromLatin1(GetParam().name));
    const QStringList files = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : files) {
        if (name == QLatin1String("README"))
            continue;
        SCOPED_TRACE(name.toStdString());
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const auto start = std::chrono::steady_clock::now();
        GetParam().entry(
            reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
        // A hang found by the fuzzer comes back as a run far beyond its time limit.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, KeptInputs,
    ::testing::Values(Target { "track", rira::fuzz::Track }, Target { "numbertext", rira::fuzz::NumberText },
        Target { "video", rira::fuzz::Video }, Target { "headers", rira::fuzz::Headers },
        Target { "proxy", rira::fuzz::Proxy }, Target { "journal", rira::fuzz::Journal },
        Target { "csv", rira::fuzz::Csv }, Target { "csvlog", rira::fuzz::CsvLog },
        Target { "gaze", rira::fuzz::Gaze }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
