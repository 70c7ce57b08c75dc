/*
 * Turns an eye tracker's recording into a CSV table, of gaze samples or of fixations. Both entry
 * points call run, and the Command they pass picks the table and whether --detect exists. The
 * command line is checked before the video or the recording is opened; then come the video's frame
 * times, the recording and a GazeFrameMapping, which puts tracker times on the video's clock and
 * finds frames. The table is built whole in memory and handed to deliver last, so a failure before
 * that leaves the output untouched. Messages go through say to standard error, which keeps
 * standard output for the table or the help.
 */
#include "gazecommand.h"

#include "gazedetect.h"

#include "gaze/framemapping.h"
#include "gaze/gazeread.h"
#include "log/durablefile.h"
#include "video/framesource.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace rira {

namespace {

    constexpr int kFailed = 1;
    constexpr int kBadUsage = 2;

    // Printed with kCommonHelp after it, so it holds only what is particular to this command. The
    // columns it describes are those of the header in gazeTable, and the two change together.
    const char* const kGazeHelp
        = "Usage: riradurid gaze [--video FILE] [--offset-ms N] [--columns TIME,X,Y [--pixels W,H]]\n"
          "                      [--out FILE] RECORDING\n"
          "\n"
          "Writes one CSV row per gaze sample of an eye tracker's export:\n"
          "  time_s      seconds on the video's clock (from its first frame), offset included\n"
          "  frame       the video's frame nearest that time, the earlier one on a tie; empty without\n"
          "              --video and without the export's own frame times, and outside the video\n"
          "  x, y        the gaze on the picture, 0..1, origin top left; empty for a gap\n"
          "  confidence  the tracker's, 0..1; empty where the export has none\n"
          "  valid       1, or 0 for a gap (eyes not found, confidence under 0.6, no data)\n";

    // The columns described here are those of the header in fixationTable, in the same order.
    const char* const kFixationsHelp
        = "Usage: riradurid fixations [--video FILE] [--offset-ms N] [--detect ivt|idt]\n"
          "                           [--columns TIME,X,Y [--pixels W,H]] [--out FILE] RECORDING\n"
          "\n"
          "Writes one CSV row per fixation: the export's own, or with --detect those detected in its gaze:\n"
          "  id                          the export's, or the place in time order (1, 2, ...)\n"
          "  start_time_s, end_time_s    seconds on the video's clock; end = start + duration\n"
          "  duration_ms\n"
          "  start_frame, end_frame      the video's frames nearest the start and the end (empty when no\n"
          "                              frame times are known, or outside the video)\n"
          "  x, y                        its position on the picture, 0..1, origin top left\n"
          "  source                      export, ivt or idt\n";

    // The second half of both help texts. --detect is missing from these options because only one
    // of the two commands takes it.
    const char* const kCommonHelp
        = "\n"
          "RECORDING is a folder or a file: a Pupil Player export (exports/NNN), a Pupil Cloud Timeseries\n"
          "export, a Tobii Pro Glasses 2 recording or one segment of it, a Tobii Pro Glasses 3 recording,\n"
          "a Tobii Pro Lab data export (.tsv), or a plain gaze table with --columns.\n"
          "\n"
          "Options:\n"
          "  --video FILE      the video the frames are of (its own frame times are read); without it,\n"
          "                    frames come from the export's own frame times where it has them\n"
          "  --offset-ms N     milliseconds added to the tracker's times to give the video's: for a video\n"
          "                    other than the tracker's scene video, or an export whose time 0 is not\n"
          "                    the video's first frame (Tobii Pro Lab)\n"
          "  --columns T,X,Y   read RECORDING as a plain table with these columns: time in seconds (in\n"
          "                    milliseconds when its name ends in [ms], (ms), _ms or \" ms\"), and the\n"
          "                    position, normalised 0..1 unless --pixels gives the picture's size\n"
          "  --pixels W,H      the scene picture's size, for positions in pixels; without it (or --video),\n"
          "                    a Pupil Cloud export's picture is its tracker's scene camera's, as its\n"
          "                    info.json names the tracker: 1600x1200 for Neon, 1088x1080 for Pupil\n"
          "                    Invisible, Neon's when info.json names neither (the export states no size)\n"
          "  --out FILE        write the table to FILE, whole or not at all, instead of standard output\n"
          "  -h, --help        this text\n"
          "\n"
          "Errors name the file, line and column; the exit status is 1 when the recording, the video or the\n"
          "output failed (nothing is written then), 2 for a bad command line. Notes (samples outside the\n"
          "video, frame counts that differ) go to standard error.\n";

