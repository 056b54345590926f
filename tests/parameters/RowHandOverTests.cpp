// The rows of the playing voices while new voices wait for the block that
// takes them in: the passes go on running them, handed over without waiting
// for a pass, while the live rows are made on the waiting voices; at the
// exchange a carried note's copies on its new voice take their state, so its
// modulation goes on as if nothing changed. A change of the rows waits for
// the pass and ends the hand-over.
#include "parameters/MatrixPasses.h"
#include "parameters/MatrixTestSupport.h"
#include "parameters/RowHandOver.h"
#include "HeldElsewhere.h"

#include <gtest/gtest.h>
#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace matrixtest;

namespace
{
// One voice set's rows: each voice's LFO on its own cutoff (row 1), the
// latest voice's LFO on the reverb's mix (row 2, a value every set shares),
// and a global source on that mix too (row 3).
struct SetRows
{
    SetRows (const std::shared_ptr<ConnectableValue>& mix, const std::shared_ptr<ConnectableValue>& global,
             const std::shared_ptr<ConnectableValue>& none)
    {
        addPerVoiceRow (rows, 1, lfo, cutoff, none, 0.5f);
        rows.add ({ lfo.processor, mix, false, false, 0.25f, true, 2, none });
        for (size_t voice = 0; voice < numVoices; ++voice)
        {
            rows.add ({ lfo.perVoice[voice], mix, false, true, 0.25f, false, 2, none });
            rows.getReference (rows.size() - 1).voiceInSet = (int) voice;
        }
        addGlobalRow (rows, 3, global, mix, none, 0.1f);
    }

    VoiceValues lfo { "LFO1" }, cutoff { "FILTERFREQ", 0.2f };
    MatrixConnectionArray rows;
};

struct Matrix
{
    std::recursive_mutex mutex;
    std::shared_ptr<ConnectableValue> none = makeValue ("NONE"), mix = makeValue ("REVERBDRYWET"),
                                      global = makeValue ("MODWHEEL", 1.0f);
    // The playing voices' rows (the third voice sounds the latest note) and
    // the same rows on new voices, which sound nothing yet.
    SetRows playing { mix, global, none }, incoming { mix, global, none };
    MatrixConnectionArray live;
    RowHandOver handOver { live };

    Matrix()
    {
        playing.lfo.perVoice[2]->setBaseValue (1.0f);
        playing.lfo.perVoice[2]->isLatestVoiceValue = true;
        global->isLatestVoiceValue = true;

        const MatrixLock lock (mutex);
        const RowHandOver::Change change (handOver, lock);
        live = playing.rows;
    }

    // What a change of the voices does: the live rows are made again on the
    // new voices, and the playing voices' go on running, handed over.
    void handOverToIncoming()
    {
        const MatrixLock lock (mutex);
        auto made = incoming.rows;
        live.swapWith (made);
        handOver.begin (lock, std::move (made));
    }

    void slowPasses (int runs)
    {
        for (int run = 0; run < runs; ++run)
        {
            const auto gate = handOver.gateOnAudioThread (true);
            runMatrixPasses (handOver.rowsInPlay (gate), false, true);
        }
    }

    bool passesRunTheLiveRows()
    {
        const auto gate = handOver.gateOnAudioThread (true);
        const auto rows = handOver.rowsInPlay (gate);
        return rows.data() == live.data() && (int) rows.size() == live.size();
    }
};

// The gate, held by another thread (as by a run of the passes).
HeldElsewhere::Hold theGate (RowHandOver& handOver)
{
    return [&handOver] (const std::function<void()>& whileHeld)
    {
        const auto gate = handOver.gateOnAudioThread (true);
        whileHeld();
    };
}
} // namespace

