#include "parameters/VocabularyTables.h"

juce::StringArray buildModDestinationIds()
{
    juce::StringArray ids { "NONE" };

    ids.addArray ({ "FILTERFREQ", "FILTERRES", "FILTEROVERDRIVE", "FILTERMIX",
                    "FILTER2FREQ", "FILTER2RES", "FILTER2OVERDRIVE", "FILTER2MIX" });

    for (int osc = 1; osc <= 7; ++osc)
        for (auto* property : { "COARSE", "FINE", "PAN", "GAIN", "SHAPE" })
            ids.add ("OSC" + juce::String (osc) + property);

    ids.addArray ({ "SLOP", "LFO1FREQ", "LFO2FREQ", "LFO3FREQ" });

    ids.addArray ({ "MACROOSCDETUNE", "MACROOSCPANSPREAD", "MACROOSCGAIN",
                    "MACROOSCPULSE", "MACROOSCMIX", "MACROOSCPITCH" });

    ids.addArray ({ "ATTACK", "DECAY", "SUSTAIN", "RELEASE",
                    "FILTERATTACK", "FILTERDECAY", "FILTERSUSTAIN", "FILTERRELEASE",
                    "ATTACK3", "DECAY3", "SUSTAIN3", "RELEASE3" });

    ids.addArray ({ "SATIN", "SATOUT", "SATFREQ", "SATAMOUNT", "SATQ", "SATDRYWET",
                    "FXFILTERFREQ", "FXFILTERRES", "FXFILTERMIX", "FXFILTEROVERDRIVE",
                    "CHORUSMIX", "CHORUSFEEDBACK", "CHORUSOSC1DEPTH", "CHORUSOSC1FREQ", "CHORUSOSC1PHASE",
                    "CHORUSOSC2DEPTH", "CHORUSOSC2FREQ", "CHORUSOSC2PHASE",
                    "FLUTTERFEEDBACK", "FLUTTEROSC1DEPTH", "FLUTTEROSC1FREQ", "FLUTTEROSC1PHASE",
                    "FLUTTEROSC2DEPTH", "FLUTTEROSC2FREQ", "FLUTTEROSC2PHASE", "FLUTTERTOTALDEPTH",
                    "DELAYRATEL", "DELAYRATER", "DELAYDRYWET", "DELAYFEEDBACK",
                    "REVERBDRYWET", "REVERBDELAY", "REVERBDELMULT", "REVERBFEEDBACK",
                    "REVERBPREDELAY", "REVERBMODDEPTH", "REVERBMODFREQ" });

    for (int voice = 1; voice <= 8; ++voice)
        ids.add ("V" + juce::String (voice) + "PAN");

    ids.add ("GLIDEAMOUNT");
    return ids;
}

void DestinationNameTable::set (const std::string& id, const std::string& name)
{
    const std::scoped_lock guard (lock);
    names[id] = name;
}

std::string DestinationNameTable::get (const std::string& id) const
{
    const std::scoped_lock guard (lock);
    const auto found = names.find (id);
    return found != names.end() ? found->second : std::string();
}

std::map<std::string, std::string> DestinationNameTable::getAll() const
{
    const std::scoped_lock guard (lock);
    return names;
}