    struct Command {
        const char* name;
        bool fixations;
    };

    // The text is appended after arg() has filled in the command's name, so a %1 inside a file
    // name is not taken for a placeholder.
    void say(const Command& c, const QString& text)
    {
        const QByteArray bytes
            = (QStringLiteral("riradurid %1: ").arg(QLatin1String(c.name)) + text + QLatin1Char('\n'))
                  .toLocal8Bit();
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    }

    // For messages from the gaze readers, whose strings are decoded as UTF-8.
    void say(const Command& c, const std::string& text)
    {
        say(c, QString::fromStdString(text));
    }

    // A number in at most `decimals` places, trailing zeros dropped: exact to the nanosecond for
    // times, free of binary noise ("150", not "150.00000000000003").
    void put(std::string& out, double v, int decimals)
    {
        // With 9 decimals, a point and a sign, 64 characters leave room for 53 digits before the
        // point. A longer number makes to_chars fail, and the cell is then left empty.
        char text[64];
        const auto [end, ec] = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
        if (ec != std::errc())
            return;
        std::string_view s(text, static_cast<std::size_t>(end - text));
        // Zeros are stripped only after a decimal point, or 150 would become 15. "150.000000000"
        // shrinks to "150." and then to "150"; "0.250000000" stops at "0.25".
        if (s.find('.') != std::string_view::npos) {
            while (s.back() == '0')
                s.remove_suffix(1);
            if (s.back() == '.')
                s.remove_suffix(1);
        }
        // A tiny negative value such as -0.0000000001 rounds to "-0.000000000" and is trimmed to
        // "-0".
        if (s == "-0")
            s = "0";
        out += s;
    }

    // The overload for frame numbers: no value gives an empty cell, so the caller still writes its
    // commas.
    void put(std::string& out, const std::optional<std::int64_t>& v)
    {
        if (v)
            out += std::to_string(*v);
    }

    // "1600,1200" gives 1600 by 1200. "1600", "1600x1200" and "0,1200" give nothing, which the
    // caller reports as a usage error.
    std::optional<GazePictureSize> pictureSize(const QString& text)
    {
        const QStringList parts = text.split(QLatin1Char(','));
        if (parts.size() != 2)
            return std::nullopt;
        bool okW = false;
        bool okH = false;
        const int w = parts[0].toInt(&okW);
        const int h = parts[1].toInt(&okH);
        if (!okW || !okH || w <= 0 || h <= 0)
            return std::nullopt;
        return GazePictureSize { w, h };
    }

    // Writes the finished table to the file `out`, or to standard output when `out` is empty. It
    // reports its own failure, so the caller only turns the result into an exit status.
    bool deliver(const Command& c, const std::string& table, const QString& out)
    {
        // fromRawData copies nothing: the array borrows the table's memory and must not outlive
        // it, which holds within this call.
        const QByteArray bytes = QByteArray::fromRawData(table.data(), static_cast<qsizetype>(table.size()));
        if (!out.isEmpty()) {
            const FileWriteResult written = WriteFileDurably(out, bytes);
            if (!written.ok)
                say(c, QStringLiteral("%1: cannot be written: %2").arg(out, written.error));
            return written.ok;
        }
        // The flush is part of the test, since output may sit in the stdio buffer and a full disk
        // shows only when it is written out.
        if (std::fwrite(table.data(), 1, table.size(), stdout) != table.size() || std::fflush(stdout) != 0) {
            say(c, QStringLiteral("the table cannot be written to standard output"));
            return false;
        }
        return true;
    }

