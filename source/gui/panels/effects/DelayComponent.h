#pragma once

#include "gui/panels/effects/DelaySyncMultSlider.h"
#include "gui/panels/effects/EffectBandSlider.h"
#include "gui/panels/effects/MessageThreadCall.h"
#include "gui/toolkit/EffectComponent.h"
#include "gui/toolkit/QuorToggleButton.h"
#include "gui/toolkit/TavrinLabel.h"
#include "gui/toolkit/TavrinParamListener.h"
#include "gui/toolkit/TavrinSliderAttachment.h"
#include "gui/toolkit/TavrinSliderWithMatrix.h"

#include <atomic>
#include <memory>

// The delay's editor: dry/wet, feedback, the filter band, the two delay
// times and the ping-pong, freeze and sync switches. The times show as free
// times or, while the delay follows the tempo, as note divisions in the same
// two cells; the hidden pair stays bound, so it is current when shown.
// DELAYSYNC may change on the host's thread: the switch to the other pair
// happens on the message thread.
class DelayComponent : public EffectComponent
{
public:
    DelayComponent (juce::AudioProcessorValueTreeState& parameters, juce::String rateLeftId, juce::String rateRightId,
                    juce::String syncRateLeftId, juce::String syncRateRightId, juce::String dryWetId,
                    juce::String lowPassId, juce::String highPassId, juce::String feedbackId,
                    DragAndDropManager& manager, ModMatrixInterface& matrix,
                    SliderCommunicationInterface& communication);
    ~DelayComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Shows the division knobs (synced) or the free-time knobs and lays out.
    // Message thread.
    void setSyncMode (bool synced);
    bool isSynced() const noexcept { return synced; }

    TavrinSliderWithMatrix rateLeftKnob, rateRightKnob;
    DelaySyncMultSlider syncRateLeftSlider, syncRateRightSlider;
    TavrinSliderWithMatrix dryWetKnob, feedbackKnob;
    EffectBandSlider filterBand;

private:
    std::atomic<bool> syncState { false };
    MessageThreadCall syncReaction { *this, [this] { setSyncMode (syncState); } };
    // DELAYSYNC from any thread, registered once the editor is complete.
    TavrinParamListener syncListener;

public:
    QuorToggleButton pingPongToggle, freezeToggle, syncToggle;
    TavrinLabel rateLeftCaption { "RATE L" }, rateRightCaption { "RATE R" }, dryWetCaption { "DRY/WET" },
        feedbackCaption { "FDBK" }, pingPongCaption { "PINGPONG" }, freezeCaption { "FREEZE" },
        syncCaption { "SYNC" };

private:
    std::unique_ptr<TavrinSliderAttachment> rateLeftAttachment, rateRightAttachment, syncRateLeftAttachment,
        syncRateRightAttachment, dryWetAttachment, feedbackAttachment;
    bool synced = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayComponent)
};
