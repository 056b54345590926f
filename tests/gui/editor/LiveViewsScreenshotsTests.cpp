// Pictures of the right section's live views for a reviewer, written to
// <build folder>/screenshots/: the console with several lines, the
// oscilloscope showing a stereo sine pair and the output view at full scale,
// each at its size in a 1173-pixel editor over the editor's dark backdrop
// (drawn twice as large, to be looked at). Each checks a few pixels too.
#include "LiveViewTestSupport.h"
#include "gui/editor/Console.h"
#include "gui/editor/OutputGainComponent.h"
#include "gui/editor/Scope.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <gtest/gtest.h>

using namespace liveviews;

namespace
{
constexpr int margin = 12;

juce::Image picture (juce::Component& view, int width, int height)
{
    Backdrop backdrop (view, margin);
    backdrop.setSize (width + 2 * margin, height + 2 * margin);
    return backdrop.createComponentSnapshot (backdrop.getLocalBounds(), true, 2.0f);
}
} // namespace

TEST (LiveViewsScreenshots, ConsoleWithSeveralLines)
{
    guitest::ScopedGuiScale scale (guitest::defaultEditorWidth);
    guitest::ScopedEditorLook look;
    Console console;

    console.setBounds (0, 0, 180, 219);

    const std::pair<const char*, float> readOuts[] {
        { "FILTERFREQ", 1234.5678f }, { "FILTERRES", 0.42f }, { "ATTACK", 0.0125f }, { "LFO1FREQ", 5.5f },
        { "OSC2COARSE", -12.0f }, { "REVERBDRYWET", 0.3f }, { "SAVED", 0.0f },
    };
    for (const auto& [name, value] : readOuts)
    {
        console.updateConsole (name, value);
        const auto line = juce::String (name) + ": " + juce::String (value) + "\n";
        ASSERT_TRUE (runMessagesUntil ([&] { return console.getReadOut().getText().endsWith (line); }));
    }
    console.blinkCursor();   // the cursor showing

    const auto image = picture (console, 180, 219);
    guitest::saveScreenshot (image, "console");

    // Text in the first line, nothing right of the longest line.
    EXPECT_GT (guitest::countPixels (image, { 2 * margin, 2 * margin, 200, 26 },
                                     [] (juce::Colour c) { return c.getBrightness() > 0.6f; }), 40);
}

TEST (LiveViewsScreenshots, ScopeShowingAStereoSinePair)
{
    guitest::ScopedGuiScale scale (guitest::defaultEditorWidth);
    QuorvaneAudioProcessor processor;
    for (auto* queue : { &processor.scopeQueueRight, &processor.scopeQueueLeft })
        queue->prepare (512);
    Scope scope (processor.parameters, processor);
    scope.setBounds (0, 0, 180, 180);

    // 480 Hz at 48 kHz on both sides, the left a third of a period behind:
    // the trace's 100 points show one whole turn of an ellipse.
    sendPairs (processor.scopeQueueRight, processor.scopeQueueLeft, sineBlock (512, 100.0, 0.7f),
               sineBlock (512, 100.0, 0.55f, -juce::MathConstants<double>::twoPi / 3.0), 3);
    scope.timerCallback (Scope::drainTimer);
    scope.timerCallback (Scope::renderTimer);

    const auto image = picture (scope, 180, 180);
    guitest::saveScreenshot (image, "scope-stereo-sine");

    EXPECT_GT (guitest::countPixels (image, [] (juce::Colour c)
    {
        return c.getBlue() > c.getRed() + 60 && c.getGreen() > c.getRed() + 40;
    }), 300);
}

TEST (LiveViewsScreenshots, OutputViewAtFullScale)
{
    guitest::ScopedGuiScale scale (guitest::defaultEditorWidth);
    guitest::ScopedEditorLook look;
    QuorvaneAudioProcessor processor;
    for (auto* queue : { &processor.levelQueueRight, &processor.levelQueueLeft })
        queue->prepare (512);
    OutputGainComponent view (processor.parameters, processor);
    view.setBounds (0, 0, 167, 51);
    view.prepare (512);

    // A full-scale output long enough for the name to turn red.
    for (int k = 0; k < 30; ++k)
    {
        sendPairs (processor.levelQueueRight, processor.levelQueueLeft, constantBlock (512, 1.0f), constantBlock (512, -1.0f));
        view.timerCallback (OutputGainComponent::drainTimer);
        view.timerCallback (OutputGainComponent::renderTimer);
    }

    const auto image = picture (view, 167, 51);
    guitest::saveScreenshot (image, "output-view-full-scale");

    EXPECT_TRUE (guitest::pixelNear (image, 2 * (margin + 155), 2 * (margin + 51 - 11), Palette::red, 12));
}

