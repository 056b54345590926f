#pragma once

#include <juce_core/juce_core.h>
#include <map>
#include <mutex>
#include <string>

// The fixed names the whole program shares: voice modes, modulation sources and
// destinations, filter models, waveforms, LFO shapes, envelope curve shapes and
// the tempo-sync lists. The layouts take their choice items from them, the
// processor turns indices into numbers and labels with them and the editor
// shows them. They are built during static initialisation, before any plug-in
// object exists, and never change; being inline variables, they are ready for
// any global initialised after this header is included. An index outside a
// list reads as an empty string (and so as the number 0); readers index with a
// value's integer part.

// Voice mode 0, 1, 2.
inline const juce::StringArray voiceModeNames { "Poly", "Mono", "Legato" };

// Modulation source IDs, "NONE" first, and their display labels.
inline const juce::StringArray modSourceIds {
    "NONE", "LFO1", "LFO2", "LFO3", "ADSR1", "ADSR2", "ADSR3", "VELOCITY", "KEYTRACK", "AFTERTOUCH",
    "MODWHEEL", "SLOP", "V1MOD", "V2MOD", "V3MOD", "V4MOD", "V5MOD", "V6MOD", "V7MOD", "V8MOD"
};

inline const std::map<std::string, std::string> modSourceLabels {
    { "NONE", "NONE" },
    { "LFO1", "LFO 1" }, { "LFO2", "LFO 2" }, { "LFO3", "LFO 3" },
    { "ADSR1", "Amp ADSR" }, { "ADSR2", "Filter ADSR" }, { "ADSR3", "ADSR 3" },
    { "MODWHEEL", "Mod Wheel" }, { "KEYTRACK", "Key Tracking" }, { "VELOCITY", "Velocity" },
    { "AFTERTOUCH", "Aftertouch" }, { "SLOP", "Slop" },
    { "V1MOD", "Voice 1 Mod" }, { "V2MOD", "Voice 2 Mod" }, { "V3MOD", "Voice 3 Mod" }, { "V4MOD", "Voice 4 Mod" },
    { "V5MOD", "Voice 5 Mod" }, { "V6MOD", "Voice 6 Mod" }, { "V7MOD", "Voice 7 Mod" }, { "V8MOD", "Voice 8 Mod" }
};

// Modulation destination IDs, "NONE" first and "GLIDEAMOUNT" last: every
// destination the destination table lists for the matrix panel, in its order.
juce::StringArray buildModDestinationIds();
inline const juce::StringArray modDestinationIds = buildModDestinationIds();

// Filter model by filter type value.
inline const juce::StringArray filterModelNames {
    "NA", "Ladder-LP2", "Ladder-LP4", "Ladder-BP2", "Ladder-BP4", "Ladder-HP2", "Ladder-HP4",
    "Korg35-LP", "Korg35-HP", "Diode Ladder", "KRG Multi"
};

// Delay sync divisions: the knob's text and, as text, the factor it stands for.
inline const juce::StringArray syncDivisionNames { "1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "1" };
inline const juce::StringArray syncDivisionValues { "0.015625", "0.03125", "0.0625", "0.125", "0.25", "0.5", "1" };

// LFO sync multipliers: the knob's text and, as text, the multiplier.
inline const juce::StringArray syncMultiplierNames { "16", "8", "4", "2", "1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64" };
inline const juce::StringArray syncMultiplierValues { "16", "8", "4", "2", "1", "0.5", "0.25", "0.125", "0.0625", "0.03125", "0.015625" };

// Oscillator wave type.
inline const juce::StringArray waveformNames {
    "OFF", "Sine", "Saw", "Variable-Sine", "Triangle", "Square", "Pulsewidth", "Saw-Square", "Noise"
};

// LFO wave type; a menu index i is sent to the parameter as i / maxLfoShapeIndex.
// "Table12" sits at index 12, between "Table1" and "Table3": hosts show it so.
inline const juce::StringArray lfoShapeNames {
    "OFF", "Sine", "Saw", "Triangle", "Square", "Noise", "Sample and Hold", "Drift Triangle",
    "Normal Sample and Hold", "Cauchy Sample and Hold", "Sine Speed Variable",
    "Table1", "Table12", "Table3", "Table4", "Table5", "Table6", "Table7", "Table8", "Table9", "Table10", "Table11"
};
inline constexpr float maxLfoShapeIndex = 21.0f;

// Envelope curve type; a menu index i is sent to the parameter as i / maxCurveShapeIndex.
inline const juce::StringArray curveShapeNames {
    "OFF", "Linear", "EaseInSine", "EaseInCubic", "EaseInCirc", "EaseInOutSine", "EaseInOutQuart",
    "EaseOutCirc", "EaseOutExpo", "EaseOutElastic", "EaseInOutElastic", "EaseInOutBounce",
    "EaseOutBounce", "EaseInBounce"
};
inline constexpr float maxCurveShapeIndex = 13.0f;

// The display text of every source and destination ID, filled when a
// processor is built and read by the matrix panel. It is one per process and
// two plug-in instances may be built on different threads, so it keeps its
// own lock and hands out copies.
class DestinationNameTable
{
public:
    // Adds the name, or replaces the name an earlier processor gave the same ID.
    void set (const std::string& id, const std::string& name);

    // The name for an ID; empty when it has none.
    std::string get (const std::string& id) const;

    std::map<std::string, std::string> getAll() const;

private:
    mutable std::mutex lock;
    std::map<std::string, std::string> names;
};

inline DestinationNameTable destinationNames;
