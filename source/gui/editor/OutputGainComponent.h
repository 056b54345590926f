#pragma once

#include "gui/editor/OutputGainSlider.h"
#include "gui/editor/OutputGainSliderLAF.h"
#include "gui/editor/SilencePacer.h"
#include "gui/toolkit/EffectComponent.h"
#include "gui/toolkit/PolledSliderAttachment.h"
#include "gui/toolkit/QuorLogoLAF.h"
#include "gui/toolkit/TavrinLabel.h"

#include <memory>

class QuorvaneAudioProcessor;

// The output level view of the editor's right section: the product name,
// coloured by the output level, over a thin strip with one level bar per
// channel (left above, right below) that turns sand and red towards full
// scale, and over the strip the output gain slider on OUTGAIN.
//
// The processor's audio thread hands the output over through its two level
// display queues (lock-free, whole blocks); everything here runs on the
// message thread, driven by two timers: a drain keeps the newest block of
// each channel, and a render tick every 24 ms redraws the strip into an
// image, only while the output is not silent (while it is, both ticks rest and
// the editor's clock looks for sound). The render tick drains just before it
// draws; a drain tick of its own (every 4 ms at the least) runs only for
// blocks so short that the queue would fill up in between. On screen the
// render tick rides on the window's frames at its own pace (SilencePacer). Paint only blits
// that image. The right section builds it, calls prepare with the processor's
// block size and gives it its bounds.
class OutputGainComponent : public EffectComponent,
                            public juce::MultiTimer
{
public:
    enum TimerId { renderTimer = 1, drainTimer = 2 };
    static constexpr int renderIntervalMs = 24;
    static constexpr int drainIntervalMs = 4;

    OutputGainComponent (juce::AudioProcessorValueTreeState& parameters, QuorvaneAudioProcessor& processor);
    ~OutputGainComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback (int timerID) override;

    // Stops both ticks for good (tests step them by hand through timerCallback).
    void stopTicks();
    bool isWaitingForSound() const noexcept { return pacer.isWaitingForSound(); }

    // Takes blocks of n samples from now on and remembers the view's current
    // width; the buffers are resized unless they already hold n samples.
    void prepare (int n);

    // Redraws the level strip from the newest sample of each channel and moves
    // the name's level towards the louder one; after the signal stopped it only
    // blanks the strip.
    void renderMeter();

    // The name's colour at a display level 0 … 1: grey while quiet, blending
    // into cyan, then sand and red towards full scale.
    static juce::Colour nameColourForLevel (float level);

    float getLevel() const noexcept { return level; }
    const juce::Image& getMeterImage() const noexcept { return meterImage; }
    OutputGainSlider& getGainSlider() noexcept { return gainSlider; }
    juce::Label& getNameLabel() noexcept { return nameLabel; }

private:
    void drain();
    void render();
    void showLevel (float newLevel);
    // The columns of the strip where the last render changed the picture.
    juce::Range<int> changedColumns() const;
    int stripHeight() const;

    QuorvaneAudioProcessor& processor;

    juce::AudioBuffer<float> rightBuffer { 1, 0 }, leftBuffer { 1, 0 };
    juce::AudioBuffer<float> poppedBlock;   // reused by every drain, so a drain allocates nothing
    bool hasSignal = false;
    bool hadSignal = false;
    bool clearPending = false;
    float level = 0.0f;
    float smoothedLevel = 0.0f;
    const float smoothing = 0.1f;
    int sampleCount = 0;

    OutputGainSlider gainSlider;
    TavrinLabel nameLabel { "QUORVANE" };
    QuorLogoLAF nameLook;
    std::unique_ptr<PolledSliderAttachment> gainAttachment;
    juce::Image meterImage;
    juce::Image previousMeter;   // the picture before the last render, to find what moved
    OutputGainSliderLAF sliderLook;
    int recordedWidth = 0;   // the width at the last prepare (every drain refreshes it): where red starts

    SilencePacer pacer { *this, *this, drainTimer, renderTimer, [this] { drain(); }, [this] { render(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputGainComponent)
};