    // One row for each sample, in the recording's order, gaps included, so row n of the table is
    // sample n of the recording. A gap at 1.5 s with no frame and no confidence reads "1.5,,,,,0",
    // which still has six fields.
    std::string gazeTable(const GazeRecording& r, const GazeFrameMapping& map)
    {
        std::string out = "time_s,frame,x,y,confidence,valid\n";
        // 48 bytes a row is an estimate that saves reallocations; longer rows only make the string
        // grow.
        out.reserve(out.size() + r.samples.size() * 48);
        for (const GazeSample& s : r.samples) {
            put(out, map.videoTime(s.time), 9);
            out += ',';
            put(out, map.frameAt(s.time).frame);
            out += ',';
            if (s.valid) {
                put(out, s.x, 9);
                out += ',';
                put(out, s.y, 9);
            } else {
                // Stands for the comma between x and y, so a gap keeps both columns. Whatever
                // position an invalid sample carries is not written.
                out += ',';
            }
            out += ',';
            if (s.confidence)
                put(out, *s.confidence, 9);
            out += s.valid ? ",1\n" : ",0\n";
        }
        return out;
    }

    // The words of the source column. There is no default case, so a compiler that checks enum
    // switches can point out a new source; a value not listed falls through to "export".
    const char* sourceName(FixationSource s)
    {
        switch (s) {
        case FixationSource::IVT:
            return "ivt";
        case FixationSource::IDT:
            return "idt";
        case FixationSource::Export:
            break;
        }
        return "export";
    }

    // Serves the export's own fixations and detected ones alike; only the source column tells them
    // apart.
    std::string fixationTable(const std::vector<GazeFixation>& fixations, const GazeFrameMapping& map)
    {
        std::string out = "id,start_time_s,end_time_s,duration_ms,start_frame,end_frame,x,y,source\n";
        for (const GazeFixation& f : fixations) {
            out += std::to_string(f.id) + ',';
            put(out, map.videoTime(f.start), 9);
            out += ',';
            put(out, map.videoTime(f.end), 9);
            out += ',';
            // Taken from the tracker's times, before any mapping, so the offset plays no part: 2.0
            // to 2.25 s gives 250. Six decimals of a millisecond match the nine of the seconds.
            put(out, (f.end - f.start) * 1000.0, 6);
            out += ',';
            // By the frame times where there are any; else the export's own frame numbers.
            put(out, map.hasFrames() ? map.frameAt(f.start).frame : f.startFrame);
            out += ',';
            put(out, map.hasFrames() ? map.frameAt(f.end).frame : f.endFrame);
            out += ',';
            put(out, f.x, 9);
            out += ',';
            put(out, f.y, 9);
            out += ',';
            out += sourceName(f.source);
            out += '\n';
        }
        return out;
    }

    // The file that would hold the export's fixations, for the message when there are none.
    std::string fixationsFile(const GazeRecording& r)
    {
        namespace fs = std::filesystem;
        // A recording opened as a folder is completed with the file name, so /rec/000 becomes
        // /rec/000/fixations.csv. Other kinds, and a path that is already a file, are named as
        // they are.
        if (r.kind.starts_with("Pupil") && fs::is_directory(r.path))
            return (fs::path(r.path) / "fixations.csv").string();
        return r.path;
    }

    // The whole of either command, from arguments to exit status. Each step returns at its first
    // failure, and the order matters: the reader needs the video's size in `options`, and the
    // mapping needs both the frame times and the recording.
    int run(const Command& c, int argc, char** argv)
    {
        // The application keeps references to argc and argv, which live as long as this call does.
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("riradurid"));
        // argv[1], the subcommand's name, is left out. The program's name stays in front because
        // the parser skips the first entry.
        QStringList arguments { QFile::decodeName(argv[0]) };
        for (int i = 2; i < argc; ++i)
            arguments.append(QFile::decodeName(argv[i]));

