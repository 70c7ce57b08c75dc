#include "agreecommand.h"

#include "agreeinput.h"
#include "commandfiles.h"
#include "log/csvwriter.h"
#include "measures/agreement.h"
#include "measures/agreementcsv.h"
#include "measures/csvfixations.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace rira {

namespace {

    constexpr int kFailed = 1;
    constexpr int kBadUsage = 2;

    void say(const QString& text)
    {
        std::fprintf(stderr, "riradurid agree: %s\n", text.toLocal8Bit().constData());
    }

    // Standard output, or the file named by exactly `file` (see CommandArguments) written atomically.
    bool deliver(const QByteArray& bytes, const QString& file, const CommandArguments* arguments = nullptr,
        const LinkFolder* links = nullptr)
    {
        if (file.isEmpty()) {
            if (std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout)
                    != static_cast<std::size_t>(bytes.size())
                || std::fflush(stdout) != 0) {
                say(QStringLiteral("cannot write to standard output"));
                return false;
            }
            return true;
        }
        const QString why = WriteFileByBytes(arguments->bytes(file), bytes, links->forArgument(-1));
        if (!why.isEmpty())
            say(QStringLiteral("%1: cannot write: %2").arg(arguments->shown(file), why));
        return why.isEmpty();
    }

    QString helpText()
    {
        return QStringLiteral(
            "Usage: riradurid agree [--tolerance FRAMES] [--csv FILE] [--signs FILE] A.csv B.csv\n"
            "       riradurid agree [--tolerance FRAMES] [--csv FILE] --study PAIRS.csv\n"
            "\n"
            "Compares two analysts' scorings of the same drive (CSV logs exported or kept by riradurid)\n"
            "and prints the agreement figures, one \"name: value\" line each; a figure without a value\n"
            "prints \"undefined\" and why.\n"
            "\n"
            "  Fixations of A and B match one to one when they are on the same sign post and their\n"
            "  start frames differ by at most the tolerance; the matching has the most pairs and,\n"
            "  among those, the least total offset. Lines without a sign post match among themselves.\n"
            "  fixations_a, fixations_b, matched, only_a, only_b   counts\n"
            "  f1                         2 * matched / (fixations_a + fixations_b)\n"
            "  onset_offset_*_frames/_ms  start of B - start of A over matched pairs: mean, sample\n"
            "                             standard deviation (sd), largest absolute (max)\n"
            "  duration_difference_*, overlap_*   pairs where both have an end: B's duration - A's,\n"
            "                             and the intersection over union of their frames\n"
            "  kappa_looked_at            Cohen's kappa for \"looked at\" per sign post, over the posts\n"
            "                             the track passes (kappa_posts: passed), or every post of the\n"
            "                             table when the track cannot be read (kappa_posts: all)\n"
            "  icc_first_look_distance    ICC(2,1), two-way random, absolute agreement, single rater,\n"
            "                             of the first-look distances of the posts both looked at;\n"
            "                             icc_signs is how many posts it rests on\n"
            "  decisions_a, decisions_b, decisions_both, decisions_alike, kappa_decisions\n"
            "                             when both logs were scored by a candidates pass (the decisions\n"
            "                             kept beside their documents, \"<document>.candidates.csv\"):\n"
            "                             the candidates each decided, both decided, decided alike, and\n"
            "                             Cohen's kappa over the candidates both decided, one category\n"
            "                             per sign post and one for \"rejected\"\n"
            "\n"
            "Options:\n"
            "  --tolerance FRAMES  start frames of a match differ by at most this (whole number >= 0;\n"
            "                      default 3)\n"
            "  --csv FILE          write the disagreements (two logs) or the study table (--study) to\n"
            "                      FILE, atomically, instead of standard output for the table\n"
            "  --signs FILE        write both logs' glance measures per sign post, side by side\n"
            "  --study PAIRS.csv   a CSV with columns a and b, one pair of logs a row (names relative\n"
            "                      to PAIRS.csv's folder); writes one CSV row of figures per pair\n"
            "  -h, --help          this text\n"
            "\n"
            "Errors name the file and line; the exit status is 1 when a log cannot be compared, 2 for\n"
            "a bad command line. Neither log is ever changed.\n");
    }

    std::optional<std::int32_t> tolerance(const QString& text)
    {
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok || value < 0 || text.trimmed() != text || text.startsWith(QLatin1Char('+')))
            return std::nullopt;
        return value;
    }

    // Reads two logs and compares them; the error names the file (and line) when they cannot be.
    struct Compared {
        std::optional<Agreement> agreement;
        QString error;
        QString warning;
    };
    Compared compareFiles(
        const CsvLogSource& fileA, const CsvLogSource& fileB, const AgreementOptions& options)
    {
        LoadedLog a = LoadCsvLogWithTrack(fileA);
        if (!a.log)
            return { std::nullopt, a.error, {} };
        LoadedLog b = LoadCsvLogWithTrack(fileB);
        if (!b.log)
            return { std::nullopt, b.error, {} };
        // The decisions of a candidates pass kept with each log; a damaged file is an error, not none.
        for (const auto& [loaded, file] : { std::pair { &a, &fileA }, std::pair { &b, &fileB } }) {
            CsvLogDecisions decisions = DecisionsOfCsvLog(file->path);
            if (!decisions.error.isEmpty())
                return { std::nullopt, decisions.error, {} };
            loaded->log->decisions = std::move(decisions.decisions);
        }
        if (const QString why
            = CannotCompare(*a.log, *b.log, fileA.shown, fileB.shown, options.toleranceFrames);
            !why.isEmpty())
            return { std::nullopt, why, {} };
        QStringList notes;
        for (const QString& note : { a.note, b.note, CompareWarning(*a.log, *b.log) }) {
            if (!note.isEmpty())
                notes << note;
        }
        return { CompareScorings(*a.log, *b.log, options), {}, notes.join(QStringLiteral("; ")) };
    }

    // What the command line gives: the arguments by their bytes, and where stand-in names go.
    struct Given {
        const CommandArguments& arguments;
        const LinkFolder& links;
    };

    int runPair(const Given& given, const QStringList& logs, const AgreementOptions& options,
        const QString& csv, const QString& signs)
    {
        std::vector<CsvLogSource> sources;
        for (qsizetype i = 0; i < logs.size(); ++i) {
            const InputFile file
                = InputFileOfBytes(given.arguments.bytes(logs[i]), given.links.forArgument(i));
            if (!file.error.isEmpty()) {
                say(file.error);
                return kFailed;
            }
            sources.emplace_back(file.path, file.shown, file.folder);
        }
        const Compared c = compareFiles(sources[0], sources[1], options);
        if (!c.agreement) {
            say(c.error);
            return kFailed;
        }
        if (!c.warning.isEmpty())
            say(QStringLiteral("note: ") + c.warning);
        // The files first, so that the figures are printed only when everything was written.
        if (!csv.isEmpty() && !deliver(DisagreementsCsv(*c.agreement), csv, &given.arguments, &given.links))
            return kFailed;
        if (!signs.isEmpty()
            && !deliver(SignsSideBySideCsv(*c.agreement), signs, &given.arguments, &given.links))
            return kFailed;
        return deliver(AgreementFiguresText(*c.agreement), {}) ? 0 : kFailed;
    }

    int runStudy(
        const Given& given, const QString& pairsArgument, const AgreementOptions& options, const QString& out)
    {
        const InputFile pairsFile
            = InputFileOfBytes(given.arguments.bytes(pairsArgument), given.links.forArgument(0));
        if (!pairsFile.error.isEmpty()) {
            say(pairsFile.error);
            return kFailed;
        }
        const QString& pairsPath = pairsFile.shown;
        const PairList pairs = ReadPairList(pairsFile.path, pairsFile.shown);
        if (!pairs.error.isEmpty()) {
            say(pairs.error);
            return kFailed;
        }
        const QDir folder(pairsFile.folder);
        QByteArray table = CsvRow(StudyColumns({ QStringLiteral("a"), QStringLiteral("b") }));
        bool failed = false;
        for (const LogPair& pair : pairs.pairs) {
            const Compared c = compareFiles(folder.filePath(pair.a), folder.filePath(pair.b), options);
            if (!c.agreement) {
                say(QStringLiteral("%1:%2: %3").arg(pairsPath).arg(pair.line).arg(c.error));
                failed = true;
                continue;
            }
            if (!c.warning.isEmpty())
                say(QStringLiteral("%1:%2: note: %3").arg(pairsPath).arg(pair.line).arg(c.warning));
            table += CsvRow(StudyCells({ pair.a, pair.b }, *c.agreement));
        }
        // Nothing half-done: a study with a pair that failed writes no table.
        if (failed)
            return kFailed;
        return deliver(table, out, &given.arguments, &given.links) ? 0 : kFailed;
    }

} // namespace

