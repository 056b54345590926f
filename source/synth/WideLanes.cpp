#include "synth/WideLanes.h"

namespace
{
// This runs as the library loads, possibly before the compiler's own start-up
// code has read the processor's features, so they are read here first.
const bool processorAvx = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx") != 0;
}();
} // namespace

bool WideLanes::processorHasAvx() noexcept
{
    return processorAvx;
}
