// The rows of the playing voices while new voices wait for the block that
// takes them in: the passes run them in place of the live rows' copies on the
// waiting voices, and at the exchange a carried note's copies on its new
// voice take their state, so its modulation goes on as if nothing changed.
#include "parameters/MatrixPasses.h"
#include "parameters/MatrixTestSupport.h"
#include "parameters/RowHandOver.h"

#include <gtest/gtest.h>
#include <array>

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
    RowHandOver handOver;

    Matrix()
    {
        playing.lfo.perVoice[2]->setBaseValue (1.0f);
        playing.lfo.perVoice[2]->isLatestVoiceValue = true;
        global->isLatestVoiceValue = true;
    }

    void slowPasses (int runs, MatrixConnectionArray& live)
    {
        for (int run = 0; run < runs; ++run)
        {
            const MatrixLock lock (mutex);
            runMatrixPasses (live, handOver.rowsInPlay (lock), false, true);
        }
    }
};
} // namespace

TEST (RowHandOver, WhileNewVoicesWaitThePassesRunTheHandedOverCopiesInPlaceOfTheLiveOnes)
{
    Matrix m;
    auto handedOver = m.playing.rows;
    {
        const MatrixLock lock (m.mutex);
        m.handOver.begin (lock, std::move (handedOver));
    }
    m.slowPasses (5, m.incoming.rows);

    // The sounding note's cutoff glides to its row's share as on any pass.
    EXPECT_FLOAT_EQ (m.playing.cutoff.perVoice[2]->slowSum, 0.5f);
    EXPECT_FLOAT_EQ (m.playing.cutoff.perVoice[2]->finalValue, 0.7f);
    // The waiting voices' copies ran nowhere.
    for (const auto& cutoff : m.incoming.cutoff.perVoice)
        EXPECT_TRUE (cutoff->slowUntouched);
    // The shared mix has each row once: the latest note's LFO, and the global
    // row of the live rows (not that of the rows handed over as well).
    EXPECT_FLOAT_EQ (m.mix->slowSum, 0.25f + 0.1f);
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
        auto handedOver = m.playing.rows;
        {
            const MatrixLock lock (m.mutex);
            m.handOver.begin (lock, std::move (handedOver));
        }
        m.slowPasses (2, m.incoming.rows);
        alone.slowPasses (2, alone.playing.rows);

        std::array<int, numVoices> carriedFrom;
        carriedFrom.fill (-1);
        carriedFrom[0] = 2;
        {
            const MatrixLock lock (m.mutex);
            if (c.rowsChangedFirst)
                m.handOver.end (lock);
            m.handOver.carryOnto (lock, m.incoming.rows, carriedFrom);
            EXPECT_EQ (m.handOver.rowsInPlay (lock), nullptr);
        }

        // The note's own source value goes with it (its voice takes the new
        // value with the old one's base).
        auto& cutoff = *m.incoming.cutoff.perVoice[0];
        m.incoming.lfo.perVoice[0]->setBaseValue (1.0f);
        for (int run = 0; run < 4; ++run)
        {
            SCOPED_TRACE (testing::Message() << "run " << run);
            m.slowPasses (1, m.incoming.rows);
            alone.slowPasses (1, alone.playing.rows);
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
