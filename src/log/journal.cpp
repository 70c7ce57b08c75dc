/*
 * Encodes the state of a log as a JSON journal and reads it back. JournalBytes writes the whole
 * state, JournalChangeBytes writes the difference between two states as a single line, and
 * ReadJournal applies such lines in order to the parsed base before it checks and converts the
 * result. Writing is done by hand on byte arrays, while reading goes through Qt's JSON types and
 * Fields, which throws a Refusal that ReadJournal turns into an error text. The member names are
 * spelled out separately in the writing and the reading code, so a member added on one side needs
 * its counterpart on the other.
 */
#include "log/journal.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>
#include <limits>
#include <set>

namespace rira {

namespace {

    // A JSON string of `text`, as QJsonDocument writes it, without building a document: a journal
    // holds thousands of them and is written on every change.
    QByteArray jsonString(const QString& text)
    {
        QByteArray out;
        out.reserve(text.size() + 2);
        out += '"';
        // Start of the run not yet copied. Runs of plain characters are converted to UTF-8 in one
        // go: for a"b the quote at index 1 flushes "a", adds the escape and moves plainFrom to 2,
        // and the flush after the loop copies "b".
        qsizetype plainFrom = 0;
        const auto flush = [&](qsizetype to) {
            if (to > plainFrom)
                out += QStringView(text).mid(plainFrom, to - plainFrom).toUtf8();
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            // Surrogates count as special even in a valid pair, because a half on its own cannot
            // be converted; telling the two apart is left to Qt's writer below.
            if (c >= 0x20 && c != u'"' && c != u'\\' && !QChar::isSurrogate(c))
                continue;
            const char* escape = nullptr;
            switch (c) {
            case u'"':
                escape = "\\\"";
                break;
            case u'\\':
                escape = "\\\\";
                break;
            case u'\n':
                escape = "\\n";
                break;
            case u'\r':
                escape = "\\r";
                break;
            case u'\t':
                escape = "\\t";
                break;
            default:
                break;
            }
            if (!escape) { // other control characters and surrogates: as Qt's own writer has them
                // What was gathered in `out` is dropped and the whole text is encoded again as a
                // list of one item. Cutting off the first and last byte removes the brackets and
                // leaves the quoted string.
                const QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
                return array.mid(1, array.size() - 2);
            }
            flush(i);
            out += escape;
            plainFrom = i + 1;
        }
        flush(text.size());
        out += '"';
        return out;
    }

    QJsonValue numberOrNull(std::optional<double> value)
    {
        // JSON has no NaN or infinity, so these are written as null and come back as no value.
        if (!value || !std::isfinite(*value))
            return QJsonValue::Null;
        return *value;
    }

    const char* formatName(LogFormat format)
    {
        // These two names are the ones readJournal accepts for "file_format"; a further format
        // needs a name here and a branch there.
        return format == LogFormat::OpenDocument ? "odt" : "txt";
    }

    // A refusal carrying where it happened.
    struct Refusal {
        // Path of the member, such as lines[3].entry.memo; for a refused change, ReadJournal puts
        // the place in the journal and the change's number before it.
        QString where;
        QString what;
        bool newer = false; // the journal's version is newer than this viewer's
    };

    // Reads the members of one JSON object, each refusal naming the member's path.
    class Fields {
    public:
        Fields(const QJsonObject& object, QString path)
            : m_object(object)
            , m_path(std::move(path))
        {
        }

        QString pathOf(const QString& key) const
        {
            // The root object has an empty path, so its members are named without a leading dot.
            return m_path.isEmpty() ? key : m_path + QLatin1Char('.') + key;
        }

        QJsonValue value(const QString& key) const
        {
            // An absent member is refused here, while a null one is returned as null. The typed
            // readers below build on this, so "missing" and "wrong type" give different messages.
            const auto it = m_object.find(key);
            if (it == m_object.end())
                throw Refusal { pathOf(key), QStringLiteral("missing") };
            return *it;
        }

        QString text(const QString& key) const
        {
            const QJsonValue v = value(key);
            if (!v.isString())
                throw Refusal { pathOf(key), QStringLiteral("expected a text") };
            return v.toString();
        }

        std::optional<double> number(const QString& key) const
        {
            // The member has to be present, but null is accepted as no value, which is how
            // numberOrNull writes one.
            const QJsonValue v = value(key);
            if (v.isNull())
                return std::nullopt;
            if (!v.isDouble())
                throw Refusal { pathOf(key), QStringLiteral("expected a number or null") };
            return v.toDouble();
        }

        // A member that older journals do not have: absent or null is none.
        std::optional<double> optionalNumber(const QString& key) const
        {
            // Leniency covers absence only: a member that is there with the wrong type is still
            // refused by number().
            return m_object.contains(key) ? number(key) : std::nullopt;
        }
        std::optional<qint64> optionalWhole(const QString& key, qint64 lowest, qint64 highest) const
        {
            // Null has to be caught here, because whole() refuses it as not being a number.
            if (!m_object.contains(key) || m_object.value(key).isNull())
                return std::nullopt;
            return whole(key, lowest, highest);
        }

