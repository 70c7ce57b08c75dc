#include "reportcommand.h"

#include "commandfiles.h"
#include "studytable.h"

#include "log/csvwriter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cmath>
#include <cstdio>

namespace rira {

namespace {

    constexpr int kExitFailed = 1;
    constexpr int kExitUsage = 2;
    constexpr double kMillisPerSecond = 1000.0;

    const char* const kMeasures
        = "Writes one CSV row per log and sign post: the glance measures of the fixations scored in\n"
          "each CSV log this program wrote (exported, or kept beside a saved log).\n"
          "\n"
          "A fixation from frame s to frame e lasts (e - s + 1) frame periods; one without an end lasts\n"
          "one. A glance is a run of fixations on one sign post, in time order with no fixation on\n"
          "anything else between, each starting no later than the glance gap after the latest end of the\n"
          "glance so far; it lasts from the start of its first fixation to that latest end (a fixation\n"
          "inside a longer one neither ends nor shortens it). What is timed is the dwell time: from the\n"
          "first fixation's start, without the move of the gaze towards the post that ISO 15007 counts\n"
          "in a glance.\n"
          "  passed                 the track comes within 200 m of the post (empty: track unreadable)\n"
          "  looked_at, fixations   any fixation on the post; how many\n"
          "  glances                how many glances\n"
          "  first_look_distance_m  distance to the post at the start of its earliest fixation\n"
          "  last_look_distance_m   ... at the end of the fixation that ends last\n"
          "  first_look_speed_kmh   the vehicle's speed at the first look\n"
          "  total_glance_s         sum of its glances' durations; mean_glance_s, longest_glance_s\n"
          "  glances_over_2s        glances longer than 2 s\n"
          "  fixations_without_end  fixations logged without an end (counted as one frame)\n"
          "An empty cell has no value (a post never looked at has no distance). The track is the log's\n"
          "data_file, or a file of that name beside the log. A log that cannot be read is named with\n"
          "its line on standard error, the exit status is 1 and no table is written.";

    // Messages go to standard error so that they never mix with a table piped from standard
    // output. They are written by byte count in the locale's encoding.
    void say(const QString& text)
    {
        const QByteArray bytes
            = (QStringLiteral("riradurid report: ") + text + QLatin1Char('\n')).toLocal8Bit();
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    }

} // namespace

int RunReportCommand(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("riradurid"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kMeasures));
    const QCommandLineOption help(
        { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Shows this help."));
    const QCommandLineOption gap(QStringLiteral("glance-gap"),
        QStringLiteral("Longest pause within a glance, in milliseconds (default 300)."),
        QStringLiteral("MS"));
    const QCommandLineOption out(QStringLiteral("out"),
        QStringLiteral("Writes the table to FILE (whole or not at all)."), QStringLiteral("FILE"));
    parser.addOption(help);
    parser.addOption(gap);
    parser.addOption(out);
    parser.addPositionalArgument(
        QStringLiteral("LOG.csv"), QStringLiteral("CSV logs, one or more."), QStringLiteral("LOG.csv..."));

    // File names are the bytes given, text or not.
    const CommandArguments arguments(argc, argv, 2);
    // parse() returns on a bad option, where process() would end the program itself; so the usage
    // status 2 and the help text are settled here.
    if (!parser.parse(arguments.texts())) {
        say(parser.errorText() + QStringLiteral("; see riradurid report --help"));
        return kExitUsage;
    }
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        // Qt's usage line knows nothing of the subcommand, so its name is put in. A usage line
        // without this text stays as it is.
        text.replace(QStringLiteral("riradurid [options]"), QStringLiteral("riradurid report [options]"));
        const QByteArray bytes = text.toLocal8Bit();
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
        return 0;
    }
    double gapSeconds = kDefaultGlanceGapSeconds;
    if (parser.isSet(gap)) {
        bool ok = false;
        const double millis = parser.value(gap).toDouble(&ok);
        if (!ok || !std::isfinite(millis) || millis < 0.0) {
            say(QStringLiteral("--glance-gap takes milliseconds, 0 or more, not \"%1\"")
                    .arg(parser.value(gap)));
            return kExitUsage;
        }
        // The measures take seconds: 250 ms becomes 0.25.
        gapSeconds = millis / kMillisPerSecond;
    }
    const QStringList logs = parser.positionalArguments();
    if (logs.isEmpty()) {
        say(QStringLiteral("no log given; see riradurid report --help"));
        return kExitUsage;
    }

    // Stand-in names for files whose own names are no valid text; gone when the command ends.
    const LinkFolder links;
    PassedPostsCache tracks;
    // The header row comes first and the rows of each log are appended below it, in the order of
    // the arguments.
    QByteArray table = CsvRow(StudyTableColumns());
    bool failed = false;
    for (qsizetype i = 0; i < logs.size(); ++i) {
        const InputFile file = InputFileOfBytes(arguments.bytes(logs[i]), links.forArgument(i));
        if (!file.error.isEmpty()) {
            say(file.error);
            failed = true;
            // The loop goes on after a bad log, so that one run names all of them.
            continue;
        }
        // The shown name serves the messages and the log_file column; the path goes to the loader.
        const QString& logPath = file.shown;
        const LoadedLog loaded = LoadCsvLogWithTrack({ file.path, file.shown, file.folder }, &tracks);
        if (!loaded.log) {
            say(loaded.error);
            failed = true;
            continue;
        }
        const FixationLog& log = *loaded.log;
        // A track that fails does not set failed: the log's rows are still added and the exit
        // status can be 0.
        if (!loaded.trackError.isEmpty())
            say(QStringLiteral("note: %1: its track cannot be read, so \"passed\" is left empty: %2")
                    .arg(logPath, loaded.trackError));
        table += StudyTableRows(logPath, log, gapSeconds);
    }
    // Tested only after the loop and before any output, which makes the table all or nothing
    // across the logs.
    if (failed)
        return kExitFailed;

    if (parser.isSet(out)) {
        const QString path = parser.value(out);
        // An empty text means the file was written; anything else is the reason for the failure.
        if (const QString why = WriteFileByBytes(arguments.bytes(path), table, links.forArgument(-1));
            !why.isEmpty()) {
            say(QStringLiteral("%1: cannot be written: %2").arg(arguments.shown(path), why));
            return kExitFailed;
        }
        return 0;
    }
    // fwrite may only fill a buffer, so a full disk can show up first at the flush. Both results
    // must be good before the status is 0.
    if (std::fwrite(table.constData(), 1, static_cast<std::size_t>(table.size()), stdout)
            != static_cast<std::size_t>(table.size())
        || std::fflush(stdout) != 0) {
        say(QStringLiteral("the table cannot be written to standard output"));
        return kExitFailed;
    }
    return 0;
}

} // namespace rira
