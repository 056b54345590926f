#pragma once

// Stress tests repeat a racy sequence to reach the races they look for. Under
// the sanitizers each round of editor work costs tens of times more, so there
// they do fewer rounds: each round still runs the whole sequence with every
// thread involved, and the sanitizers see each access they would see in more.
namespace stressrounds
{
#if defined(QUORVANE_SANITIZED_BUILD)
inline constexpr bool sanitizedBuild = true;
#else
inline constexpr bool sanitizedBuild = false;
#endif

constexpr int rounds (int plainBuild, int underSanitizers)
{
    return sanitizedBuild ? underSanitizers : plainBuild;
}
} // namespace stressrounds