        qint64 whole(const QString& key, qint64 lowest, qint64 highest) const
        {
            const QJsonValue v = value(key);
            // The bounds are compared as doubles, which cannot hold every qint64. Callers without
            // a natural limit pass max() / 2: it rounds up to 2^62, which still fits the cast
            // below, whereas max() itself would round to 2^63 and let through a value that does
            // not fit.
            const double d = v.isDouble() ? v.toDouble() : std::numeric_limits<double>::quiet_NaN();
            if (!v.isDouble() || d != std::floor(d) || d < double(lowest) || d > double(highest))
                throw Refusal { pathOf(key),
                    QStringLiteral("expected a whole number from %1 to %2").arg(lowest).arg(highest) };
            return static_cast<qint64>(d);
        }

        QDateTime time(const QString& key) const
        {
            const QString t = text(key);
            // Empty text fails to parse and is refused here; a member that may be empty has to go
            // through optionalTime. The message quotes at most 40 characters, so a damaged member
            // cannot flood it.
            QDateTime parsed = QDateTime::fromString(t, Qt::ISODateWithMs);
            if (!parsed.isValid())
                throw Refusal { pathOf(key),
                    QStringLiteral("\"%1\" is not a date and time").arg(t.left(40)) };
            return parsed;
        }

        // A time that may be empty ("" is none).
        QDateTime optionalTime(const QString& key) const
        {
            return text(key).isEmpty() ? QDateTime() : time(key);
        }

        QJsonArray array(const QString& key) const
        {
            const QJsonValue v = value(key);
            if (!v.isArray())
                throw Refusal { pathOf(key), QStringLiteral("expected a list") };
            return v.toArray();
        }

        QJsonObject object(const QString& key) const
        {
            const QJsonValue v = value(key);
            if (!v.isObject())
                throw Refusal { pathOf(key), QStringLiteral("expected an object") };
            return v.toObject();
        }

    private:
        QJsonObject m_object;
        QString m_path;
    };

