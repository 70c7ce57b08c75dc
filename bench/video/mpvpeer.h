// mpv as the bench's peer: started with no video output and no sound, driven through its JSON IPC.
// Each figure is the time from sending a command to mpv's "playback-restart" event, which it
// sends once the frame asked for has been decoded and shown.
#pragma once

#include <QString>

#include <vector>

struct MpvFigures {
    bool ok = false;
    QString why; // when not ok
    std::vector<double> seeks;     // ms, one per target
    std::vector<double> backSteps; // ms, every step of every run
};

// Exact seeks to each frame of `seekTargets`, then for each of `backRunStarts` an exact seek to it
// and `stepsPerRun` back steps. Frames are 1001/30000 s apart from time 0.
MpvFigures measureMpv(const QString& path, const std::vector<int>& seekTargets, const std::vector<int>& backRunStarts,
    int stepsPerRun);
