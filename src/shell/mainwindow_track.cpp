// The window's track handlers: load a track file, show a record, step and search.
#include "mainwindow.h"

#include "frametime.h"
#include "geo/geodesy.h"
#include "geo/signposts.h"
#include "inputblock.h"
#include "log/loggedname.h"
#include "log/logsession.h"
#include "logsources.h"
#include "measurescontroller.h"
#include "seams/dialogs.h"
#include "sync/follow.h"
#include "textread.h"
#include "track/navigation.h"
#include "track/trackreader.h"
#include "trackmapcontroller.h"
#include "video/mediaplayer.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>

#include <algorithm>

namespace rira {

namespace {
    // Loads a track into m_state, shows its records in the text boxes and moves between them by
    // step or search. loadTrackFile replaces the table only after a complete read, then shows
    // record 1 and tells the map, measures, log and GPS-time parts. The step handlers and the
    // longitude search start from the line typed in the box, not from a stored position, and every
    // hit goes through ShowRecord, which writes the boxes again. viewerMoves offers the same moves
    // as callbacks. Lines count from 1 to intRecordCount.
    QString fromStd(const std::string& s)
    {
        return QString::fromStdString(s);
    }
} // namespace

void frmMediaViewer::onLoadDataClicked()
{
    // Events are processed during a read, so the file dialog must not open while one is under way.
    if (m_loading)
        return;
    const QString path = m_dialogs.openFile(this, QStringLiteral("Choose GPS Data File"),
        QStringLiteral("GPS Data (*.DAT *.dat);;All Files (*)"));
    if (path.isEmpty())
        return;
    loadTrackFile(path);
}

// Returns true only once the new track is in place. A refused nested load, a cancelled read and an
// unreadable file all return false and leave m_state as it was.
bool frmMediaViewer::loadTrackFile(const QString& chosenPath)
{
    if (m_loading)
        return false; // never a load inside another
    // A local object, so it ends on every return path and covers the handing over of the new track
    // as well as the read.
    const InputBlock block(this, m_loading);
    const QString path = QDir::toNativeSeparators(chosenPath);

    // A long read shows a progress dialog that can cancel; a short one never flashes it.
    const std::unique_ptr<QProgressDialog> dialog = makeProgress(tr("Reading %1 ...").arg(path), 1000);
    QProgressDialog& progress = *dialog;
    QElapsedTimer clock;
    clock.start();
    auto onProgress = [&](std::int64_t done, std::int64_t total) {
        // For the first 200 ms neither the dialog nor the event queue is touched. The clock is not
        // restarted, so after that each call moves the bar and processes events.
        if (clock.elapsed() < 200)
            return true;
        // The bar counts in thousandths: 3 of 12 million bytes give 3,000,000 * 1000 / 12,000,000
        // = 250. The product is taken first, as whole-number division of done by total would stay
        // 0 until the end. A total of 0 must not divide.
        progress.setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
        // Lets a click on Cancel arrive before wasCanceled is asked.
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    };

    TrackReadResult result = ReadTrackFile(QFile::encodeName(path).toStdString(), onProgress);
    progress.close();

    // Asked before the table, so that a cancelled read ends with a status line and not with the
    // warning that the file is no track.
    if (result.cancelled) {
        setStatus(tr("Loading %1 was cancelled; the track shown before is kept.").arg(path));
        return false;
    }
    if (!result.table) {
        const QString why = result.error ? QString::fromLocal8Bit(result.error->message().c_str())
                                         : tr("the file could not be read");
        m_dialogs.message(this, QString::fromLatin1(kAppTitle),
            tr("The file is not a GPS track and was not loaded:\n%1\n\nThe track shown before is kept.")
                .arg(why),
            Dialogs::Icon::Warning);
        return false;
    }

    // Nothing of the earlier track is touched until the new one has been read whole.
    m_state.trackTable = std::move(*result.table);
    m_state.intRecordCount = m_state.trackTable.count();
    m_state.strDataFile = path;
    txtCurrentData->setText(m_state.strDataFile);
    // Table and count have to be set by now, because ShowRecord checks the line against the count
    // and reads the texts from the table.
    ShowRecord(1, ShowRecordMode::Full);
    // Cleared before the map is told, as chosenPostSlot reads this flag. The list keeps its
    // selection, but Distance asks for a post again after a load.
    m_state.blnSignPostChosen = false;
    m_trackMap->trackLoaded();
    m_measures->trackLoaded();
    for (QPushButton* b : { cmdBackData, cmdNextData, cmdSyncData, cmdLatSearch, cmdLongSearch, cmdTimeSearch,
             cmdDistance, cmdRecordData })
        b->setEnabled(true);
    setStatus(tr("Loaded %n record(s) from %1.", nullptr, m_state.intRecordCount).arg(path));
    trackLoaded(path);
    m_log->trackLoaded(LoggedFileName(path));
    // Drops the times kept from the earlier track. With Follow GPS Time on it also checks the new
    // ones and may refuse them, which switches that mode off but leaves the track loaded.
    onTrackLoadedForGpsTime();
    return true;
}

// The mode decides what is written besides the position and time: PositionOnly leaves the two line
// boxes alone, Full also clears the distance, and any other mode writes the line boxes but keeps
// the distance. The map is told in every mode.
void frmMediaViewer::ShowRecord(std::int32_t line, ShowRecordMode mode)
{
    if (line < 1 || line > m_state.intRecordCount)
        return; // no record to show: an empty track is never loaded
    const RecordTexts texts = recordTexts(m_state.trackTable, line, decimalSeparator());
    if (mode != ShowRecordMode::PositionOnly) {
        txtDataLine->setText(fromStd(texts.dataLine));
        txtRealLine->setText(fromStd(texts.realLine));
    }
    txtLatitude->setText(fromStd(texts.latitude));
    txtLongitude->setText(fromStd(texts.longitude));
    txtGPSTime->setText(
        QString::fromLatin1(texts.gpsTime.data(), static_cast<qsizetype>(texts.gpsTime.size())));
    // The distance in the box was measured from the record shown before.
    if (mode == ShowRecordMode::Full)
        txtDistance->clear();
    m_trackMap->recordShown(line);
}

void frmMediaViewer::onBackClicked()
{
    // The step starts from whatever is typed in the box, even if that record was never shown. If
    // no number can be read, nothing moves.
    if (const auto n = readWholeNumber(txtDataLine, tr("File Line")))
        ShowRecord(StepBack(*n, m_state.intRecordCount), ShowRecordMode::Full);
}

void frmMediaViewer::onNextClicked()
{
    if (const auto n = readWholeNumber(txtDataLine, tr("File Line")))
        ShowRecord(StepNext(*n, m_state.intRecordCount), ShowRecordMode::Full);
}

void frmMediaViewer::onLatSearchClicked()
{
    const auto v = readNumber(txtLatitude, tr("Latitude"));
    if (!v)
        return;
    // This search takes no starting line, unlike the one by longitude.
    if (const auto line = FindByLatitude(m_state.trackTable, *v))
        ShowRecord(*line, ShowRecordMode::Full);
    else
        setStatus(tr("No record has latitude %1").arg(fromStd(formatCoordinate(*v, decimalSeparator()))));
}

void frmMediaViewer::onLongSearchClicked()
{
    // The starting line is read first, so an unreadable one ends the search before the longitude
    // is looked at.
    const auto start = readWholeNumber(txtDataLine, tr("File Line"));
    if (!start)
        return;
    const auto v = readNumber(txtLongitude, tr("Longitude"));
    if (!v)
        return;
    if (const auto line = FindByLongitude(m_state.trackTable, *start, *v))
        ShowRecord(*line, ShowRecordMode::Full);
    else
        setStatus(tr("No record from line %1 on has longitude %2")
                      .arg(std::clamp<std::int32_t>(*start, 1, m_state.intRecordCount))
                      .arg(fromStd(formatCoordinate(*v, decimalSeparator()))));
}

void frmMediaViewer::onTimeSearchClicked()
{
    // The box's text is searched for as it stands, without first being read as a time of day as
    // Find Record at GPS Time does. The message quotes at most nine characters of it.
    if (const auto line = FindByTime(m_state.trackTable, latin1(txtGPSTime->text())))
        ShowRecord(*line, ShowRecordMode::Full);
    else
        setStatus(tr("No record has GPS time \"%1\"").arg(txtGPSTime->text().left(9)));
}

void frmMediaViewer::fillSignPosts()
{
    for (std::string_view text : SignPostTable::listTexts())
        lstSignPost->addItem(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    // Adding to an empty combo box makes its first item current, so the selection is taken back
    // until the analyst chooses a post.
    lstSignPost->setCurrentIndex(-1);
    m_state.signPostTable.fill();
}

void frmMediaViewer::onSignPostChosen()
{
    m_state.blnSignPostChosen = true;
    if (const auto slot = SignPostTable::slotOf(latin1(lstSignPost->currentText()))) {
        // The position is copied into m_state, where onDistanceClicked takes it without looking up
        // the post again.
        m_state.dblSignLat = m_state.signPostTable.dblSignPostLat[static_cast<std::size_t>(*slot)];
        m_state.dblSignLong = m_state.signPostTable.dblSignPostLong[static_cast<std::size_t>(*slot)];
    }
    // Told last, so that a map asking through chosenPostSlot finds the flag already set.
    m_trackMap->postChosen();
}

void frmMediaViewer::onDistanceClicked()
{
    if (!m_state.blnSignPostChosen) {
        m_dialogs.message(this, QString::fromLatin1(kAppTitle),
            QStringLiteral("You must first select a Sign Post reference!"), Dialogs::Icon::None);
        return;
    }
    const auto typed = readWholeNumber(txtDataLine, tr("File Line"));
    if (!typed || m_state.intRecordCount < 1)
        return;
    const std::int32_t line = DistanceLine(*typed, m_state.intRecordCount);
    // The line actually used goes back into the box, so that the box and the distance belong
    // together. ShowRecord in Full mode would clear the distance.
    txtDataLine->setText(QString::number(line));
    txtDistance->setText(
        DistanceText(m_state.trackTable, line, m_state.dblSignLat, m_state.dblSignLong, decimalSeparator()));
}

// The callbacks capture the window itself, so they must not be called after it is gone. They read
// m_state and the boxes at each call and therefore stay current across track and video loads.
ViewerMoves frmMediaViewer::viewerMoves()
{
    ViewerMoves moves;
    moves.showRecord = [this](std::int32_t line) { ShowRecord(line, ShowRecordMode::Full); };
    moves.showFrame = [this](std::int32_t frame) {
        const QString at = QString::number(frame);
        m_player.PlayFrames(m_state.strVideoFile, at, at);
    };
    moves.chooseSignPost = [this](const QString& post) {
        for (int i = 0; i < lstSignPost->count(); ++i) {
            // The space after the post keeps one number from matching a longer one: "1" finds an
            // item starting "1 " but not one starting "12 ". Without a match the choice stays as
            // it was.
            if (lstSignPost->itemText(i).startsWith(post + QLatin1Char(' '))) {
                lstSignPost->setCurrentIndex(i);
                // Called directly because setCurrentIndex signals no change when the item is
                // already current, which is the case when a track load has cleared only the flag.
                onSignPostChosen();
                return;
            }
        }
    };
    moves.chosenPostSlot = [this]() -> std::optional<int> {
        // The flag decides, not the list, since the list can still show a post after a load has
        // cleared the choice.
        if (!m_state.blnSignPostChosen)
            return std::nullopt;
        return SignPostTable::slotOf(latin1(lstSignPost->currentText()));
    };
    // By the GPS clock, each frame the search tries goes through followedLine, which also rewrites
    // the GPS status text. The result may be empty when no frame of the video fits the line.
    moves.frameOfLine = [this](std::int32_t line) {
        // By the GPS clock when the video follows that, else one record per 3 frames from the anchor.
        return mnuFollowGpsTime && mnuFollowGpsTime->isChecked()
            ? FirstFrameOfLine(
                line, m_state.lngVideoFrames, [this](std::int32_t f) { return followedLine(f); })
            : FrameOfLine(m_state.lngSyncLine, m_state.lngSyncFrame, line, m_state.intRecordCount,
                m_state.lngVideoFrames);
    };
    moves.framePeriod = [this] {
        return framePeriodOf(
            m_state.lngVideoFrames, [this](std::int32_t f) { return m_player.FrameTime(f); });
    };
    moves.lineOfFrame = [this](std::int32_t frame) { return followedLine(frame); };
    // The values are matched to the fields of LogLineFields by position, so their order here has
    // to follow that type.
    moves.shownFields = [this] {
        return LogLineFields { lstSignPost->currentText(), txtFixation->text(), txtDistance->text(),
            txtCurrentFrame->text(), txtDataLine->text(), txtMemo->text() };
    };
    moves.decimalSeparator = [this] { return decimalSeparator(); };
    moves.followsGpsTime = [this] { return mnuFollowGpsTime && mnuFollowGpsTime->isChecked(); };
    moves.setStatus = [this](const QString& text) { setStatus(text); };
    return moves;
}

} // namespace rira
