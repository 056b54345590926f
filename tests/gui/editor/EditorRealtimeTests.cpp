// The whole editor while another thread plays the part of the audio thread:
// every knob shows what that thread wrote (base, ring, live value) within two
// ticks of the editor's clock, though the thread only stored atomics; the
// processor's modulation display runs only while an editor is open; a mouse
// release lays the editor out again only when its size changed; and opening
// the editor of a loaded plug-in starts no child process (a fork while audio
// runs costs the audio thread copy-on-write faults).
#include "EditorTestSupport.h"

#include "gui/toolkit/TavrinSlider.h"

#include <pthread.h>
#include <atomic>
#include <random>
#include <thread>

using namespace editortest;

namespace
{
class EditorRealtime : public EditorFixture
{
protected:
    std::vector<TavrinSlider*> knobs()
    {
        std::vector<TavrinSlider*> found;
        std::function<void (juce::Component&)> walk = [&] (juce::Component& component)
        {
            if (auto* knob = dynamic_cast<TavrinSlider*> (&component))
                found.push_back (knob);
            for (auto* child : component.getChildren())
                walk (*child);
        };
        walk (*editor);
        return found;
    }

    AudioParameterConnectableValue* parameterOf (const TavrinSlider& knob)
    {
        return dynamic_cast<AudioParameterConnectableValue*> (processor->parameters.getParameter (knob.getName()));
    }
};
} // namespace

TEST_F (EditorRealtime, EveryKnobShowsBaseRingAndLiveValueWithinTwoTicksOfAutomationOnAnotherThread)
{
    processor->addConnection ("LFO1", "FILTERFREQ", "NONE", -1, false, 0.5f);
    processor->addConnection ("LFO2", "REVERBDRYWET", "NONE", -1, false, 0.3f);
    runMessages (30);

    const auto all = knobs();
    ASSERT_GT (all.size(), 20u);

    // Each knob's parameter gets a new base, a live value and (through the
    // matrix's count) the modulated state, all from the "audio" thread.
    std::thread audio ([&]
    {
        std::mt19937 random (3);
        for (auto* knob : all)
            if (auto* parameter = parameterOf (*knob))
            {
                parameter->setValue ((float) (random() % 1000) / 999.0f);
                const auto range = parameter->getNormalisableRange();
                parameter->getConnectableValue()->setDisplayValue (range.convertFrom0to1 ((float) (random() % 1000) / 999.0f));
            }
    });
    audio.join();

    editor->editorClock.tick();
    editor->editorClock.tick();

    int checked = 0;
    for (auto* knob : all)
    {
        auto* parameter = parameterOf (*knob);
        if (parameter == nullptr)
            continue;
        SCOPED_TRACE (knob->getName());
        const auto value = parameter->getConnectableValue();
        const float base = value->baseValue;
        EXPECT_EQ (knob->baseValue.load(), base);
        EXPECT_NEAR (knob->getValue(), base, std::abs (base) * 1.0e-6 + 1.0e-6) << "the slider moved to the base";
        // On the knob's own sweep, where it drags (the parameter's, but for
        // the filter envelope amounts, centred on 20).
        EXPECT_NEAR (knob->baseProportion.load(), (float) knob->valueToProportionOfLength (base), 1.0e-6f);
        EXPECT_EQ (knob->modulatedValue.load(), value->displayValue.load()) << "the live value";
        EXPECT_EQ ((bool) knob->isModulated, processor->modMatrixInterface.isDestinationModulated (knob->getName()))
            << "the ring";
        ++checked;
    }
    EXPECT_GT (checked, 20);
}

TEST_F (EditorRealtime, TheModulationDisplayTimerRunsOnlyWhileAnEditorIsOpen)
{
    // The fixture's editor is open; a second one keeps it running when the first goes.
    const auto running = [this] { return processor->isModulationDisplayRunning(); };
    EXPECT_TRUE (running());

    auto second = std::make_unique<QuorvaneAudioProcessorEditor> (*processor);
    editor.reset();
    EXPECT_TRUE (running());
    second.reset();
    EXPECT_FALSE (running());

    processor->prepareToPlay (48000.0, 256);
    EXPECT_FALSE (running()) << "preparing to play starts nothing for a closed editor";
}

TEST_F (EditorRealtime, AMouseReleaseLaysOutOnlyWhenTheSizeChanged)
{
    auto& snapshotBearer = editor->presetsWindow;
    const auto laidOut = [&] { return snapshotBearer.backgroundImage; };

    // The first release after opening owes the editor its layout.
    pressAt (*editor, editor->rightSection, { 5, 5 });
    EXPECT_FALSE (editor->forceLayout);

    // A release after a click: the same size, the same layout (the
    // background pictures are not taken again).
    const auto before = laidOut();
    pressAt (*editor, editor->rightSection, { 5, 5 });
    EXPECT_TRUE (laidOut().getPixelData() == before.getPixelData()) << "no layout pass for a plain click";

    // A resize while the button is held is laid out by the release that ends it.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    editor->setSize (editor->getWidth() + 100, editor->getHeight() + 60);
    EXPECT_NE (editor->laidOutBounds, editor->getLocalBounds()) << "no layout while the button is held";
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    const auto point = juce::Point<float> (5.0f, 5.0f);
    editor->mouseUp (knobtest::mouseEvent (editor->rightSection, point, {}, point));
    EXPECT_EQ (editor->laidOutBounds, editor->getLocalBounds());
    EXPECT_FALSE (laidOut().getPixelData() == before.getPixelData());
}

TEST (EditorOpening, StartsNoChildProcessOnceThePluginIsLoaded)
{
    static std::atomic<int> forks { 0 };
    static const int registered = pthread_atfork (nullptr, [] { ++forks; }, nullptr);
    ASSERT_EQ (registered, 0);

    // Loading comes first, as in a host; the test process has made no desktop yet.
    QuorvaneAudioProcessor processor;
    const auto afterLoading = forks.load();
    GUITEST_REQUIRE_DISPLAY();

    {
        QuorvaneAudioProcessorEditor editor (processor);
        guitest::ScopedDesktopWindow window (editor);
        runMessages (100);
    }
    runMessages (20);
    EXPECT_EQ (forks.load(), afterLoading);
}
