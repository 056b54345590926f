/*
 * Checks one processor from the outside: what it answers a host, what construction and preparation
 * leave in it, where presets and settings live on disk, and how editor hooks are called from other
 * threads. Some tests build the processor directly, to see it before prepareToPlay; others take a
 * prepared one from makePrepared. The test body acts as the message thread, so a notice posted by
 * a helper thread arrives only once the test runs messages. The default preset root and the
 * settings file under ~/.config outlive a processor, so the tests that write there delete what
 * they made, or a later test would start from it.
 */
#include "ProcessorTestSupport.h"
#include "parameters/VocabularyTables.h"
#include "presets/PresetFolder.h"
#include "processor/PresetLibrary.h"

#include <thread>

using namespace processortest;

TEST (QuorvaneAudioProcessor, AnswersTheHostsSimpleQuestions)
{
    QuorvaneAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Quorvane");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
    // With a single program, selecting index 3 and renaming program 0 are both ignored: the two
    // getters are read again and must answer as before.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
    EXPECT_TRUE (processor.hasEditor());
}

// Checks the table that maps ids to modulation values: which ids it holds, which are per voice,
// and that an entry points at the same value the parameter and the processor's own members use.
TEST (QuorvaneAudioProcessor, RegistryHoldsEverySourceAndDestinationOnceWithItsFlag)
{
    QuorvaneAudioProcessor processor;
    const auto& registry = processor.modulationRegistry;

    EXPECT_EQ (registry.size(), 134u);
    EXPECT_FALSE (registry.contains ("NONE"));

    // Comparing with id != "NONE" lets the vocabulary lists carry "NONE" as a choice while the
    // registry must leave it out.
    for (const auto* ids : { &modSourceIds, &modDestinationIds })
        for (const auto& id : *ids)
            EXPECT_EQ (registry.contains (id), id != "NONE") << id;

    struct Case { const char* id; bool perVoice; };
    const Case cases[] = {
        { "LFO1", true }, { "ADSR3", true }, { "VELOCITY", true }, { "MODWHEEL", true }, { "OSC4SHAPE", true },
        { "FILTER2RES", true }, { "AMOUNT", true }, { "SLOP", false }, { "VOICEMOD", false }, { "V5MOD", false },
        { "GLIDEAMOUNT", false }, { "V3PAN", false }, { "REVERBDRYWET", false }, { "MACROOSCPITCH", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto* binding = registry.find (c.id);
        // The assertion ends the test on a missing id, since the next line dereferences the
        // binding.
        ASSERT_NE (binding, nullptr);
        EXPECT_EQ (binding->perVoice, c.perVoice);
    }

    // Destinations are the parameters' own values: "SLOP" as a source too.
    for (const char* id : { "SLOP", "FILTERFREQ", "V3PAN", "OSC2COARSE" })
    {
        auto* parameter = dynamic_cast<AudioParameterConnectableValue*> (processor.parameters.getParameter (id));
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (registry.valueOf (id), parameter->getConnectableValue()) << id;
    }
    // These compare identity, not numbers: the processor's member and the registry must share one
    // object, or modulation would move a value the processor doesn't read. Member arrays count
    // from 0 and ids from 1, so oscCoarse[1] goes with OSC2 and voicePan[7] with V8.
    EXPECT_EQ (processor.slop, registry.valueOf ("SLOP"));
    EXPECT_EQ (processor.oscCoarse[1], registry.valueOf ("OSC2COARSE"));
    EXPECT_EQ (processor.voicePan[7], registry.valueOf ("V8PAN"));
}

TEST (QuorvaneAudioProcessor, ConstructionSetsInitialValuesThatTheHostSees)
{
    QuorvaneAudioProcessor processor;

    // The values are in the parameter's own units, not the host's 0 to 1 scale, so FILTERFREQ is
    // expected as 20000.
    struct Case { const char* id; float reported; };
    const Case cases[] = { { "ADSRSLOP", 1.0f }, { "FILTERADSRSLOP", 1.0f }, { "AMOUNT", 0.0f }, { "AMOUNT2", 0.0f },
                           { "SUSTAIN", 0.999f }, { "FILTERFREQ", 20000.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (plainValue (processor.parameters, c.id), c.reported) << c.id;

    // Modulated values stay within the limits construction gave them.
    EXPECT_EQ (processor.sustain->range.end.load(), 0.999f);
    EXPECT_EQ (processor.attack->range.start.load(), 0.0001f);
    EXPECT_EQ (processor.slop->range.end.load(), 2.0f);
    EXPECT_TRUE (processor.filterFreq->exponential);
    EXPECT_TRUE (processor.lfo2Freq->exponential);

    EXPECT_EQ (processor.synth.getNumVoices(), 8);
    EXPECT_EQ (processor.effectChain.getPositions(), (std::array<int, 6> { 0, 1, 2, 3, 4, 5 }));
    // The positions are filled in at construction, but the order counts as ready only after
    // prepareToPlay, which the next test checks.
    EXPECT_FALSE (processor.effectChain.isOrderReady());

    const auto data = processor.getPresetData();
    EXPECT_EQ (data.currentPresetName, "Default");
    EXPECT_EQ (data.currentVarPresetName, "DefaultVar");
    EXPECT_FALSE (data.presetChanged);
    EXPECT_TRUE (data.presetList.empty());
    EXPECT_FALSE (processor.settingsFolder.exists()) << "nothing was written there";
    EXPECT_EQ (processor.mainPresetManager.getPresetFolder(), PresetFolder::mainFolder (PresetFolder::defaultRoot()));
}

TEST (QuorvaneAudioProcessor, BlockBeforePreparationIsSilentAndPreparationMakesEveryVoiceReady)
{
    QuorvaneAudioProcessor processor;
    juce::AudioBuffer<float> buffer (2, 256);
    // The buffer starts at 0.7 and the block carries a note-on, so silence can only come from
    // processBlock clearing the buffer itself and not playing the note. A buffer of zeros would
    // pass even if the call did nothing.
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.7f, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (isSilent (buffer, 0, 256));

    processor.prepareToPlay (sampleRate, blockSize);
    EXPECT_TRUE (processor.prepared);
    EXPECT_TRUE (processor.allVoicesPrepared);
    EXPECT_FALSE (processor.initialising);
    EXPECT_TRUE (processor.effectChain.isOrderReady());
    for (int i = 0; i < processor.synth.getNumVoices(); ++i)
    {
        const auto& voice = *processor.synth.getSynthVoice (i);
        EXPECT_TRUE (voice.isPrepared);
        EXPECT_EQ (voice.modulationTargets.size(), (size_t) SynthVoice::numModulationTargets);
        EXPECT_TRUE ((bool) voice.settingsRefreshCallback);
    }
    EXPECT_EQ (destinationNames.get ("FILTERFREQ"), "Filter Freq");
    EXPECT_EQ (destinationNames.get ("ADSR2"), "Filter ADSR");

    // A rate the engine cannot run at changes nothing.
    processor.prepareToPlay (0.0, blockSize);
    // NaN needs its own call: it compares false with everything, so a check such as rate <= 0
    // stops 0.0 but lets NaN through. After both calls the synth must still have the rate of the
    // first preparation.
    processor.prepareToPlay (std::nan (""), blockSize);
    EXPECT_EQ (processor.synth.getSampleRate(), sampleRate);
}

TEST (QuorvaneAudioProcessor, PresetsLocationCreatesItsFoldersAndIsRemembered)
{
    // createTempFile only picks an unused name and creates nothing, so the folders found below
    // come from setPresetsLocation.
    auto root = juce::File::createTempFile ("quorvane-library");
    {
        // The inner scope destroys this processor before the settings are read back, so what
        // follows rests on the file and not on a live instance.
        QuorvaneAudioProcessor processor;
        ASSERT_EQ (processor.setPresetsLocation (root), PresetStatus::ok);
        EXPECT_TRUE (PresetFolder::mainFolder (root).isDirectory());
        EXPECT_TRUE (PresetFolder::voiceVariationFolder (root).isDirectory());
        EXPECT_EQ (processor.varPresetManager.getPresetFolder(), PresetFolder::voiceVariationFolder (root));
        EXPECT_EQ (processor.presetLibrary.getPresetsRoot(), root);

        // A root that cannot be made (below a plain file) is refused and changes nothing.
        auto plainFile = root.getChildFile ("plain.txt");
        // No folder can be made beneath a plain file, which makes the failure certain without
        // touching permissions.
        ASSERT_TRUE (plainFile.replaceWithText ("x"));
        EXPECT_EQ (processor.setPresetsLocation (plainFile.getChildFile ("below")), PresetStatus::folderUnavailable);
        EXPECT_EQ (processor.presetLibrary.getPresetsRoot(), root);
    }

    // The user settings file lives below ~/.config and holds the one key.
    const auto settingsFile = juce::File ("~").getChildFile (".config/TavrinAudio/Quorvane.settings");
    ASSERT_TRUE (settingsFile.existsAsFile());
    juce::PropertiesFile settings (PresetLibrary::settingsOptions());
    EXPECT_EQ (settings.getValue ("presetsLocation"), root.getFullPathName());

    // A new instance reads it but keeps the default folders until a state is restored.
    {
        QuorvaneAudioProcessor processor;
        EXPECT_EQ (processor.presetLibrary.getPresetsLocation(), root.getFullPathName());
        EXPECT_EQ (processor.mainPresetManager.getPresetFolder(), PresetFolder::mainFolder (PresetFolder::defaultRoot()));

        // Even a state taken from this same instance will do: it is the restore itself that moves
        // both managers from the default root to the stored one.
        auto state = stateOf (processor);
        processor.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (processor.mainPresetManager.getPresetFolder(), PresetFolder::mainFolder (root));
        EXPECT_EQ (processor.varPresetManager.getPresetFolder(), PresetFolder::voiceVariationFolder (root));
    }

    // Left behind, the file would hand its location to processors built by later tests, pointing
    // them at a root deleted on the next line.
    settingsFile.deleteFile();
    root.deleteRecursively();
}

TEST (QuorvaneAudioProcessor, AStateRestoreTakesOnlyAnAbsoluteStoredLocationAndMakesNoSettingsFolder)
{
    const auto settingsFolder = juce::File ("~").getChildFile (".config/TavrinAudio");
    // Both folders go first, so that finding the settings folder afterwards could only mean the
    // processor had made it.
    settingsFolder.deleteRecursively();
    PresetFolder::defaultRoot().deleteRecursively();
    {
        QuorvaneAudioProcessor processor;
        auto state = stateOf (processor);
        processor.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_FALSE (settingsFolder.exists()) << "nothing was written there";
        EXPECT_FALSE (processor.settingsFolder.exists());
    }

    // A relative path would follow whatever the host's working folder is.
    const auto workingFolder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quorvane-cwd");
    ASSERT_TRUE (workingFolder.createDirectory());
    const auto previousWorkingFolder = juce::File::getCurrentWorkingDirectory();
    // With the working folder inside the temp directory, a relative path wrongly followed would
    // show up as workingFolder/relative, which is checked below. The working folder belongs to the
    // whole process, so the previous one is kept and put back before this one is deleted.
    ASSERT_TRUE (workingFolder.setAsCurrentWorkingDirectory());
    {
        // The value is written straight to the file, as the processor's own setter is not what is
        // tested, and saved before the next processor is built, because a processor reads the
        // location at construction.
        juce::PropertiesFile settings (PresetLibrary::settingsOptions());
        settings.setValue ("presetsLocation", "relative/library");
        ASSERT_TRUE (settings.save());
    }
    {
        QuorvaneAudioProcessor processor;
        EXPECT_TRUE (processor.presetLibrary.getPresetsLocation().isEmpty());
        auto state = stateOf (processor);
        processor.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (processor.mainPresetManager.getPresetFolder(), PresetFolder::mainFolder (PresetFolder::defaultRoot()));
        EXPECT_FALSE (workingFolder.getChildFile ("relative").exists());
    }
    previousWorkingFolder.setAsCurrentWorkingDirectory();
    workingFolder.deleteRecursively();
    settingsFolder.deleteRecursively();
}

TEST (QuorvaneAudioProcessor, LibraryScanListsMainPresetsAndRescansOnlyWhenNeeded)
{
    PresetFolder::defaultRoot().deleteRecursively();
    QuorvaneAudioProcessor processor;
    const auto folder = processor.mainPresetManager.getPresetFolder();

    processor.scanPresetLibrary();
    EXPECT_TRUE (processor.getPresetData().presetList.empty());

    ASSERT_EQ (processor.mainPresetManager.savePreset ("Bright Pad", "me", "Pad", 4, "notes"), PresetStatus::ok);
    // This file has three child elements but no PatchInfo. It counts as a file but gets no list
    // entry, hence two files and one listed preset below.
    folder.getChildFile ("Three.qv").replaceWithText ("<Preset><a/><b/><c/></Preset>");
    processor.scanPresetLibrary();

    auto data = processor.getPresetData();
    EXPECT_EQ (data.presetFileCount, 2);
    ASSERT_EQ (data.presetList.size(), 1u);
    EXPECT_EQ (data.presetList[0].name, "Bright Pad");
    EXPECT_EQ (data.presetList[0].rating, 4);
    EXPECT_FALSE (processor.presetLibraryRescanNeeded);

    // Swapping a file for another without a save or load keeps the list.
    folder.getChildFile ("Three.qv").deleteFile();
    // One file out and one in leaves the count at 2, so the scan sees no reason to read the folder
    // again, although Other.qv has the PatchInfo that would list it.
    folder.getChildFile ("Other.qv").replaceWithText ("<Preset><a/><b/><c/><PatchInfo ratingID=\"2\"/></Preset>");
    processor.scanPresetLibrary();
    EXPECT_EQ (processor.getPresetData().presetList.size(), 1u);

    // A count change rescans.
    folder.getChildFile ("Fourth.qv").replaceWithText ("<Preset><a/><b/><c/><PatchInfo ratingID=\"5abc\"/></Preset>");
    processor.scanPresetLibrary();
    EXPECT_EQ (processor.getPresetData().presetList.size(), 3u);
    PresetFolder::defaultRoot().deleteRecursively();
}

TEST (QuorvaneAudioProcessor, EditorHooksRaisedOffTheMessageThreadArePostedAndDroppedWhenTheProcessorIsGone)
{
    // Declared before the processor, so it is still there for a hook that captures it by reference
    // until the processor is gone.
    std::vector<juce::String> heard;
    auto processor = makePrepared();
    processor->onPresetLoaded = [&heard] (juce::String name) { heard.push_back (name); };

    auto state = stateOf (*processor);
    std::thread hostThread ([&] { processor->setStateInformation (state.getData(), (int) state.getSize()); });
    hostThread.join();
    // The restore has finished, but this thread has run no messages since, so a hook already heard
    // here would have been called on the host's thread.
    EXPECT_TRUE (heard.empty());
    ASSERT_TRUE (runMessagesUntil ([&heard] { return ! heard.empty(); }));
    // A further turn of the message loop gives a second, unwanted notice the chance to arrive
    // before the count is checked.
    runMessages();
    ASSERT_EQ (heard.size(), 1u);
    EXPECT_EQ (heard[0], "Default");

    // A hook posted just before the processor goes never runs.
    std::thread secondHostThread ([&] { processor->setStateInformation (state.getData(), (int) state.getSize()); });
    secondHostThread.join();
    // The notice is still queued when the processor is destroyed. Running messages afterwards
    // delivers it, and it must find the processor gone and do nothing: the count stays at 1.
    processor.reset();
    runMessages();
    EXPECT_EQ (heard.size(), 1u);
}

TEST (QuorvaneAudioProcessor, AnEditorHookIsCalledOnlyWhileNoOneHoldsTheHookLock)
{
    // The editor sets and empties its hooks under the lock; a call from
    // another thread waits for it.
    QuorvaneAudioProcessor processor;
    std::atomic<int> heard { 0 };
    {
        const juce::ScopedLock installing (processor.editorHookLock);
        processor.onScopeRateChanged = [&heard] (int rate) { heard = rate; };
        std::thread automation ([&] { processor.callEditorHook (&QuorvaneAudioProcessor::onScopeRateChanged, 7); });
        // The pause gives the other thread time to reach the lock. A slow start can't fail the
        // test, as nothing is heard in that case either.
        juce::Thread::sleep (50);
        EXPECT_EQ (heard, 0);
        // Releases the lock inside the scope that took it, so the waiting call can go on. The join
        // has to come after this: joining with the lock held would wait forever. At the closing
        // brace the lock is taken again and then released by the outer guard.
        const juce::ScopedUnlock done (processor.editorHookLock);
        automation.join();
    }
    EXPECT_EQ (heard, 7);

    // An empty hook is skipped.
    processor.onScopeRateChanged = nullptr;
    EXPECT_NO_THROW (processor.callEditorHook (&QuorvaneAudioProcessor::onScopeRateChanged, 8));
}

TEST (QuorvaneAudioProcessor, APresetLoadedOffTheMessageThreadReachesTheEditorWithTheFlagAsItIsWhenTold)
{
    auto processor = makePrepared();
    std::vector<juce::String> loaded;
    std::vector<int> modified;
    processor->onPresetLoaded = [&loaded] (juce::String name) { loaded.push_back (name); };
    processor->onPresetModified = [&modified] (int flag) { modified.push_back (flag); };

    // A restore on the host's thread, then a change before the message thread
    // gets to the notice: the editor ends up showing the sound as modified.
    auto state = stateOf (*processor);
    std::thread hostThread ([&]
    {
        processor->setStateInformation (state.getData(), (int) state.getSize());
        // Changed on the same thread after the restore, so the sound is already modified when the
        // message thread handles the restore's notice. A flag captured at the time of the restore
        // would show 0.
        setParameter (processor->parameters, "FILTERRES", 3.0f);
    });
    hostThread.join();
    ASSERT_TRUE (runMessagesUntil ([&loaded] { return ! loaded.empty(); }));
    runMessages();

    EXPECT_EQ (loaded, (std::vector<juce::String> { "Default" }));
    ASSERT_FALSE (modified.empty());
    // Only the last flag counts, since it is what the editor ends up showing; how many notices
    // came before it is left open.
    EXPECT_EQ (modified.back(), 1);
    EXPECT_TRUE (processor->presetData.presetChanged);

    // On the message thread the notice is given at once, the sound unmodified.
    processor->setStateInformation (state.getData(), (int) state.getSize());
    // No messages are run between the restore and this check, so a posted notice would still leave
    // the size at 1.
    EXPECT_EQ (loaded.size(), 2u);
    EXPECT_EQ (modified.back(), 0);
}

// There are no expectations here: a timer or queued message that outlives its processor would show
// as a crash. The connection and the note give the display ticks a modulated, sounding voice to
// work on, and three rounds vary where the destruction falls between ticks.
TEST (QuorvaneAudioProcessor, TeardownWhileTheDisplayTimerRunsIsSafe)
{
    for (int round = 0; round < 3; ++round)
    {
        auto processor = makePrepared();
        processor->addConnection ("LFO1", "FILTERFREQ", "NONE", -1, false, 0.5f);
        render (*processor, 4, { { 0, synthtest::noteOn (60) } });
        runMessages (30);   // display ticks run
        processor.reset();
        // Runs whatever was still queued at the moment of destruction, before the next round
        // builds a new processor.
        runMessages (20);
    }
}
