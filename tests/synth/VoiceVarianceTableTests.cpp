// The voice-variance table: which record a voice reads, and records read
// whole while another thread refreshes the table.
#include "processor/QuorvaneAudioProcessor.h"
#include "synth/VoiceVarianceTable.h"

#include <gtest/gtest.h>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// Every offset of the processor's voice-variance state set to one value.
void setEveryOffset (QuorvaneAudioProcessor& processor, float value)
{
    // Parameter names count voices from 1 and records count from 0, so "V3CUTOFF" belongs to
    // record 2. The values reach a table only at its next refresh.
    for (int voice = 1; voice <= VoiceVarianceTable::numRecords; ++voice)
        for (const char* field : VoiceVarianceTable::fieldNames)
            processor.voiceVarParameters.getRawParameterValue ("V" + juce::String (voice) + field)->store (value);
}

// How many fields of every record read now differ from the value.
int fieldsNotAt (const VoiceVarianceTable& table, float value)
{
    int differing = 0;
    // Each record is fetched by its own call, so the count is 0 only if every field of every
    // record equals the value exactly.
    for (int record = 0; record < VoiceVarianceTable::numRecords; ++record)
        for (const float field : table.getRecord (record))
            differing += field != value ? 1 : 0;
    return differing;
}

// A door a thread waits at until another opens it.
struct Door
{
    void open()
    {
        {
            // Setting the flag under the mutex keeps a waiter from checking it, finding it false
            // and then missing the notification.
            const std::scoped_lock guard (mutex);
            isOpen = true;
        }
        opened.notify_all();
    }

    void waitUntilOpen()
    {
        std::unique_lock guard (mutex);
        // The flag stays true once set, so a thread that arrives after open() passes at once, and
        // a spurious wakeup goes back to waiting.
        opened.wait (guard, [this] { return isOpen; });
    }

    std::mutex mutex;
    std::condition_variable opened;
    bool isOpen = false;
};
} // namespace

TEST (VoiceVarianceTable, EachVoiceReadsItsOwnRecordAndTheFirstAndNinthReadRecordZero)
{
    struct Case { int voiceIndex, record; };
    // Index 8 wraps to record 0, and so does -1, for which a plain remainder by eight would give
    // -1.
    for (const auto& c : { Case { 0, 0 }, Case { 1, 1 }, Case { 7, 7 }, Case { 8, 0 }, Case { -1, 0 } })
        EXPECT_EQ (VoiceVarianceTable::recordForVoiceIndex (c.voiceIndex), c.record) << c.voiceIndex;

    QuorvaneAudioProcessor processor;
    VoiceVarianceTable table;
    table.bind (processor.voiceVarParameters);
    processor.voiceVarParameters.getRawParameterValue ("V3CUTOFF")->store (250.0f);
    processor.voiceVarParameters.getRawParameterValue ("V8FILTERRELEASE")->store (-2.0f);
    table.refresh();
    EXPECT_EQ (table.getRecord (2)[VoiceVarianceTable::cutoff], 250.0f);
    EXPECT_EQ (table.getRecord (7)[VoiceVarianceTable::firstFilterEnvelope + 3], -2.0f);
    // A field nobody stored to still reads 0, so the value for voice 3 did not land in the first
    // record too.
    EXPECT_EQ (table.getRecord (0)[VoiceVarianceTable::cutoff], 0.0f);
}

TEST (VoiceVarianceTable, ReadersGetTheLastWholeTableWhileARefreshIsHeldHalfway)
{
    // A refresh held after one value, inside a record, at a record's end and
    // before its last value; readers on three threads read meanwhile, however
    // long it is held. Once it ends they read the new table.
    struct Case { int record, field; };
    QuorvaneAudioProcessor processor;
    VoiceVarianceTable table;
    table.bind (processor.voiceVarParameters);

    float before = 1.0f;
    // Each pair is the last value copied before the hold: {4, 17} ends a record, and {7, 16}
    // leaves a single value to go.
    for (const auto& c : { Case { 0, 0 }, Case { 2, 8 }, Case { 4, 17 }, Case { 7, 16 } })
    {
        SCOPED_TRACE (testing::Message() << "held after record " << c.record << " field " << c.field);
        const float after = before + 1.0f;
        setEveryOffset (processor, before);
        table.refresh();
        // The table still holds before while the parameters already hold after, so any value the
        // held refresh let through would be counted.
        setEveryOffset (processor, after);

        Door held, released;
        std::thread writer ([&]
        {
            table.refresh ([&] (int record, int field) noexcept
            {
                if (record == c.record && field == c.field)
                {
                    held.open();
                    released.waitUntilOpen();
                }
            });
        });
        // Readers start only once the writer stands inside its refresh; earlier reads would say
        // nothing about a refresh in progress.
        held.waitUntilOpen();

        std::atomic<int> notBefore { 0 };
        std::vector<std::thread> readers;
        for (int r = 0; r < 3; ++r)
            readers.emplace_back ([&]
            {
                for (int read = 0; read < 2000; ++read)
                    notBefore += fieldsNotAt (table, before);
            });
        // The writer is let go only after these joins, so a reader that waited for the refresh to
        // end would hang the test here.
        for (auto& reader : readers)
            reader.join();
        EXPECT_EQ (notBefore.load(), 0);

        released.open();
        writer.join();
        EXPECT_EQ (fieldsNotAt (table, after), 0);
        // The next case starts from the value just published: 1 to 2, then 2 to 3, and so on.
        before = after;
    }
}

TEST (VoiceVarianceTable, ReadersAlwaysSeeWholeRecords)
{
    QuorvaneAudioProcessor processor;
    VoiceVarianceTable table;
    table.bind (processor.voiceVarParameters);

    std::atomic<bool> stop { false };
    std::thread writer ([&]
    {
        for (int i = 0; ! stop; ++i)
        {
            // All fields of voice 2 alternate together between 0 and 50, so a record holding both
            // values was read halfway through a change.
            const float value = (float) (i % 2) * 50.0f;
            for (const char* field : VoiceVarianceTable::fieldNames)
                processor.voiceVarParameters.getRawParameterValue ("V2" + juce::String (field))->store (value);
            table.refresh();
        }
    });

    int mixed = 0;
    for (int read = 0; read < 20000; ++read)
    {
        const auto record = table.getRecord (1);
        // Either value may be current, so the fields are compared with the record's own first
        // field and not with a fixed number.
        for (float field : record)
            mixed += field != record[0] ? 1 : 0;
    }
    stop = true;
    writer.join();
    EXPECT_EQ (mixed, 0);
}
