#pragma once
// The steps of the loading window, their tips and their progress-bar marks: one home for the
// logic that moves the bar and the view that draws it. A step's number is the download kind
// that carries it (1 to 4).

#include "loading/DownloadKind.h"

namespace loading {

// Settings tip messages, counted from 1.
enum Tip {
    InitialTip = 1,    // tipmsg1: the first status
    StepDoneTip = 2,   // tipmsg2: a step succeeded (format with the step number)
    StepFailedTip = 3, // tipmsg3: a step failed (followed by the address or file)
    RetryTip = 4,      // tipmsg4: a step is being retried (format with the step number)
};

inline constexpr int kBarRange = 1000;
inline constexpr int kBarStep = 250; // each completed step, each file found current

inline bool IsLoadingStep(int kind) {
    return kind >= GameInfo && kind <= GameLoader;
}

// Where the bar goes back to when a step fails, before its retry.
inline int RetryBarMark(int kind) {
    switch (kind) {
    case GameInfo:
        return kBarStep;
    case GameLoader:
        return 3 * kBarStep;
    default:
        return 2 * kBarStep; // the check file and the dictionary
    }
}

} // namespace loading
