#pragma once
// The files of the job folder the whole-job target builds, in the order its
// input's pieces fill them (the seed maker uses the same list).
#include <array>

namespace lumitra::fuzz {

inline constexpr std::array<const char*, 15> OdbJobFiles = {
    "matrix/matrix",
    "steps/pcb/stephdr",
    "steps/pcb/profile",
    "steps/pcb/layers/top/features",
    "steps/pcb/layers/top/attrlist",
    "steps/pcb/layers/top/objextinfos",
    "steps/pcb/layers/bottom/features",
    "steps/pcb/layers/doc/features",
    "steps/panel/stephdr",
    "symbols/abc/features",
    "symbols/loop/features",
    "fonts/standard",
    "wheels/w1/dcodes",
    "misc/attrlist",
    "misc/userattr",
};

}  // namespace lumitra::fuzz
