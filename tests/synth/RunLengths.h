#pragma once

#include <vector>

// Lengths of the runs of equal values, in order: how many calls an oscillator
// holds each of its outputs.
template <typename Value>
std::vector<int> runLengths (const std::vector<Value>& values)
{
    std::vector<int> runs;
    for (size_t i = 0; i < values.size(); ++i)
    {
        if (i == 0 || values[i] != values[i - 1])
            runs.push_back (0);
        ++runs.back();
    }
    return runs;
}