TEST (RowHandOver, WhileNewVoicesWaitThePassesRunThePlayingVoicesRowsHandedOverWithoutWaitingForAPass)
{
    // The rows are handed over while a run of the passes holds the gate on
    // another thread: nothing waits for it, and the passes then run the rows
    // they ran, on the voices that play.
    Matrix m;
    {
        const HeldElsewhere pass (theGate (m.handOver));
        auto handing = std::async (std::launch::async, [&m] { m.handOverToIncoming(); });
        EXPECT_EQ (handing.wait_for (std::chrono::seconds (30)), std::future_status::ready) << "the hand-over waited for the pass";
    }
    EXPECT_TRUE (m.handOver.isRunning());
    EXPECT_FALSE (m.passesRunTheLiveRows());
    m.slowPasses (5);

    // The sounding note's cutoff glides to its row's share as on any pass.
    EXPECT_FLOAT_EQ (m.playing.cutoff.perVoice[2]->slowSum, 0.5f);
    EXPECT_FLOAT_EQ (m.playing.cutoff.perVoice[2]->finalValue, 0.7f);
    // The waiting voices' copies ran nowhere.
    for (const auto& cutoff : m.incoming.cutoff.perVoice)
        EXPECT_TRUE (cutoff->slowUntouched);
    // The shared mix has each row once: the latest note's LFO and the global row.
    EXPECT_FLOAT_EQ (m.mix->slowSum, 0.25f + 0.1f);
}

TEST (RowHandOver, AChangeOfTheRowsWaitsForThePassAndThenThePassesRunTheLiveRows)
{
    // A change of the rows during a hand-over (an edit) waits for the gate,
    // ends the hand-over, and from its end the passes run the live rows.
    Matrix m;
    m.handOverToIncoming();
    std::atomic<bool> changed { false };
    std::future<void> editing;
    {
        const HeldElsewhere pass (theGate (m.handOver));
        editing = std::async (std::launch::async, [&m, &changed]
        {
            const MatrixLock lock (m.mutex);
            const RowHandOver::Change change (m.handOver, lock);
            m.handOver.end (change.gate());
            changed = true;
        });
        EXPECT_EQ (editing.wait_for (std::chrono::milliseconds (100)), std::future_status::timeout);
        EXPECT_FALSE (changed);
    }
    // (the pass let go)
    editing.get();
    EXPECT_TRUE (changed);
    EXPECT_FALSE (m.handOver.isRunning());
    EXPECT_TRUE (m.passesRunTheLiveRows());
}

TEST (RowHandOver, AtTheExchangeACarriedNotesNewCopiesTakeTheStateOfItsOldOnes)
{
    // Mid-glide (two passes of four), the note of the old third place goes on
    // at the new first place; nothing is carried to the second place. The
    // carried note's cutoff then moves on exactly as it would have on its old
    // voice, unless a change of the rows ended the hand-over first.
    struct Case
    {
        const char* name;
        bool rowsChangedFirst;
    };
    const Case cases[] = { { "carried", false }, { "after a change of the rows", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Matrix m;
        Matrix alone;   // the same rows, never handed over
        m.handOverToIncoming();
        m.slowPasses (2);
        alone.slowPasses (2);

        std::array<int, numVoices> carriedFrom;
        carriedFrom.fill (-1);
        carriedFrom[0] = 2;
        if (c.rowsChangedFirst)
        {
            const MatrixLock lock (m.mutex);
            const RowHandOver::Change change (m.handOver, lock);
            m.handOver.end (change.gate());
        }
        {
            const auto gate = m.handOver.gateOnAudioThread (true);
            m.handOver.carryOnto (gate, carriedFrom);
        }
        EXPECT_TRUE (m.passesRunTheLiveRows());

        // The note's own source value goes with it (its voice takes the new
        // value with the old one's base).
        auto& cutoff = *m.incoming.cutoff.perVoice[0];
        m.incoming.lfo.perVoice[0]->setBaseValue (1.0f);
        for (int run = 0; run < 4; ++run)
        {
            SCOPED_TRACE (testing::Message() << "run " << run);
            m.slowPasses (1);
            alone.slowPasses (1);
            if (c.rowsChangedFirst)
            {
                EXPECT_LT (cutoff.slowSum, alone.playing.cutoff.perVoice[2]->slowSum);
            }
            else
            {
                EXPECT_EQ (cutoff.slowSum, alone.playing.cutoff.perVoice[2]->slowSum);
                EXPECT_EQ (cutoff.finalValue, alone.playing.cutoff.perVoice[2]->finalValue);
            }
        }
        EXPECT_FLOAT_EQ (m.incoming.cutoff.perVoice[1]->slowSum, 0.0f) << "a place nothing was carried to";
    }
}
