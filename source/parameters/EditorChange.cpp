#include "parameters/EditorChange.h"

#include <atomic>
#include <thread>

namespace
{
// How deep the editor's thread is in editor changes (a listener may make one
// inside another), and which thread that is: the editor writes from the
// message thread only. Not thread-local storage, which a loaded plug-in gets
// from the C library with an allocation on each thread's first use, the
// audio thread's too (its listeners ask inProgress).
std::atomic<int> editorChangeDepth { 0 };
std::atomic<std::thread::id> editorChangeThread {};

struct EditorChangeScope
{
    EditorChangeScope() noexcept
    {
        if (editorChangeDepth.fetch_add (1) == 0)
            editorChangeThread.store (std::this_thread::get_id());
    }
    ~EditorChangeScope()
    {
        if (editorChangeDepth.load() == 1)
            editorChangeThread.store (std::thread::id {});
        editorChangeDepth.fetch_sub (1);
    }
    EditorChangeScope (const EditorChangeScope&) = delete;
    EditorChangeScope& operator= (const EditorChangeScope&) = delete;
};
} // namespace

namespace EditorChange
{
bool inProgress() noexcept
{
    return editorChangeDepth.load() > 0 && editorChangeThread.load() == std::this_thread::get_id();
}

void setFromEditor (juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    const EditorChangeScope scope;
    parameter.setValueNotifyingHost (normalisedValue);
}
} // namespace EditorChange
