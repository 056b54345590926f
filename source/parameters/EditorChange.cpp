#include "parameters/EditorChange.h"

namespace
{
// How deep the calling thread is in editor changes (a listener may make one
// inside another).
thread_local int editorChangeDepth = 0;

struct EditorChangeScope
{
    EditorChangeScope() noexcept { ++editorChangeDepth; }
    ~EditorChangeScope() { --editorChangeDepth; }
    EditorChangeScope (const EditorChangeScope&) = delete;
    EditorChangeScope& operator= (const EditorChangeScope&) = delete;
};
} // namespace

namespace EditorChange
{
bool inProgress() noexcept
{
    return editorChangeDepth > 0;
}

void setFromEditor (juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    const EditorChangeScope scope;
    parameter.setValueNotifyingHost (normalisedValue);
}
} // namespace EditorChange