    LogEntry readEntry(const QJsonObject& object, const QString& path)
    {
        const Fields f(object, path);
        LogEntry e;
        // The members from here to "logged_at" must be present, even when they are empty or null;
        // a missing one refuses the whole journal.
        e.signPost = f.text(QStringLiteral("sign_post"));
        e.fixation = f.text(QStringLiteral("fixation"));
        e.distanceMetres = f.number(QStringLiteral("distance_m"));
        e.videoFrame = f.text(QStringLiteral("video_frame"));
        e.videoTimeSeconds = f.number(QStringLiteral("video_time_s"));
        e.dataLine = f.text(QStringLiteral("data_line"));
        // value() refuses an absent member, so null is the one way to say that there is no real
        // line. The range given to whole() is that of int32, which keeps the cast from
        // overflowing.
        if (f.value(QStringLiteral("real_line")).isNull())
            e.realLine = std::nullopt;
        else
            e.realLine = static_cast<std::int32_t>(f.whole(QStringLiteral("real_line"),
                std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
        e.gpsTime = f.text(QStringLiteral("gps_time"));
        e.latitude = f.number(QStringLiteral("latitude"));
        e.longitude = f.number(QStringLiteral("longitude"));
        e.memo = f.text(QStringLiteral("memo"));
        e.videoFile = f.text(QStringLiteral("video_file"));
        e.dataFile = f.text(QStringLiteral("data_file"));
        e.loggedAt = f.optionalTime(QStringLiteral("logged_at"));
        // Journals written before lines had computed values and ends have none of these.
        e.startDistanceMetres = f.optionalNumber(QStringLiteral("start_distance_m"));
        e.startSpeedKmh = f.optionalNumber(QStringLiteral("start_speed_kmh"));
        e.framePeriodSeconds = f.optionalNumber(QStringLiteral("frame_period_s"));
        // JSON numbers pass through a double in both directions, so a frame number is limited to
        // kLargestExactFrame on either side of zero.
        e.endFrame = f.optionalWhole(QStringLiteral("end_frame"), -kLargestExactFrame, kLargestExactFrame);
        e.endVideoTimeSeconds = f.optionalNumber(QStringLiteral("end_video_time_s"));
        if (const auto line = f.optionalWhole(QStringLiteral("end_data_line"),
                std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()))
            e.endDataLine = static_cast<std::int32_t>(*line);
        e.endDistanceMetres = f.optionalNumber(QStringLiteral("end_distance_m"));
        // When absent, the entry keeps its default; when present it must be a text, and null is
        // refused.
        if (object.contains(QStringLiteral("candidate_id")))
            e.candidateId = f.text(QStringLiteral("candidate_id"));
        return e;
    }

    FileIdentity readIdentity(const Fields& s)
    {
        // Reads the three members straight from the object it is given, so the same code serves
        // "file_saved", which holds nothing else, and an item of "owned_files", which also has a
        // "path".
        FileIdentity identity;
        identity.size = s.whole(QStringLiteral("size"), 0, std::numeric_limits<qint64>::max() / 2);
        identity.modified = s.optionalTime(QStringLiteral("modified"));
        identity.sha256 = s.text(QStringLiteral("sha256")).toLatin1();
        return identity;
    }

    QByteArray identityJson(const FileIdentity& identity)
    {
        // Returns the members without braces, so that the caller can put others, such as "path",
        // into the same object. An invalid time becomes "", which optionalTime reads back as none.
        return "\"size\":" + QByteArray::number(identity.size) + ",\"modified\":"
            + jsonString(identity.modified.isValid() ? IsoTimeWithOffset(identity.modified) : QString())
            + ",\"sha256\":" + jsonString(QString::fromLatin1(identity.sha256));
    }

    // "line 3, column 17" of a byte offset.
    QString placeOf(const QByteArray& bytes, qsizetype offset)
    {
        offset = std::clamp<qsizetype>(offset, 0, bytes.size());
        // Both results count from 1. For "ab\ncd" and offset 4, the bytes before it hold one line
        // break, so the line is 2; that line starts at 3, one character precedes the offset, and
        // the column is 2. On the first line lastIndexOf gives -1, which makes the start 0.
        const QByteArray before = bytes.left(offset);
        const qsizetype line = before.count('\n') + 1;
        const qsizetype lineStart = before.lastIndexOf('\n') + 1;
        // Decoding before counting makes the column count UTF-16 units rather than bytes, so a
        // letter that takes two bytes moves it by one.
        const qsizetype column = QString::fromUtf8(before.mid(lineStart)).size() + 1;
        return QStringLiteral("line %1, column %2").arg(line).arg(column);
    }

    std::vector<JournalDecision> readDecisions(const QJsonObject& root, const Fields& f, int lineCount)
    {
        std::vector<JournalDecision> decisions;
        if (!root.contains(QStringLiteral("candidates")))
            return decisions; // an older journal, or a log without decisions
        const QJsonArray list = f.array(QStringLiteral("candidates"));
        // Candidate ids seen so far; each may be decided once.
        std::set<QString> decided;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QString path = QStringLiteral("candidates[%1]").arg(i);
            if (!list[i].isObject())
                throw Refusal { path, QStringLiteral("expected an object") };
            const Fields d(list[i].toObject(), path);
            JournalDecision jd;
            jd.decision.candidateId = d.text(QStringLiteral("candidate_id"));
            // An empty id stops the test before the insertion. For any other id, insert() reports
            // false if the id is already in the set, which is the "decided twice" case.
            if (jd.decision.candidateId.isEmpty() || !decided.insert(jd.decision.candidateId).second)
                throw Refusal { d.pathOf(QStringLiteral("candidate_id")),
                    jd.decision.candidateId.isEmpty()
                        ? QStringLiteral("empty")
                        : QStringLiteral("\"%1\" is decided twice").arg(jd.decision.candidateId.left(40)) };
            const QString state = d.text(QStringLiteral("state"));
            if (state == QLatin1String("scored"))
                jd.decision.state = CandidateState::Scored;
            else if (state == QLatin1String("rejected"))
                jd.decision.state = CandidateState::Rejected;
            else
                throw Refusal { d.pathOf(QStringLiteral("state")),
                    QStringLiteral("\"%1\" is neither \"scored\" nor \"rejected\"").arg(state.left(40)) };
            jd.decision.signPost = d.text(QStringLiteral("sign_post"));
            jd.decision.decidedAt = d.optionalTime(QStringLiteral("decided_at"));
            // The upper limit is included: with three lines, 3 is valid and places the decision
            // after all of them.
            jd.linesBefore = static_cast<int>(d.whole(QStringLiteral("lines_before"), 0, lineCount));
            decisions.push_back(std::move(jd));
        }
        return decisions;
    }

    Journal readJournal(const QJsonObject& root)
    {
        const Fields f(root, QString());
        const auto format = root.find(QStringLiteral("format"));
        // Looked up directly rather than through text(), so that a missing, mistyped or foreign
        // format all give the same "not a journal" message, with what was found in it.
        if (format == root.end() || format->toString() != QLatin1String(kJournalFormat)) {
            const QString named = format == root.end() ? QStringLiteral("none given")
                : format->isString() ? QLatin1Char('"') + format->toString().left(60) + QLatin1Char('"')
                                     : QStringLiteral("not a text");
            throw Refusal { QStringLiteral("format"),
                QStringLiteral("not a fixation log journal (format: %1)").arg(named) };
        }
        // Checked before the remaining members, so that a newer journal is reported as newer and
        // not as having some missing or unexpected member. Lower versions from 1 up go through the
        // same code, with absent later members treated as optional.
        const qint64 version = f.whole(QStringLiteral("version"), 1, std::numeric_limits<int>::max());
        if (version > kJournalVersion)
            throw Refusal { QStringLiteral("version"),
                QStringLiteral(
                    "written by a newer version of the viewer (journal version %1; this viewer reads "
                    "version %2)")
                    .arg(version)
                    .arg(kJournalVersion),
                true };

        Journal j;
        j.viewerPid = f.whole(QStringLiteral("viewer_pid"), 0, std::numeric_limits<qint64>::max() / 2);
        j.writtenAt = f.time(QStringLiteral("written_at"));
        j.videoFile = f.text(QStringLiteral("video_file"));
        j.dataFile = f.text(QStringLiteral("data_file"));
        j.filePath = f.text(QStringLiteral("file"));
        const QString fileFormat = f.text(QStringLiteral("file_format"));
        if (fileFormat == QLatin1String("txt"))
            j.fileFormat = LogFormat::PlainText;
        else if (fileFormat == QLatin1String("odt"))
            j.fileFormat = LogFormat::OpenDocument;
        else
            throw Refusal { QStringLiteral("file_format"),
                QStringLiteral("\"%1\" is neither \"txt\" nor \"odt\"").arg(fileFormat.left(40)) };

        // Absent and null both mean that there is no saved identity; the writer leaves the member
        // out.
        if (const auto saved = root.find(QStringLiteral("file_saved"));
            saved != root.end() && !saved->isNull()) {
            if (!saved->isObject())
                throw Refusal { QStringLiteral("file_saved"), QStringLiteral("expected an object or null") };
            j.fileSaved = readIdentity(Fields(saved->toObject(), QStringLiteral("file_saved")));
        }
        if (root.contains(QStringLiteral("owned_files"))) {
            const QJsonArray owned = f.array(QStringLiteral("owned_files"));
            for (qsizetype i = 0; i < owned.size(); ++i) {
                const QString path = QStringLiteral("owned_files[%1]").arg(i);
                if (!owned[i].isObject())
                    throw Refusal { path, QStringLiteral("expected an object") };
                const Fields file(owned[i].toObject(), path);
                j.ownedFiles.emplace_back(file.text(QStringLiteral("path")), readIdentity(file));
            }
        }
        if (root.contains(QStringLiteral("values_file")))
            j.valuesFile = f.text(QStringLiteral("values_file"));

        if (root.contains(QStringLiteral("continued_from")))
            j.continuedFrom = f.text(QStringLiteral("continued_from"));

        const QJsonArray paragraphs = f.array(QStringLiteral("paragraphs"));
        // Length of the text as the cursor counts it: the characters of all paragraphs plus one
        // for each break between two. For "ab" and "c" this is 2 + 1 + 1 = 4, so the cursor may be
        // 0 to 4; without paragraphs only 0 is valid.
        qint64 length = 0;
        for (qsizetype i = 0; i < paragraphs.size(); ++i) {
            if (!paragraphs[i].isString())
                throw Refusal { QStringLiteral("paragraphs[%1]").arg(i), QStringLiteral("expected a text") };
            j.paragraphs.append(paragraphs[i].toString());
            length += j.paragraphs.last().size() + (i > 0 ? 1 : 0);
        }
        // Needs the paragraphs read first, since they set its limit. The limit is also held to the
        // range of int, which the cast relies on.
        j.cursor = static_cast<int>(
            f.whole(QStringLiteral("cursor"), 0, std::min<qint64>(length, std::numeric_limits<int>::max())));

        const QJsonArray lines = f.array(QStringLiteral("lines"));
        // Paragraphs already claimed by a line. A paragraph belongs to at most one line, while any
        // number of lines may have -1, meaning no paragraph, and are not entered here.
        std::set<int> taken;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString path = QStringLiteral("lines[%1]").arg(i);
            if (!lines[i].isObject())
                throw Refusal { path, QStringLiteral("expected an object") };
            const Fields line(lines[i].toObject(), path);
            JournalLine jl;
            // The highest index is the last paragraph's, so with no paragraphs the range shrinks
            // to -1 alone.
            jl.paragraph
                = static_cast<int>(line.whole(QStringLiteral("paragraph"), -1, j.paragraphs.size() - 1));
            if (jl.paragraph >= 0 && !taken.insert(jl.paragraph).second)
                throw Refusal { line.pathOf(QStringLiteral("paragraph")),
                    QStringLiteral("paragraph %1 is given to two lines").arg(jl.paragraph) };
            // An absent text stays unset, which differs from a text that is present but empty;
            // appendLine keeps the same distinction.
            if (lines[i].toObject().contains(QStringLiteral("text")))
                jl.text = line.text(QStringLiteral("text"));
            jl.entry = readEntry(line.object(QStringLiteral("entry")), line.pathOf(QStringLiteral("entry")));
            j.lines.push_back(std::move(jl));
        }
        // Read after the lines: there cannot be more kept than there are.
        j.keptLines
            = static_cast<int>(f.optionalWhole(QStringLiteral("kept_lines"), 0, lines.size()).value_or(0));
        // Comes after the lines because their number limits "lines_before", and before
        // "kept_candidates", which in turn is limited by the number of decisions.
        j.decisions = readDecisions(root, f, static_cast<int>(lines.size()));
        j.keptDecisions = static_cast<int>(
            f.optionalWhole(QStringLiteral("kept_candidates"), 0, static_cast<qint64>(j.decisions.size()))
                .value_or(0));
        if (root.contains(QStringLiteral("candidates_file")))
            j.decisionsFile = f.text(QStringLiteral("candidates_file"));
        return j;
    }

} // namespace

QByteArray EncodeLogEntry(const LogEntry& e)
{
    // Missing values are written as null and not left out, because readEntry insists on the older
    // members. QJsonObject orders its members by key, so equal entries give equal bytes, and
    // sameLine relies on that when it compares encoded entries.
    const QJsonObject object {
        { QStringLiteral("sign_post"), e.signPost },
        { QStringLiteral("fixation"), e.fixation },
        { QStringLiteral("distance_m"), numberOrNull(e.distanceMetres) },
        { QStringLiteral("video_frame"), e.videoFrame },
        { QStringLiteral("video_time_s"), numberOrNull(e.videoTimeSeconds) },
        { QStringLiteral("data_line"), e.dataLine },
        { QStringLiteral("real_line"), e.realLine ? QJsonValue(*e.realLine) : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("gps_time"), e.gpsTime },
        { QStringLiteral("latitude"), numberOrNull(e.latitude) },
        { QStringLiteral("longitude"), numberOrNull(e.longitude) },
        { QStringLiteral("memo"), e.memo },
        { QStringLiteral("video_file"), e.videoFile },
        { QStringLiteral("data_file"), e.dataFile },
        { QStringLiteral("logged_at"), e.loggedAt.isValid() ? IsoTimeWithOffset(e.loggedAt) : QString() },
        { QStringLiteral("start_distance_m"), numberOrNull(e.startDistanceMetres) },
        { QStringLiteral("start_speed_kmh"), numberOrNull(e.startSpeedKmh) },
        { QStringLiteral("frame_period_s"), numberOrNull(e.framePeriodSeconds) },
        { QStringLiteral("end_frame"),
            e.endFrame ? QJsonValue(static_cast<double>(*e.endFrame)) : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("end_video_time_s"), numberOrNull(e.endVideoTimeSeconds) },
        { QStringLiteral("end_data_line"),
            e.endDataLine ? QJsonValue(*e.endDataLine) : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("end_distance_m"), numberOrNull(e.endDistanceMetres) },
        { QStringLiteral("candidate_id"), e.candidateId },
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

namespace {

    // The members a change may alter, from "file" to "cursor", each after `sep`.
    void appendFileMembers(QByteArray& out, const Journal& j, const char* sep)
    {
        // `sep` sets the layout: ",\n" gives one member per line in a full journal, "," keeps a
        // change on a single line. It comes first in each sum with a QByteArray after it, since
        // two plain character pointers cannot be added.
        out += sep + QByteArray("\"file\":") + jsonString(j.filePath);
        out += sep + QByteArray("\"file_format\":\"") + formatName(j.fileFormat) + '"';
        // The members below that are left out when unset or empty need no null: readJournal falls
        // back to its default, and applyChange takes the absence as an order to remove the member.
        if (j.fileSaved)
            out += sep + QByteArray("\"file_saved\":{") + identityJson(*j.fileSaved) + '}';
        if (!j.ownedFiles.empty()) {
            out += sep + QByteArray("\"owned_files\":[");
            for (std::size_t i = 0; i < j.ownedFiles.size(); ++i)
                out += (i == 0 ? "{\"path\":" : ",{\"path\":") + jsonString(j.ownedFiles[i].first) + ','
                    + identityJson(j.ownedFiles[i].second) + '}';
            out += ']';
        }
        if (!j.valuesFile.isEmpty())
            out += sep + QByteArray("\"values_file\":") + jsonString(j.valuesFile);
        // Only a continued log has these, so that every other log's journal reads as before.
        if (!j.continuedFrom.isEmpty())
            out += sep + QByteArray("\"continued_from\":") + jsonString(j.continuedFrom);
        if (j.keptLines > 0)
            out += sep + QByteArray("\"kept_lines\":") + QByteArray::number(j.keptLines);
        out += sep + QByteArray("\"cursor\":") + QByteArray::number(j.cursor);
    }

    // Only a log with decisions has these, so that every other log's journal reads as before.
    void appendDecisionMembers(QByteArray& out, const Journal& j, const char* sep)
    {
        // Zero is left out because readJournal takes an absent count as 0.
        if (j.keptDecisions > 0)
            out += sep + QByteArray("\"kept_candidates\":") + QByteArray::number(j.keptDecisions);
        if (!j.decisionsFile.isEmpty())
            out += sep + QByteArray("\"candidates_file\":") + jsonString(j.decisionsFile);
    }

    void appendLine(QByteArray& out, const EncodedJournalLine& line)
    {
        out += "{\"paragraph\":" + QByteArray::number(line.paragraph);
        if (line.text)
            out += ",\"text\":" + jsonString(*line.text);
        // The entry is copied in as it stands, so it must be one valid JSON object without line
        // breaks; a break in it would split a change in two when read. The compact form from
        // EncodeLogEntry meets this.
        out += ",\"entry\":" + line.entry + '}';
    }

    void appendDecision(QByteArray& out, const JournalDecision& decision)
    {
        const CandidateDecision& d = decision.decision;
        // The reader accepts only "scored" and "rejected" as the state, so CandidateStateName has
        // to give one of these for a decision that is written.
        out += "{\"candidate_id\":" + jsonString(d.candidateId) + ",\"state\":" + jsonString(CandidateStateName(d.state))
            + ",\"sign_post\":" + jsonString(d.signPost) + ",\"decided_at\":"
            + jsonString(d.decidedAt.isValid() ? IsoTimeWithOffset(d.decidedAt) : QString())
            + ",\"lines_before\":" + QByteArray::number(decision.linesBefore) + '}';
    }

    bool sameLine(const EncodedJournalLine& a, const EncodedJournalLine& b)
    {
        // Compares the encoded entry and not its fields, so both sides must come from the same
        // encoder.
        return a.paragraph == b.paragraph && a.text == b.text && a.entry == b.entry;
    }

    bool sameDecision(const JournalDecision& a, const JournalDecision& b)
    {
        return a.linesBefore == b.linesBefore && a.decision == b.decision;
    }

} // namespace

QByteArray JournalBytes(const Journal& j, const std::vector<EncodedJournalLine>& lines)
{
    // Written member by member, one per line, so that the file reads well and the entries, encoded
    // once, are only copied.
    QByteArray out;
    // A rough guess to save reallocations; the array grows if the text is longer. The lines are
    // taken from `lines` alone, and j.lines is not looked at here.
    out.reserve(1024 + j.paragraphs.size() * 64 + static_cast<qsizetype>(lines.size()) * 400);
    out += "{\"format\":" + jsonString(QString::fromLatin1(kJournalFormat));
    out += ",\"version\":" + QByteArray::number(kJournalVersion);
    out += ",\n\"viewer_pid\":" + QByteArray::number(j.viewerPid);
    out += ",\n\"written_at\":" + jsonString(IsoTimeWithOffset(j.writtenAt));
    out += ",\n\"video_file\":" + jsonString(j.videoFile);
    out += ",\n\"data_file\":" + jsonString(j.dataFile);
    appendFileMembers(out, j, ",\n");
    out += ",\n\"paragraphs\":[";
    for (qsizetype i = 0; i < j.paragraphs.size(); ++i) {
        if (i > 0)
            out += ',';
        out += jsonString(j.paragraphs[i]);
    }
    out += ']';
    out += ",\n\"lines\":[";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += i == 0 ? "\n" : ",\n";
        appendLine(out, lines[i]);
    }
    out += ']';
    // Without decisions the member is left out altogether, which readDecisions takes as an empty
    // list; applyChange drops the member again when a change empties it.
    if (!j.decisions.empty()) {
        out += ",\n\"candidates\":[";
        for (std::size_t i = 0; i < j.decisions.size(); ++i) {
            out += i == 0 ? "\n" : ",\n";
            appendDecision(out, j.decisions[i]);
        }
        out += ']';
    }
    appendDecisionMembers(out, j, ",\n");
    // The line break at the end matters: kChangeStart begins with one, so the first change
    // appended after it is found only if the journal ends this way.
    out += "}\n";
    return out;
}

bool JournalChangeable(const Journal& before, const Journal& after)
{
    // These are the members that a change line does not carry. If one of them differs, the new
    // state can only be stored by writing the journal in full, as a change would lose the
    // difference without notice.
    return before.viewerPid == after.viewerPid && before.videoFile == after.videoFile
        && before.dataFile == after.dataFile;
}

QByteArray JournalChangeBytes(int number, const Journal& before, const std::vector<EncodedJournalLine>& linesBefore,
    const Journal& after, const std::vector<EncodedJournalLine>& linesAfter)
{
    // "change" has to come first, written exactly like this, because ReadJournal finds the first
    // change by these characters. Numbers run from 1 without gaps after each full journal;
    // anything else is refused on reading.
    QByteArray out = "{\"change\":" + QByteArray::number(number);
    out += ",\"written_at\":" + jsonString(IsoTimeWithOffset(after.writtenAt));
    appendFileMembers(out, after, ",");
    // The paragraphs: those between the common beginning and the common end are replaced.
    const qsizetype oldCount = before.paragraphs.size();
    const qsizetype newCount = after.paragraphs.size();
    // Going from a, b, c to a, x, y, c gives head 1 and tail 1: the change says at 1, removed 1,
    // and inserts x and y.
    qsizetype head = 0;
    while (head < oldCount && head < newCount && before.paragraphs[head] == after.paragraphs[head])
        ++head;
    qsizetype tail = 0;
    // The tail may only use what the head has left. Going from a, a to a, the head is 1 and
    // nothing of the new list remains, so the tail stays 0 and one paragraph is removed; counting
    // the same paragraph in both would give 0 removed.
    while (tail < oldCount - head && tail < newCount - head
        && before.paragraphs[oldCount - 1 - tail] == after.paragraphs[newCount - 1 - tail])
        ++tail;
    out += ",\"paragraphs_at\":" + QByteArray::number(head);
    out += ",\"paragraphs_removed\":" + QByteArray::number(oldCount - head - tail);
    out += ",\"paragraphs\":[";
    for (qsizetype i = head; i < newCount - tail; ++i) {
        if (i > head)
            out += ',';
        out += jsonString(after.paragraphs[i]);
    }
    out += ']';
    // The lines and decisions: those after the common beginning replace the old ones.
    std::size_t sameLines = 0;
    // Only the beginning is compared, so adding a line is cheap: three lines becoming four gives
    // "lines_from" 3 and one line. Altering the first line writes all of them again.
    while (sameLines < linesBefore.size() && sameLines < linesAfter.size()
        && sameLine(linesBefore[sameLines], linesAfter[sameLines]))
        ++sameLines;
    out += ",\"lines_from\":" + QByteArray::number(static_cast<qint64>(sameLines)) + ",\"lines\":[";
    for (std::size_t i = sameLines; i < linesAfter.size(); ++i) {
        if (i > sameLines)
            out += ',';
        appendLine(out, linesAfter[i]);
    }
    out += ']';
    std::size_t sameDecisions = 0;
    while (sameDecisions < before.decisions.size() && sameDecisions < after.decisions.size()
        && sameDecision(before.decisions[sameDecisions], after.decisions[sameDecisions]))
        ++sameDecisions;
    // When nothing changed, this is the full count with an empty list; when all decisions are
    // gone, it is 0 with an empty list, which takes out the old ones.
    out += ",\"candidates_from\":" + QByteArray::number(static_cast<qint64>(sameDecisions))
        + ",\"candidates\":[";
    for (std::size_t i = sameDecisions; i < after.decisions.size(); ++i) {
        if (i > sameDecisions)
            out += ',';
        appendDecision(out, after.decisions[i]);
    }
    out += ']';
    appendDecisionMembers(out, after, ",");
    // The line break marks the change as complete; ReadJournal ignores a last change that lacks
    // it.
    out += "}\n";
    return out;
}

QByteArray JournalBytes(const Journal& journal)
{
    // Encodes each entry anew. A caller that keeps its encoded lines can use the other overload
    // and skip this work.
    std::vector<EncodedJournalLine> lines;
    lines.reserve(journal.lines.size());
    for (const JournalLine& line : journal.lines)
        lines.push_back({ EncodeLogEntry(line.entry), line.paragraph, line.text });
    return JournalBytes(journal, lines);
}

namespace {

    // Cannot occur inside a journal's own text as written here: strings have their line breaks
    // escaped, and the objects that start a line there begin with "paragraph" or "candidate_id".
    constexpr char kChangeStart[] = "\n{\"change\":";

    // The members "file" to "cursor" and those of the decisions, which a change gives whole.
    const char* const kChangedMembers[] = { "written_at", "file", "file_format", "file_saved", "owned_files",
        "values_file", "continued_from", "kept_lines", "cursor", "kept_candidates", "candidates_file" };

    // Applies one change (its line's JSON) to the journal `root`.
    void applyChange(QJsonObject& root, const QJsonObject& change, qint64 expectedNumber)
    {
        // Works on `root` in place, so a refusal halfway leaves it partly changed. ReadJournal
        // gives up on the whole journal in that case and does not use it further.
        const Fields f(change, QString());
        if (f.whole(QStringLiteral("change"), 0, std::numeric_limits<int>::max()) != expectedNumber)
            throw Refusal { QStringLiteral("change"),
                QStringLiteral("expected change %1: a change is missing or repeated").arg(expectedNumber) };
        for (const char* member : kChangedMembers) {
            const QString key = QString::fromLatin1(member);
            // Absence carries meaning: a change leaves out what has become empty or zero, such as
            // "kept_lines" at 0, so the old value must be removed and not kept.
            if (change.contains(key))
                root.insert(key, change.value(key));
            else
                root.remove(key);
        }
        const auto splice = [&](const QString& arrayKey, qint64 at, qint64 removed, const QJsonArray& inserted) {
            QJsonArray array = root.value(arrayKey).toArray();
            // `at` is tested first, so that the subtraction cannot go below zero and the loops
            // below stay within the list.
            if (at > array.size() || removed > array.size() - at)
                throw Refusal { arrayKey,
                    QStringLiteral("a change takes out items %1 to %2 of %3").arg(at).arg(at + removed).arg(array.size()) };
            for (qint64 i = 0; i < removed; ++i)
                array.removeAt(at);
            for (qsizetype i = 0; i < inserted.size(); ++i)
                array.insert(at + i, inserted[i]);
            // toArray() gave a copy, so the altered list has to be put back into the root.
            root.insert(arrayKey, array);
        };
        const qint64 big = std::numeric_limits<int>::max();
        splice(QStringLiteral("paragraphs"), f.whole(QStringLiteral("paragraphs_at"), 0, big),
            f.whole(QStringLiteral("paragraphs_removed"), 0, big), f.array(QStringLiteral("paragraphs")));
        const qint64 linesFrom = f.whole(QStringLiteral("lines_from"), 0, big);
        // Everything from linesFrom on is replaced: with five lines and linesFrom 3, two are taken
        // out. With linesFrom 7 the count is held at 0 instead of going negative, and splice
        // refuses the position.
        splice(QStringLiteral("lines"), linesFrom,
            std::max<qint64>(0, root.value(QStringLiteral("lines")).toArray().size() - linesFrom),
            f.array(QStringLiteral("lines")));
        const qint64 decisionsFrom = f.whole(QStringLiteral("candidates_from"), 0, big);
        const QJsonArray decisions = f.array(QStringLiteral("candidates"));
        if (!root.contains(QStringLiteral("candidates")))
            root.insert(QStringLiteral("candidates"), QJsonArray());
        splice(QStringLiteral("candidates"), decisionsFrom,
            std::max<qint64>(0, root.value(QStringLiteral("candidates")).toArray().size() - decisionsFrom),
            decisions);
        if (root.value(QStringLiteral("candidates")).toArray().isEmpty())
            root.remove(QStringLiteral("candidates"));
    }

} // namespace

JournalReadResult ReadJournal(const QByteArray& bytes)
{
    // The journal as first written, then the changes appended to it, a line each.
    const qsizetype firstChange = bytes.indexOf(kChangeStart);
    // The base keeps its final line break. Being the beginning of `bytes`, it has the same
    // offsets, so a parse error's offset can be placed in the whole journal directly.
    const QByteArray base = firstChange < 0 ? bytes : bytes.left(firstChange + 1);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(base, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        const QString what
            = bytes.trimmed().isEmpty() ? QStringLiteral("the journal is empty") : parseError.errorString();
        return { std::nullopt, placeOf(bytes, parseError.offset) + QStringLiteral(": ") + what };
    }
    if (!document.isObject())
        return { std::nullopt,
            QStringLiteral("line 1, column 1: not a fixation log journal (no JSON object)") };
    try {
        QJsonObject root = document.object();
        qint64 number = 1;
        // `at` is the start of the current change and is moved at the end of the body, while the
        // loop header counts the number up. After the first change each complete line must be a
        // change; an empty line fails to parse and is refused.
        for (qsizetype at = firstChange < 0 ? -1 : firstChange + 1; at >= 0 && at < bytes.size(); ++number) {
            const qsizetype end = bytes.indexOf('\n', at);
            // A last change without its line end was being written when the viewer stopped: its
            // write never returned, so the journal stands as it was before it.
            if (end < 0)
                break;
            const QByteArray line = bytes.mid(at, end - at);
            const QJsonDocument changeDocument = QJsonDocument::fromJson(line, &parseError);
            if (parseError.error != QJsonParseError::NoError)
                return { std::nullopt,
                    placeOf(bytes, at + parseError.offset) + QStringLiteral(": ") + parseError.errorString() };
            if (!changeDocument.isObject())
                return { std::nullopt, placeOf(bytes, at) + QStringLiteral(": not a change (no JSON object)") };
            try {
                applyChange(root, changeDocument.object(), number);
            } catch (const Refusal& refusal) {
                // applyChange knows only member names. This adds the line and the number of the
                // change, and the outer handler below turns the new refusal into the result.
                throw Refusal { QStringLiteral("%1, change %2: %3").arg(placeOf(bytes, at)).arg(number).arg(refusal.where),
                    refusal.what };
            }
            at = end + 1;
        }
        // The members are checked once, after the last change, so states in between only have to
        // pass the checks in applyChange. A cursor beyond the text, for instance, is refused only
        // if it is still there at the end.
        return { readJournal(root), {} };
    } catch (const Refusal& refusal) {
        // `newer` is passed on separately, so the caller can tell a journal from a newer viewer
        // from a damaged one without reading the message.
        return { std::nullopt, refusal.where + QStringLiteral(": ") + refusal.what, refusal.newer };
    }
}

} // namespace rira
