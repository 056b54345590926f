/*
 * Pins the vocabulary tables to literal copies, so that a moved, added or dropped entry fails here
 * and not in a reader that looks entries up by position. The first test compares the lists entry
 * by entry and checks what an index outside them gives. Two more tie tables to each other: sync
 * values to the fractions in their names, and source labels to the source ids. The last one works
 * on a table of its own, filled by the test, where a later name for an id replaces the earlier
 * one.
 */
#include "parameters/VocabularyTables.h"
#include <gtest/gtest.h>
#include <vector>

// The order is as binding as the spelling: an entry inserted in the middle shifts the ones after
// it, and an index that meant "Mono" would then mean another mode. A new entry therefore has to be
// added here at the same position.
TEST (VocabularyTables, EveryListHoldsItsEntriesAtTheirIndices)
{
    // The table is held by reference, so the check runs on the shared list itself, while its name
    // serves only to label a failure.
    struct Case { const char* table; const juce::StringArray& actual; std::vector<const char*> expected; };
    const Case cases[] = {
        { "voiceModeNames", voiceModeNames, { "Poly", "Mono", "Legato" } },
        { "modSourceIds", modSourceIds,
          { "NONE", "LFO1", "LFO2", "LFO3", "ADSR1", "ADSR2", "ADSR3", "VELOCITY", "KEYTRACK", "AFTERTOUCH",
            "MODWHEEL", "SLOP", "V1MOD", "V2MOD", "V3MOD", "V4MOD", "V5MOD", "V6MOD", "V7MOD", "V8MOD" } },
        { "modDestinationIds", modDestinationIds,
          { "NONE", "FILTERFREQ", "FILTERRES", "FILTEROVERDRIVE", "FILTERMIX", "FILTER2FREQ", "FILTER2RES",
            "FILTER2OVERDRIVE", "FILTER2MIX", "OSC1COARSE", "OSC1FINE", "OSC1PAN", "OSC1GAIN", "OSC1SHAPE",
            "OSC2COARSE", "OSC2FINE", "OSC2PAN", "OSC2GAIN", "OSC2SHAPE", "OSC3COARSE", "OSC3FINE", "OSC3PAN",
            "OSC3GAIN", "OSC3SHAPE", "OSC4COARSE", "OSC4FINE", "OSC4PAN", "OSC4GAIN", "OSC4SHAPE", "OSC5COARSE",
            "OSC5FINE", "OSC5PAN", "OSC5GAIN", "OSC5SHAPE", "OSC6COARSE", "OSC6FINE", "OSC6PAN", "OSC6GAIN",
            "OSC6SHAPE", "OSC7COARSE", "OSC7FINE", "OSC7PAN", "OSC7GAIN", "OSC7SHAPE", "SLOP", "LFO1FREQ",
            "LFO2FREQ", "LFO3FREQ", "MACROOSCDETUNE", "MACROOSCPANSPREAD", "MACROOSCGAIN", "MACROOSCPULSE",
            "MACROOSCMIX", "MACROOSCPITCH", "ATTACK", "DECAY", "SUSTAIN", "RELEASE", "FILTERATTACK", "FILTERDECAY",
            "FILTERSUSTAIN", "FILTERRELEASE", "ATTACK3", "DECAY3", "SUSTAIN3", "RELEASE3", "SATIN", "SATOUT",
            "SATFREQ", "SATAMOUNT", "SATQ", "SATDRYWET", "FXFILTERFREQ", "FXFILTERRES", "FXFILTERMIX",
            "FXFILTEROVERDRIVE", "CHORUSMIX", "CHORUSFEEDBACK", "CHORUSOSC1DEPTH", "CHORUSOSC1FREQ",
            "CHORUSOSC1PHASE", "CHORUSOSC2DEPTH", "CHORUSOSC2FREQ", "CHORUSOSC2PHASE", "FLUTTERFEEDBACK",
            "FLUTTEROSC1DEPTH", "FLUTTEROSC1FREQ", "FLUTTEROSC1PHASE", "FLUTTEROSC2DEPTH", "FLUTTEROSC2FREQ",
            "FLUTTEROSC2PHASE", "FLUTTERTOTALDEPTH", "DELAYRATEL", "DELAYRATER", "DELAYDRYWET", "DELAYFEEDBACK",
            "REVERBDRYWET", "REVERBDELAY", "REVERBDELMULT", "REVERBFEEDBACK", "REVERBPREDELAY", "REVERBMODDEPTH",
            "REVERBMODFREQ", "V1PAN", "V2PAN", "V3PAN", "V4PAN", "V5PAN", "V6PAN", "V7PAN", "V8PAN",
            "GLIDEAMOUNT" } },
        { "filterModelNames", filterModelNames,
          { "NA", "Ladder-LP2", "Ladder-LP4", "Ladder-BP2", "Ladder-BP4", "Ladder-HP2", "Ladder-HP4",
            "Korg35-LP", "Korg35-HP", "Diode Ladder", "KRG Multi" } },
        { "syncDivisionNames", syncDivisionNames, { "1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "1" } },
        { "syncDivisionValues", syncDivisionValues, { "0.015625", "0.03125", "0.0625", "0.125", "0.25", "0.5", "1" } },
        { "syncMultiplierNames", syncMultiplierNames,
          { "16", "8", "4", "2", "1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64" } },
        { "syncMultiplierValues", syncMultiplierValues,
          { "16", "8", "4", "2", "1", "0.5", "0.25", "0.125", "0.0625", "0.03125", "0.015625" } },
        { "waveformNames", waveformNames,
          { "OFF", "Sine", "Saw", "Variable-Sine", "Triangle", "Square", "Pulsewidth", "Saw-Square", "Noise" } },
        { "lfoShapeNames", lfoShapeNames,
          { "OFF", "Sine", "Saw", "Triangle", "Square", "Noise", "Sample and Hold", "Drift Triangle",
            "Normal Sample and Hold", "Cauchy Sample and Hold", "Sine Speed Variable", "Table1", "Table12",
            "Table3", "Table4", "Table5", "Table6", "Table7", "Table8", "Table9", "Table10", "Table11" } },
        { "curveShapeNames", curveShapeNames,
          { "OFF", "Linear", "EaseInSine", "EaseInCubic", "EaseInCirc", "EaseInOutSine", "EaseInOutQuart",
            "EaseOutCirc", "EaseOutExpo", "EaseOutElastic", "EaseInOutElastic", "EaseInOutBounce",
            "EaseOutBounce", "EaseInBounce" } },
    };

    // The entries are compared one at a time, so a failure names the table and the index and
    // doesn't print two whole lists.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.table);
        // A fatal check, because the loop below indexes the expected vector by the actual size and
        // would run past its end if the table were longer. The tables after the failing one are
        // then not compared.
        ASSERT_EQ (c.actual.size(), (int) c.expected.size());
        for (int i = 0; i < c.actual.size(); ++i)
            EXPECT_EQ (c.actual[i], c.expected[(size_t) i]) << "at index " << i;

        // Readers index with a value's integer part: past the end reads as "" and so as 0.
        EXPECT_TRUE (c.actual[c.actual.size()].isEmpty());
        // A negative index gives the empty string as well, and an empty string reads as 0, so a
        // reader needs no range check of its own on either side.
        EXPECT_EQ (c.actual[-1].getFloatValue(), 0.0f);
    }

    // The upper limits are floats kept apart from the lists, so they must follow when a list
    // grows: 22 LFO shapes give 21, and 14 curve shapes give 13.
    EXPECT_EQ (maxLfoShapeIndex, (float) (lfoShapeNames.size() - 1));
    EXPECT_EQ (maxCurveShapeIndex, (float) (curveShapeNames.size() - 1));
}

// Names and values are separate lists matched by index alone. An entry changed in one of them
// would show one length and apply another.
TEST (VocabularyTables, SyncValuesAreTheirNamesAsNumbers)
{
    // Works out the number a name stands for: "1/64" is split at the slash into 1 and 64 and gives
    // 0.015625, while a name without a slash, such as "16", is read as it is.
    auto asFraction = [] (const juce::String& name)
    {
        return name.contains ("/") ? name.upToFirstOccurrenceOf ("/", false, false).getFloatValue()
                                         / name.fromFirstOccurrenceOf ("/", false, false).getFloatValue()
                                   : name.getFloatValue();
    };

    // Exact comparison of floats holds here because the values are powers of two, which a float
    // stores without rounding. A division such as 1/3 would need a tolerance.
    for (int i = 0; i < syncDivisionNames.size(); ++i)
        EXPECT_EQ (syncDivisionValues[i].getFloatValue(), asFraction (syncDivisionNames[i])) << syncDivisionNames[i];
    // The multipliers run from large to small, the opposite way to the divisions, so an index from
    // one pair of lists means something else in the other.
    for (int i = 0; i < syncMultiplierNames.size(); ++i)
        EXPECT_EQ (syncMultiplierValues[i].getFloatValue(), asFraction (syncMultiplierNames[i])) << syncMultiplierNames[i];

    // Index 10 is the last of the eleven multipliers, "1/64". Index 11 is one past the end and
    // reads as 0, which anything that divides by a multiplier has to reckon with.
    EXPECT_EQ (syncMultiplierValues[10].getFloatValue(), 0.015625f);
    EXPECT_EQ (syncMultiplierValues[11].getFloatValue(), 0.0f);
}

TEST (VocabularyTables, EverySourceHasItsLabel)
{
    const std::map<std::string, std::string> expected {
        { "NONE", "NONE" }, { "LFO1", "LFO 1" }, { "LFO2", "LFO 2" }, { "LFO3", "LFO 3" },
        { "ADSR1", "Amp ADSR" }, { "ADSR2", "Filter ADSR" }, { "ADSR3", "ADSR 3" },
        { "MODWHEEL", "Mod Wheel" }, { "KEYTRACK", "Key Tracking" }, { "VELOCITY", "Velocity" },
        { "AFTERTOUCH", "Aftertouch" }, { "SLOP", "Slop" },
        { "V1MOD", "Voice 1 Mod" }, { "V2MOD", "Voice 2 Mod" }, { "V3MOD", "Voice 3 Mod" }, { "V4MOD", "Voice 4 Mod" },
        { "V5MOD", "Voice 5 Mod" }, { "V6MOD", "Voice 6 Mod" }, { "V7MOD", "Voice 7 Mod" }, { "V8MOD", "Voice 8 Mod" },
    };
    // The whole map is compared, so a label for an unknown id fails just as a missing or changed
    // one does.
    EXPECT_EQ (modSourceLabels, expected);

    // Ties the labels to the id list as well: an id added to the list and its copy above but not
    // to the labels would pass the comparison of the maps and fail here.
    for (const auto& id : modSourceIds)
        EXPECT_EQ (modSourceLabels.count (id.toStdString()), 1u) << id;
}

TEST (VocabularyTables, DestinationNamesKeepTheLatestNamePerId)
{
    // An id that was never set reads as an empty name, so a caller can ask before the names are
    // filled in.
    DestinationNameTable names;
    EXPECT_EQ (names.get ("FILTERFREQ"), "");

    // Another id is set between the two names for FILTERFREQ, so the replacement has to find its
    // entry by id and can't just overwrite the latest one.
    names.set ("FILTERFREQ", "Filter Freq");
    names.set ("LFO1", "LFO 1");
    names.set ("FILTERFREQ", "Filter Frequency");

    EXPECT_EQ (names.get ("FILTERFREQ"), "Filter Frequency");
    EXPECT_EQ (names.getAll(), (std::map<std::string, std::string> { { "FILTERFREQ", "Filter Frequency" }, { "LFO1", "LFO 1" } }));
}
