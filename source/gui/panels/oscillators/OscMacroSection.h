#pragma once

#include "gui/panels/oscillators/CoarseSlider.h"
#include "gui/panels/oscillators/LockButton.h"
#include "gui/panels/oscillators/NumSlider.h"
#include "gui/panels/oscillators/OscMacroAnimation.h"
#include "gui/panels/oscillators/ShapeWatch.h"
#include "gui/panels/oscillators/WaveSelectButton.h"
#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/PolledSliderAttachment.h"
#include "gui/toolkit/QuorPanel.h"
#include "gui/toolkit/TavrinParamListener.h"
#include "gui/toolkit/TavrinSliderAttachment.h"
#include "gui/toolkit/TavrinSliderWithMatrix.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <memory>

class DragAndDropManager;
class QuorvaneAudioProcessor;
class SliderCommunicationInterface;
struct GlobalSizer;

// The "OSC MACRO" page: the macros that steer all seven oscillators at once
// (waveform, shape, count, pitch, detune and pan spread with their lock, mix,
// gain) over a live picture of the oscillators. Spreading the macros over the
// oscillators is the processor's work; this page only writes the macros.
//
// Parameter listeners (waveform, shape, lock and the locked pair) run on the
// thread that changed the parameter: they store atomics, and the editor's
// clock or a posted call that finds the section only while it exists does the
// component work. Everything else runs on the message thread.
class OscMacroSection : public QuorPanel
{
public:
    OscMacroSection (juce::AudioProcessorValueTreeState& parameters, QuorvaneAudioProcessor& processor,
                     GlobalSizer& sizer, DragAndDropManager& dragAndDropManager, SliderCommunicationInterface& communication);
    ~OscMacroSection() override;

    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override;
    void resized() override;

    // What a click on the padlock does: writes the other lock state into the
    // parameter (in a gesture); the section follows the parameter.
    void lockPanDetune (juce::RangedAudioParameter* lockParameter);
    bool isLocked() const noexcept { return locked; }

    void renderBackground();

    // The shape fader's alpha for a waveform.
    static float pulseAlpha (int waveform);

    // The picture of the oscillators is read again about every 60 ms: the
    // editor clock's ticks nearest to that.
    static constexpr int ticksPerAnimationUpdate =
        std::max (1, (60 + EditorClock::intervalMs / 2) / EditorClock::intervalMs);

    juce::AudioProcessorValueTreeState& parameters;
    OscMacroAnimation animation;
    juce::Image backgroundImage;

    juce::Label mixLabel { "MIX", "MIX" }, numberLabel { "NUMBER", "NUMBER" },
        oscillatorsLabel { "OSCILLATORS", "OSCILLATORS" }, panLabel { "PAN", "PAN" },
        panSpreadLabel { "SPREAD", "SPREAD" }, detuneLabel { "DETUNE", "DETUNE" },
        detuneSpreadLabel { "SPREAD", "SPREAD" }, waveLabel { "WAVE", "WAVE" }, selectLabel { "SELECT", "SELECT" },
        gainLabel { "GAIN", "GAIN" }, shapeLabel { "SHAPE", "SHAPE" }, pitchLabel { "PITCH", "PITCH" },
        lockLabel { "-", "-" };

    NumSlider oscillatorCount;
    TavrinSliderWithMatrix detuneKnob, panSpreadKnob, mixKnob, gainKnob, pulseKnob;
    CoarseSlider pitchKnob;
    std::unique_ptr<PolledSliderAttachment> oscillatorCountAttachment;
    std::unique_ptr<TavrinSliderAttachment> detuneAttachment, panSpreadAttachment, mixAttachment, gainAttachment,
        pulseAttachment, pitchAttachment;
    LockButton lockButton;
    WaveSelectButton waveSelector;

private:
    void chooseWaveform (int waveform);
    void showWaveform (int waveform);
    void setLocked (bool shouldLock);
    void mirror (const juce::String& parameterId, float value);
    void poll();

    bool locked = false;
    bool backgroundDirty = true;

    TavrinParamListener shapeListener, lockStateListener, lockListener;
    std::atomic<int> pendingWaveform { -1 };
    ShapeWatch pulse { parameters, "MACROOSCPULSE" };
    std::atomic<bool> lockStateChanged { false };
    int ticksSinceAnimation = 0;

    EditorTick tick { *this, [this] { poll(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscMacroSection)
};