        QCommandLineParser parser;
        const QCommandLineOption help(
            { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Help."));
        const QCommandLineOption video(
            QStringLiteral("video"), QStringLiteral("Video."), QStringLiteral("FILE"));
        const QCommandLineOption offset(
            QStringLiteral("offset-ms"), QStringLiteral("Offset."), QStringLiteral("N"));
        const QCommandLineOption columns(
            QStringLiteral("columns"), QStringLiteral("Columns."), QStringLiteral("T,X,Y"));
        const QCommandLineOption pixels(
            QStringLiteral("pixels"), QStringLiteral("Size."), QStringLiteral("W,H"));
        const QCommandLineOption out(
            QStringLiteral("out"), QStringLiteral("Output."), QStringLiteral("FILE"));
        const QCommandLineOption detect(
            QStringLiteral("detect"), QStringLiteral("Detection."), QStringLiteral("ivt|idt"));
        parser.addOptions({ help, video, offset, columns, pixels, out });
        // Since `gaze` does not register --detect, giving it there is an unknown option and fails
        // in parse below.
        if (c.fixations)
            parser.addOption(detect);
        // parse() is used instead of process(), which would end the program itself with its own
        // message and status.
        if (!parser.parse(arguments)) {
            say(c,
                parser.errorText() + QStringLiteral("; see riradurid %1 --help").arg(QLatin1String(c.name)));
            return kBadUsage;
        }
        // Tested before the RECORDING count and the option values, so that --help works alone or
        // beside a bad value.
        if (parser.isSet(help)) {
            const std::string text = std::string(c.fixations ? kFixationsHelp : kGazeHelp) + kCommonHelp;
            std::fwrite(text.data(), 1, text.size(), stdout);
            return 0;
        }
        // Returns the status as well as printing the reason, so each check below can end with a
        // single return.
        const auto usage = [&](const QString& why) {
            say(c, why + QStringLiteral("; see riradurid %1 --help").arg(QLatin1String(c.name)));
            return kBadUsage;
        };
        const QStringList positional = parser.positionalArguments();
        if (positional.size() != 1)
            return usage(QStringLiteral("needs one RECORDING (%1 given)").arg(positional.size()));

        GazeReadOptions options;
        GazeMappingSettings mapping;
        if (parser.isSet(offset)) {
            bool ok = false;
            mapping.offsetMs = parser.value(offset).toDouble(&ok);
            if (!ok || !std::isfinite(mapping.offsetMs))
                return usage(
                    QStringLiteral("--offset-ms takes milliseconds, not \"%1\"").arg(parser.value(offset)));
        }
        if (parser.isSet(pixels)) {
            options.pixels = pictureSize(parser.value(pixels));
            if (!options.pixels)
                return usage(QStringLiteral("--pixels takes the picture's width and height, W,H, not \"%1\"")
                                 .arg(parser.value(pixels)));
        }
        if (parser.isSet(columns)) {
            const QStringList names = parser.value(columns).split(QLatin1Char(','));
            // An empty name, as in "T,,Y", is refused: a null QString compares equal to an empty
            // one. Since the value is split at commas, a column whose name holds a comma cannot be
            // given.
            if (names.size() != 3 || names.contains(QString()))
                return usage(QStringLiteral("--columns takes three column names, TIME,X,Y, not \"%1\"")
                                 .arg(parser.value(columns)));
            options.table = GazeTableColumns { names[0].trimmed().toStdString(),
                names[1].trimmed().toStdString(), names[2].trimmed().toStdString() };
        }
        // Stays empty without --detect, which further down means the export's own fixations. The
        // value is lowercased, so IVT works too.
        QString method;
        if (c.fixations && parser.isSet(detect)) {
            method = parser.value(detect).toLower();
            if (method != QLatin1String("ivt") && method != QLatin1String("idt"))
                return usage(
                    QStringLiteral("--detect takes ivt or idt, not \"%1\"").arg(parser.value(detect)));
        }

        if (parser.isSet(video)) {
            const QString path = parser.value(video);
            FrameSource source;
            const FrameError e = source.open(path);
            if (e) {
                say(c, QStringLiteral("%1: cannot be opened as a video: %2").arg(path, e.message));
                return kFailed;
            }
            // Times are added in frame order, so the index in this list is the frame's number,
            // counted from 0.
            mapping.videoFrameTimes.reserve(static_cast<std::size_t>(source.frameCount()));
            for (std::int32_t n = 0; n < source.frameCount(); ++n)
                mapping.videoFrameTimes.push_back(source.frameTime(n));
            if (mapping.videoFrameTimes.empty()) {
                say(c, QStringLiteral("%1: the video has no frames").arg(path));
                return kFailed;
            }
            mapping.videoName = path.toStdString();
            // Has to be set before ReadGazeRecording, which receives it in `options` next to the
            // size from --pixels; both can be present at once.
            options.videoSize = GazePictureSize { source.sourceWidth(), source.sourceHeight() };
        }

        // The reader gets the name in the file system's encoding, while the messages here use the
        // text form.
        const std::string recordingPath = QFile::encodeName(positional.front()).toStdString();
        GazeReadResult read = ReadGazeRecording(recordingPath, options);
        // The error is dereferenced without a test, so this relies on the reader setting one
        // whenever it returns no recording.
        if (!read.recording) {
            say(c, read.error->message());
            return kFailed;
        }
        const GazeRecording& r = *read.recording;
        // A single mapping holds one clock and one list of frame times, so segments with separate
        // videos cannot share a table.
        if (r.segmentCount > 1) {
            say(c,
                QStringLiteral(
                    "%1 has %2 segments, each with its own video: name one segment's folder (%1/segments/N)")
                    .arg(positional.front())
                    .arg(r.segmentCount));
            return kFailed;
        }
        for (const std::string& note : r.notes)
            say(c, "note: " + note);
        // Both tables are made through this one mapping, so the same offset and frame times apply
        // to samples and fixations.
        const GazeFrameMapping map(r, mapping);
        for (const std::string& note : map.notes())
            say(c, "note: " + note);

        std::string table;
        if (!c.fixations) {
            const OutsideVideo outside = CountOutside(map, r.samples);
            // Only a note: the samples stay in the table, their times before the first frame or
            // after the last, and the exit status is still 0.
            if (outside.before + outside.after > 0)
                say(c,
                    QStringLiteral(
                        "note: %1 samples lie before the video's first frame and %2 after its last; "
                        "they are kept with an empty frame")
                        .arg(outside.before)
                        .arg(outside.after));
            table = gazeTable(r, map);
        } else if (method.isEmpty()) {
            // The flag is tested and not the list's length: an export that has fixations data but
            // no fixation in it gives a table with only its header, and status 0.
            if (!r.hasExportFixations) {
                say(c,
                    fixationsFile(r)
                        + ": the export has no fixations of its own; detect them from its gaze with --detect "
                          "ivt "
                          "or --detect idt");
                return kFailed;
            }
            table = fixationTable(r.fixations, map);
        } else {
            // Detection works on the recording's samples and does not see the mapping, so
            // --offset-ms and --video change the times and frames written but not which fixations
            // are found.
            const DetectedFixations detected = DetectRecordingFixations(r, method);
            if (!detected.error.isEmpty()) {
                say(c, detected.error);
                return kFailed;
            }
            table = fixationTable(detected.fixations, map);
        }
        // The value is empty when --out was not given, which sends the table to standard output.
        return deliver(c, table, parser.value(out)) ? 0 : kFailed;
    }

} // namespace

// The name passed here is what messages and the --help hint show; argv[1] itself is not looked at.
int RunGazeCommand(int argc, char** argv)
{
    return run({ "gaze", false }, argc, argv);
}

// The true flag is what registers --detect and selects the fixation table.
int RunFixationsCommand(int argc, char** argv)
{
    return run({ "fixations", true }, argc, argv);
}

} // namespace rira
