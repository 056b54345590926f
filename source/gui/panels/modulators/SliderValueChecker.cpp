#include "gui/panels/modulators/SliderValueChecker.h"

#include "gui/toolkit/TavrinSlider.h"

SliderValueChecker::SliderValueChecker (TavrinSlider& s, std::function<void (float)> callback)
    : slider (s),
      onValueChanged (std::move (callback)),
      tick (s, [this]
      {
          if (++tickCount >= ticksPerCheck)
          {
              tickCount = 0;
              check();
          }
      })
{
}

SliderValueChecker::~SliderValueChecker() = default;

void SliderValueChecker::check()
{
    const auto value = slider.getModulatedValue();

    // A NaN never equals itself, so a broken value keeps reporting rather
    // than freezing the picture on a stale one.
    if (value == lastValue)
        return;

    lastValue = value;

    if (onValueChanged)
        onValueChanged (value);
}
