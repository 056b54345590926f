/*
 * Keeps two parameters and the two thumbs of one slider in step. Parameter changes arrive in
 * setValue, which moves a thumb with ignoreCallbacks raised; slider changes arrive in
 * sliderValueChanged, which writes both parameters unless that flag is up. The flag is what stops
 * a parameter change from returning as a user's change.
 */
#include "gui/toolkit/TwoValueSliderAttachment.h"

#include "gui/toolkit/MultiValueAttachedControlBase.h"

class TwoValueSliderAttachment::Pimpl : public MultiValueAttachedControlBase,
                                        private juce::Slider::Listener
{
public:
    Pimpl (juce::AudioProcessorValueTreeState& stateToUse, const juce::String& minId, const juce::String& maxId,
           juce::Slider& sliderToUse)
        : MultiValueAttachedControlBase (stateToUse, { minId, maxId }, sliderToUse),
          minParamID (minId),
          maxParamID (maxId),
          slider (sliderToUse)
    {
        const auto minRange = state.getParameterRange (minParamID);
        const auto maxRange = state.getParameterRange (maxParamID);
        // Ranges of 20 to 1000 and 500 to 20000 give a slider from 20 to 20000; interval and skew
        // are the upper parameter's alone.
        slider.setRange (minRange.start, maxRange.end, maxRange.interval);
        slider.setSkewFactor (maxRange.skew, false);

        sendInitialUpdate();
        // Listening starts last, so that setting the range and the first update cannot come back
        // as a user's change.
        slider.addListener (this);
    }

    ~Pimpl() override
    {
        // Both directions are cut while this class's members still exist, because setValue uses
        // the mutex, which is gone once the base's destructor runs.
        slider.removeListener (this);
        removeListeners();
    }

    // Moving one thumb past the other pushes the other along, unwritten: the
    // parameters keep their own values until the user moves the slider.
    void setValue (const juce::String& parameterID, float value) override
    {
        const juce::ScopedLock lock (selfCallbackMutex);
        // The synchronous notification runs sliderValueChanged inside this call. The lock is
        // re-entrant, so that call gets through on the same thread, finds the flag raised and
        // returns.
        const juce::ScopedValueSetter<bool> ignoring (ignoreCallbacks, true);

        if (parameterID == minParamID)
            slider.setMinValue (value, juce::sendNotificationSync, true);
        else if (parameterID == maxParamID)
            slider.setMaxValue (value, juce::sendNotificationSync, true);
    }

    void sliderValueChanged (juce::Slider*) override
    {
        const juce::ScopedLock lock (selfCallbackMutex);

        if (ignoreCallbacks || juce::ModifierKeys::currentModifiers.isRightButtonDown())
            return;

        // The callback does not say which thumb moved, so both values are handed on.
        setNewDenormalisedValue (minParamID, (float) slider.getMinValue());
        setNewDenormalisedValue (maxParamID, (float) slider.getMaxValue());
    }

    void sliderDragStarted (juce::Slider*) override
    {
        // Opened for both parameters whichever thumb is held, as either can be written during the
        // drag; sliderDragEnded closes the same pair.
        for (const auto& id : { minParamID, maxParamID })
            if (auto* parameter = state.getParameter (id))
                parameter->beginChangeGesture();
    }

    void sliderDragEnded (juce::Slider*) override
    {
        for (const auto& id : { minParamID, maxParamID })
            if (auto* parameter = state.getParameter (id))
                parameter->endChangeGesture();
    }

    const juce::String minParamID, maxParamID;
    juce::Slider& slider;
    bool ignoreCallbacks = false;
    juce::CriticalSection selfCallbackMutex;
};

TwoValueSliderAttachment::TwoValueSliderAttachment (juce::AudioProcessorValueTreeState& state,
                                                    const juce::String& minParameterId,
                                                    const juce::String& maxParameterId, juce::Slider& slider)
    : pimpl (std::make_unique<Pimpl> (state, minParameterId, maxParameterId, slider))
{
}

TwoValueSliderAttachment::~TwoValueSliderAttachment() = default;
