/*
 * Binds a source, second source and destination at construction and settles there the flags that
 * later visits branch on. apply turns the weak references into strong ones and hands over to
 * applyTo, which the matrix passes call directly. Neither clears the destination's sum nor steps
 * the ramp: the calling pass clears first, then steps and recomputes.
 */
#include "parameters/MatrixConnection.h"
#include "parameters/FloatCompare.h"

MatrixConnection::MatrixConnection (std::weak_ptr<ConnectableValue> sourceToUse,
                                    std::weak_ptr<ConnectableValue> destinationToUse,
                                    bool destinationIsPerVoice,
                                    bool isChildConnection,
                                    float amountToUse,
                                    bool isDisabled,
                                    int rowId,
                                    std::weak_ptr<ConnectableValue> secondarySourceToUse)
    : source (std::move (sourceToUse)),
      destination (std::move (destinationToUse)),
      amount (amountToUse),
      secondarySource (std::move (secondarySourceToUse)),
      parentId (rowId),
      isChild (isChildConnection),
      destinationPerVoice (destinationIsPerVoice),
      disabled (isDisabled)
{
    ramp.reset (rampSteps);

    if (auto secondary = secondarySource.lock())
    {
        // A null or expired second source skips this block and leaves the flag true, but the
        // connection still adds nothing, because applying needs all three values.
        secondaryIsNone = secondary->id == "NONE";
        if (! secondaryIsNone)
            secondary->readFinalValue();
    }

    if (auto sourceValue = source.lock())
    {
        fast = sourceValue->isFastSource;
        if (sourceValue->id == "SLOP")
        {
            sourceIsSlop = true;
            sourceValue->isLatestVoiceValue = true;
        }
    }

    // Not conditional on `disabled`: a disabled parent row marks its destination too.
    if (auto destinationValue = destination.lock())
    {
        // Counted, so a knob that already showed modulation still hears about
        // the new connection.
        destinationValue->isModulated = true;
        destinationValue->noteModulationState (true);
    }
}

void MatrixConnection::apply (bool fastPass) noexcept
{
    const auto secondaryValue = secondarySource.lock();
    const auto sourceValue = source.lock();
    const auto destinationValue = destination.lock();

    // The strong pointers above keep the three values alive until applyTo returns.
    if (secondaryValue != nullptr && sourceValue != nullptr && destinationValue != nullptr)
        applyTo (*sourceValue, *destinationValue, *secondaryValue, fastPass);
}

void MatrixConnection::applyTo (ConnectableValue& sourceValue, ConnectableValue& destinationValue,
                                ConnectableValue& secondaryValue, bool fastPass, bool atOnce) noexcept
{
    if (disabled)
        return;

    const bool sourceIsLatest = sourceValue.isLatestVoiceValue;
    // Passes the mark along a chain: a connection that uses this destination as its source then
    // counts as latest-voice too.
    if (sourceIsLatest)
        destinationValue.isLatestVoiceValue = true;

    const float scaleBySecondary = secondaryIsNone ? 1.0f : secondaryValue.readFinalValue();
    const float contribution = sourceValue.readFinalValue() * (scaleBySecondary * amount);

    if (destinationPerVoice)
    {
        // The ramp's value before this run's step: the pass steps it afterwards.
        if (atOnce)
            ramp.setCurrentAndTargetValue (contribution);
        else
            setSmoothedTarget (ramp, contribution);
        // With four steps, a contribution going from 0 to 1 adds 0, 0.25, 0.5, 0.75 and then 1
        // over five runs; atOnce adds 1 on the first.
        destinationValue.addToSum (fastPass, ramp.getCurrentValue());
    }
    else if (sourceIsLatest)
    {
        // A global destination follows only the most recently started voice and
        // slop, never the sum over every voice's child.
        destinationValue.addToSum (fastPass, contribution);
    }
}
