// How many tasks of a batch convert at once: the "Simultaneous conversions"
// preference (Automatic, or 1 to 8 at a time) and what Automatic chooses from
// the machine's cores and memory and what each task will use.
#pragma once

#include "engine/EngineTypes.h"

#include <QList>

#include <cstdint>

namespace fw {

class IniFile;
struct TSourceFacts;

inline constexpr int kMaxSimultaneous = 8;
inline constexpr int kSimultaneousAutomatic = 0;
// Key of section "settings"; a settings file without it reads as Automatic.
inline constexpr const char* kSimultaneousKey = "simultaneous";

// The stored choice: kSimultaneousAutomatic or 1..kMaxSimultaneous; any other
// value reads as Automatic.
int SimultaneousSetting(const IniFile& settings);

// What one conversion takes of the machine.
struct TTaskLoad {
    double Cores = 1.0;     // processor cores it keeps busy
    int64_t PeakBytes = 0;  // memory it takes at its peak, beyond the program's own
};

// The load of converting a source of this picture size with these output
// options (after the option synthesis: frame size, video codec).
TTaskLoad EstimateTaskLoad(const TSourceFacts& source, const engine::TOutputOptions& out);

struct TMachine {
    int Cores = 1;
    int64_t AvailableMemory = -1;  // bytes; -1 when not known
};
TMachine ThisMachine();

// Tasks to run at once. A setting of 1..8 is taken as it is (never more
// than there are tasks). Automatic fills the cores by the tasks' average
// load, rounded up (a task's idle moments leave room for one more), and
// stops where the largest task's peak times the count would take more than
// half of the available memory; always at least 1 and at most the task count.
int ChooseSimultaneous(int setting, const QList<TTaskLoad>& loads, const TMachine& machine);

}  // namespace fw