int RunAgreeCommand(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("riradurid"));

    // File names are the bytes given, text or not.
    const CommandArguments given(argc, argv, 2);
    const LinkFolder links;
    const QStringList arguments = given.texts();
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption help(
        { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("This text."));
    const QCommandLineOption toleranceOption(
        QStringLiteral("tolerance"), QStringLiteral("Tolerance in frames."), QStringLiteral("FRAMES"));
    const QCommandLineOption csvOption(
        QStringLiteral("csv"), QStringLiteral("CSV output."), QStringLiteral("FILE"));
    const QCommandLineOption signsOption(
        QStringLiteral("signs"), QStringLiteral("Per-sign measures."), QStringLiteral("FILE"));
    const QCommandLineOption studyOption(
        QStringLiteral("study"), QStringLiteral("Pairs of logs."), QStringLiteral("PAIRS.csv"));
    parser.addOptions({ help, toleranceOption, csvOption, signsOption, studyOption });
    if (!parser.parse(arguments)) {
        say(parser.errorText() + QStringLiteral("; see riradurid agree --help"));
        return kBadUsage;
    }
    if (parser.isSet(help)) {
        const QByteArray text = helpText().toUtf8();
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
        return 0;
    }

    AgreementOptions options;
    if (parser.isSet(toleranceOption)) {
        const std::optional<std::int32_t> t = tolerance(parser.value(toleranceOption));
        if (!t) {
            say(QStringLiteral("--tolerance \"%1\" is not a whole number of frames of 0 or more")
                    .arg(parser.value(toleranceOption)));
            return kBadUsage;
        }
        options.toleranceFrames = *t;
    }
    const QStringList logs = parser.positionalArguments();
    if (parser.isSet(studyOption)) {
        if (!logs.isEmpty() || parser.isSet(signsOption)) {
            say(QStringLiteral("--study takes no log names and no --signs; see riradurid agree --help"));
            return kBadUsage;
        }
        return runStudy({ given, links }, parser.value(studyOption), options, parser.value(csvOption));
    }
    if (logs.size() != 2) {
        say(QStringLiteral("needs two CSV logs, A and B (%1 given); see riradurid agree --help")
                .arg(logs.size()));
        return kBadUsage;
    }
    return runPair({ given, links }, logs, options, parser.value(csvOption), parser.value(signsOption));
}

} // namespace rira
