// Test stand-ins for the window's outside world: a media player whose position the test sets and
// whose reports the test sends, and dialogs that answer from a script.
#pragma once

#include "seams/dialogs.h"
#include "video/mediaplayer.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

namespace rira::test {

class FakePlayer final : public MediaPlayer {
    Q_OBJECT
public:
    QStringList calls; // every operation in order, with its arguments
    int length = 0; // of the next video opened
    bool failNextOpen = false;
    QString failReason = QStringLiteral("not a video file");
    std::int32_t position = 0;
    // Presentation times of the first frames of the next video; later frames are 29.97 a second.
    std::vector<double> frameTimes;

    void ConfigurePlayer() override { calls << QStringLiteral("ConfigurePlayer"); }
    void CloseVideo() override
    {
        calls << QStringLiteral("CloseVideo");
        m_open = false;
    }
    void SetVideoFile(const QString& path) override
    {
        calls << QStringLiteral("SetVideoFile ") + path;
        m_pending = path;
    }
    QString GetVideoFile() const override { return m_file; }
    // Runs while an open is under way, as the real player's indexing keeps the event loop turning.
    std::function<void()> duringOpen;

    OpenResult OpenVideo(const OpenProgress&) override
    {
        calls << QStringLiteral("OpenVideo");
        if (duringOpen)
            duringOpen();
        if (failNextOpen) {
            failNextOpen = false;
            return { false, false, failReason };
        }
        m_file = m_pending;
        m_open = true;
        m_openLength = length;
        position = 0;
        return { true, false, {} };
    }
    void AttachDisplay(VideoView*) override { calls << QStringLiteral("AttachDisplay"); }
    void FitDisplay() override { calls << QStringLiteral("FitDisplay"); }
    void UseFrameUnits() override { calls << QStringLiteral("UseFrameUnits"); }
    QString QueryLength() override
    {
        calls << QStringLiteral("QueryLength");
        return m_open ? QStringLiteral(" ") + QString::number(m_openLength) : QString();
    }
    void PlayFrames(const QString& path, const QString& start, const QString& end) override
    {
        calls << QStringLiteral("PlayFrames %1 %2 %3").arg(path, start, end);
    }
    void PauseVideo() override { calls << QStringLiteral("PauseVideo"); }
    void StepVideo() override { calls << QStringLiteral("StepVideo"); }
    std::int32_t GetVideoPosition() override { return position; }
    std::optional<double> FrameTime(std::int32_t frame) const override
    {
        if (!m_open || frame < 0 || frame >= m_openLength)
            return std::nullopt;
        if (frame < static_cast<std::int32_t>(frameTimes.size()))
            return frameTimes[static_cast<std::size_t>(frame)];
        return frame * 1001.0 / 30000.0;
    }

    // Speed and sound settings as last set (kept apart from `calls`: they come at any time).
    double speed = 1.0;
    bool muted = false;
    double volume = 1.0;
    void SetSpeed(double factor) override
    {
        if (factor >= 0.125 && factor <= 4)
            speed = factor;
    }
    double Speed() const override { return speed; }
    void SetMuted(bool m) override { muted = m; }
    void SetVolume(double v) override { volume = v; }

    // A position report of frame `frame`, as the player sends it every 100 ms.
    void report(std::int32_t frame)
    {
        position = frame;
        emit PositionReport();
    }

private:
    QString m_pending;
    QString m_file;
    bool m_open = false;
    int m_openLength = 0;
};

class ScriptedDialogs final : public Dialogs {
public:
    struct Shown {
        QString kind; // "open", "save", "message", "ask", "text"
        QString caption;
        QString text; // message text, the filter of a file dialog, or the label of a text entry
        Icon icon = Icon::None;
        QString folder; // where a file dialog starts; the starting text of a text entry
    };
    std::vector<Shown> shown;
    std::deque<QString> openAnswers; // "" = cancel
    std::deque<std::pair<QString, QString>> saveAnswers; // path ("" = cancel), chosen filter
    std::deque<int> askAnswers;
    std::deque<std::optional<QString>> textAnswers; // nothing = cancel

    QString openFileIn(QWidget*, const QString& title, const QString& filter, const QString& folder) override
    {
        shown.push_back({ QStringLiteral("open"), title, filter, Icon::None, folder });
        if (openAnswers.empty())
            return {};
        QString a = openAnswers.front();
        openAnswers.pop_front();
        return a;
    }
    QString saveFileIn(QWidget*, const QString& title, const QString& filter, QString* selectedFilter,
        const QString& folder) override
    {
        shown.push_back({ QStringLiteral("save"), title, filter, Icon::None, folder });
        if (saveAnswers.empty())
            return {};
        auto [path, chosen] = saveAnswers.front();
        saveAnswers.pop_front();
        if (selectedFilter)
            *selectedFilter = chosen;
        return path;
    }
    void message(QWidget*, const QString& caption, const QString& text, Icon icon) override
    {
        shown.push_back({ QStringLiteral("message"), caption, text, icon, {} });
    }
    int ask(QWidget*, const QString& caption, const QString& text, const QStringList&) override
    {
        shown.push_back({ QStringLiteral("ask"), caption, text, Icon::None, {} });
        if (askAnswers.empty())
            return 1;
        int a = askAnswers.front();
        askAnswers.pop_front();
        return a;
    }

    std::optional<QString> askText(
        QWidget*, const QString& caption, const QString& label, const QString& text) override
    {
        shown.push_back({ QStringLiteral("text"), caption, label, Icon::None, text });
        if (textAnswers.empty())
            return std::nullopt;
        std::optional<QString> a = textAnswers.front();
        textAnswers.pop_front();
        return a;
    }

    int count(const QString& kind) const
    {
        return static_cast<int>(
            std::count_if(shown.begin(), shown.end(), [&](const Shown& s) { return s.kind == kind; }));
    }
    const Shown* last(const QString& kind) const
    {
        for (auto it = shown.rbegin(); it != shown.rend(); ++it)
            if (it->kind == kind)
                return &*it;
        return nullptr;
    }
};

} // namespace rira::test
