// An effect switched off while it sounds keeps nothing of what it heard:
// switched on again later in silence it plays only what it hears from then
// on, as in an instance where it had never been on, whether the host's
// automation, the editor's switch or a preset load turns it off and on.
// Before, the delay replayed the chord it held at the switch-off at −34 dB,
// the chorus at −22 dB and the reverb at −15 dB.
#include "HostTestSupport.h"

#include <iostream>

// (last: the window system's headers define names others use)
#include "EditorClicks.h"

using namespace hosttest;

namespace
{
enum class Path
{
    automation,
    editor,
    presetLoad
};

const char* nameOf (Path path)
{
    return path == Path::automation ? "by automation" : (path == Path::editor ? "from the editor" : "by a preset load");
}

struct ForgetfulEffect
{
    const char* name;
    const char* onSwitch;
    int position;    // its row in the editor's effect list
};

const ForgetfulEffect forgetfulEffects[] = {
    { "chorus", "CHORUSBYPASS", 2 }, { "flutter", "FLUTTERBYPASS", 3 }, { "delay", "DELAYBYPASS", 4 }, { "reverb", "REVERBBYPASS", 5 },
};

// One saw on every voice, the effect alone on.
std::vector<Setting> sawWith (const ForgetfulEffect& effect, bool on)
{
    auto patch = singleSaw();
    patch.push_back ({ "OUTGAIN", 0.5f });
    patch.push_back ({ "RELEASE", 0.05f });
    for (const auto* id : onSwitchIds)
        patch.push_back ({ id, juce::String (id) == effect.onSwitch && on ? 1.0f : 0.0f });
    return patch;
}
} // namespace

TEST (EffectSwitchOnHostOnDesktop, AnEffectSwitchedOnInSilencePlaysNothingOfWhatItHeardBefore)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr) << "run under xvfb-run";

    // C3 E4 from the start, the effect on; switched off while the chord
    // sounds, the keys up, and the effect switched on in silence.
    constexpr double offAt = 0.5, keysUp = 0.7, onAt = 1.2, heard = 2.0;
    const Format format { 48000.0, 512 };
    const Events chord { { 0, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100) },
                         { 0, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100) },
                         { samplesOf (format, keysUp), juce::MidiMessage::noteOff (1, 48) },
                         { samplesOf (format, keysUp), juce::MidiMessage::noteOff (1, 64) } };

    // Every effect by automation; through the editor (which opens for it),
    // the delay, whose lines clear over several blocks, and the reverb; by a
    // preset load the chorus and the reverb, which the issue heard that way.
    struct Case
    {
        const ForgetfulEffect& effect;
        Path path;
    };
    const auto& [chorus, flutter, delay, reverb] = forgetfulEffects;
    const Case cases[] = { { chorus, Path::automation },  { flutter, Path::automation }, { delay, Path::automation },
                           { reverb, Path::automation },  { delay, Path::editor },       { reverb, Path::editor },
                           { chorus, Path::presetLoad },  { reverb, Path::presetLoad } };
    for (const auto& c : cases)
    {
        const auto& effect = c.effect;
        const auto path = c.path;
        SCOPED_TRACE (juce::String (effect.name) + " " + nameOf (path));
        auto plugin = pluginWith (format, sawWith (effect, true));
        ASSERT_NE (plugin, nullptr);

        // On a 1600 x 1000 display the editor opens at 1173 x 696; each
        // effect's "Active" switch is at x 381 in its row, 36 pixels apart.
        std::unique_ptr<HostWindow> host;
        if (path != Path::automation)
        {
            host = std::make_unique<HostWindow> (*plugin);
            ASSERT_NE (host->view, nullptr);
            ASSERT_TRUE (dispatchUntil ([&] { return host->view->getWidth() == 1173 && host->view->getHeight() == 696; }));
            dispatchFor (200);
        }
        // The presets the browser lists first: the same sound with the effect off, then on.
        if (path == Path::presetLoad)
        {
            ASSERT_TRUE (writeLibraryPreset (*plugin, "00 Effect Off", { { effect.onSwitch, 0.0f } }, 0));
            ASSERT_TRUE (writeLibraryPreset (*plugin, "01 Effect On", { { effect.onSwitch, 1.0f } }, 0));
            openBrowser (*host->view);
        }

        auto* onSwitch = parameterOf (*plugin, effect.onSwitch);
        const auto switchTo = [&] (bool on)
        {
            return BetweenBlocks { on ? onAt : offAt, [&, on] (juce::AudioPluginInstance& p)
            {
                if (path == Path::automation)
                    setPlain (p, effect.onSwitch, on ? 1.0f : 0.0f);
                else if (path == Path::editor)
                    clickAt (*host->view, 381.0f / 1173.0f, (453.0f + 36.0f * (float) effect.position) / 696.0f);
                else
                    clickAt (*host->view, 97.0f / 1173.0f, (76.0f + 22.0f * (on ? 1.0f : 0.0f)) / 696.0f);
                if (path != Path::automation)
                    EXPECT_TRUE (dispatchUntil ([&] { return (onSwitch->getValue() != 0.0f) == on; }))
                        << (on ? "not switched on" : "not switched off");
            } };
        };

        const auto r = render (*plugin, format, onAt + heard, chord, { switchTo (false), switchTo (true) });
        ASSERT_EQ (r.changedAt.size(), 2u);
        const int switchedOn = r.changedAt[1];
        const float before = r.out.getMagnitude (r.changedAt[0] - samplesOf (format, 0.2), samplesOf (format, 0.2));
        const float after = r.out.getMagnitude (switchedOn, r.out.getNumSamples() - switchedOn);
        std::cout << "[ figures  ] " << effect.name << " " << nameOf (path) << ": the chord at " << decibels (before)
                  << " dBFS; switched on in silence, the next two seconds peak at " << decibels (after) << " dBFS" << std::endl;
        EXPECT_GT (before, 0.01f);
        EXPECT_LT (decibels (after), -90.0);
    }
}
