// How a fuzz entry reports a fault: it stops with the reason, so that libFuzzer keeps the input and
// a replaying test reports a crash.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace rira::fuzz {

[[noreturn]] inline void fault(const char* what, std::string_view detail = {})
{
    std::fprintf(stderr, "fuzz fault: %s: \"%.*s\"\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

inline void check(bool ok, const char* what, std::string_view detail = {})
{
    if (!ok)
        fault(what, detail);
}

} // namespace rira::fuzz
