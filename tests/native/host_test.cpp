/*
 * Exercises the audio block's storage, the lookup of a single service in a registry, the counting
 * of references in holders and the family of I/O exceptions. The block tests resize a block, arm a
 * number of failing allocations around some of the calls, and disarm them before they go on. The
 * lookup and slot tests build a scripted player, put counted objects into holders, and read the
 * number of living services and their reference counts to see who still owns what.
 */
#include <gtest/gtest.h>

#include <new>

#include "host/audio_block.h"
#include "host/exceptions.h"
#include "host/service_lookup.h"
#include "standins/scripted_player.h"
#include "tests/native/failing_allocation.h"

TEST(AudioBlock, StartsEmpty) {
    audio_block block;
    EXPECT_EQ(block.data(), nullptr);
    EXPECT_EQ(block.data_size(), 0u);
    EXPECT_EQ(block.sample_rate(), 0u);
    EXPECT_EQ(block.channel_count(), 0u);
    EXPECT_EQ(block.channel_mask(), 0u);
    EXPECT_EQ(block.sample_count(), 0u);
}

TEST(AudioBlock, ResizingKeepsTheFirstValuesAndSizeZeroFrees) {
    audio_block block;
    block.set_data_size(4);
    for (int i = 0; i < 4; ++i) block.data()[i] = float(i + 1);
    // The address is kept to tell storage that stayed in place from new storage with the same
    // values.
    const float* storage = block.data();
    block.set_data_size(4);
    EXPECT_EQ(block.data(), storage) << "the same size does not reallocate";
    // Growing copies the old values; index 3 is the last of the four written above, so a copy that
    // stops short shows there.
    block.set_data_size(1000);
    EXPECT_EQ(block.data_size(), 1000u);
    EXPECT_EQ(block.data()[3], 4.0f);
    block.set_data_size(2);
    EXPECT_EQ(block.data()[1], 2.0f);
    block.set_data_size(0);
    EXPECT_EQ(block.data(), nullptr);
    EXPECT_EQ(static_cast<const audio_block&>(block).data(), nullptr);
}

TEST(AudioBlock, SizeBeyondThirtyTwoBitsOfBytesRaisesAndKeepsTheBlock) {
    audio_block block;
    block.set_data_size(3);
    block.data()[2] = 7.0f;
    // 0x40000000 floats of 4 bytes are 2^32 bytes, which wraps to 0 in 32 bits; the size has to be
    // refused before it turns into a request for nothing.
    EXPECT_THROW(block.set_data_size(0x40000000u), std::bad_alloc);
    EXPECT_EQ(block.data_size(), 3u);
    EXPECT_EQ(block.data()[2], 7.0f);
}

// Storage is obtained before the size changes: a growth whose allocation answers null raises
// bad_alloc and leaves size, storage and values as they were.
TEST(AudioBlock, FailedGrowthRaisesAndKeepsTheBlock) {
    const struct { uint32_t from, to; } cases[] = {{0, 1}, {0, 2048}, {3, 4}, {3, 1000}, {1024, 4096}};
    for (const auto& c : cases) {
        audio_block block;
        block.set_data_size(c.from);
        for (uint32_t i = 0; i < c.from; ++i) block.data()[i] = float(i + 1);
        const float* storage = block.data();
        // Read before arming, as only the difference counts: earlier cases have added failures of
        // their own.
        const int failed_before = failed_allocations();
        fail_next_allocations(1);
        EXPECT_THROW(block.set_data_size(c.to), std::bad_alloc) << c.from << " to " << c.to;
        // Disarmed at once, so that a failure the growth did not use up cannot hit the second
        // growth below.
        fail_next_allocations(0);
        EXPECT_EQ(failed_allocations(), failed_before + 1) << "the growth asked for memory";
        EXPECT_EQ(block.data_size(), c.from) << c.from << " to " << c.to;
        EXPECT_EQ(block.data(), storage) << c.from << " to " << c.to;
        for (uint32_t i = 0; i < c.from; ++i) ASSERT_EQ(block.data()[i], float(i + 1)) << i;
        // The same growth once more shows that the block is still usable after the failure, not
        // just unchanged.
        block.set_data_size(c.to);
        EXPECT_EQ(block.data_size(), c.to) << "the next growth succeeds";
        ASSERT_NE(block.data(), nullptr);
        // From size 0 there is no old value to look at, and from - 1 would wrap to 4294967295.
        if (c.from) {
            EXPECT_EQ(block.data()[c.from - 1], float(c.from));
        }
    }
}

// Keeping the size, and emptying, ask for no memory: with every allocation failing they still
// succeed.
TEST(AudioBlock, SameSizeAndEmptyingAskForNoMemory) {
    const struct { uint32_t from, to; } cases[] = {{0, 0}, {4, 4}, {2048, 2048}, {4, 0}, {2048, 0}};
    for (const auto& c : cases) {
        audio_block block;
        block.set_data_size(c.from);
        const float* storage = block.data();
        const int failed_before = failed_allocations();
        // With far more failures armed than one call could use, a single request for memory would
        // raise or move the failure count.
        fail_next_allocations(1000);
        EXPECT_NO_THROW(block.set_data_size(c.to)) << c.from << " to " << c.to;
        fail_next_allocations(0);
        EXPECT_EQ(failed_allocations(), failed_before) << c.from << " to " << c.to;
        EXPECT_EQ(block.data_size(), c.to);
        EXPECT_EQ(block.data(), c.to ? storage : nullptr);
    }
}

TEST(AudioBlock, SettersStoreWithoutChecks) {
    audio_block block;
    block.set_sample_rate(4294967295u);
    // Nine channels against a mask of six bits, and 12 samples in a block without data: the
    // setters do not reconcile their values with each other.
    block.set_channels(9, 0x3F);
    block.set_sample_count(12);
    EXPECT_EQ(block.sample_rate(), 4294967295u);
    EXPECT_EQ(block.channel_count(), 9u);
    EXPECT_EQ(block.channel_mask(), 0x3Fu);
    EXPECT_EQ(block.sample_count(), 12u);
    EXPECT_EQ(block.data_size(), 0u);
}

TEST(ServiceLookup, ErrorsCarryTheirTexts) {
    struct lookup_case { int services; bool create_fails; const char* text; };
    for (const lookup_case& c : {lookup_case{0, false, "Service not found"}, lookup_case{2, false, "Service duplicated"},
                                 lookup_case{3, false, "Service duplicated"}, lookup_case{1, true, "Bug check"}}) {
        scripted_player player(c.services);
        player.registry.fail_create(c.create_fails);
        // The holder starts with an object of its own, so a lookup that wrote to it before failing
        // would be noticed.
        counted_ptr<vis_service> held = scripted_vis_service::make(player.stream);
        vis_service* before = held.get();
        try {
            get_single_service(player.registry, vis_service_class, held);
            ADD_FAILURE() << "no exception for " << c.text;
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
        EXPECT_EQ(held.get(), before) << "the caller's holder is untouched";
        // The caller's object goes first; whatever is still alive afterwards was left behind by
        // the lookup.
        held.reset();
        EXPECT_EQ(scripted_vis_service::alive, 0) << "what the local holder got is released";
    }
}

TEST(ServiceLookup, HandsOverTheOneReference) {
    scripted_player player(1);
    counted_ptr<vis_service> held = scripted_vis_service::make(player.stream);
    get_single_service(player.registry, vis_service_class, held);
    EXPECT_EQ(scripted_vis_service::alive, 1) << "the holder released its old content";
    // One reference means that the lookup passed its own on, or released it, and kept none.
    EXPECT_EQ(static_cast<scripted_vis_service*>(held.get())->references(), 1);
    EXPECT_EQ(player.registry.create_calls, 1);
    held.reset();
    EXPECT_EQ(scripted_vis_service::alive, 0);
}

// A slot that takes an object with a reference of its own lets go of the one it held.
TEST(CountedSlot, StoringAnotherObjectReleasesTheOldOne) {
    using store = void (*)(counted_ptr<vis_service>&, const counted_ptr<vis_service>&);
    // Storing from a raw pointer and copying a holder must both add a reference for the slot and
    // drop the old object's.
    const store ways[] = {
        [](counted_ptr<vis_service>& slot, const counted_ptr<vis_service>& from) { slot.assign(from.get()); },
        [](counted_ptr<vis_service>& slot, const counted_ptr<vis_service>& from) { slot = from; },
    };
    for (store way : ways) {
        scripted_player player(1);
        counted_ptr<vis_service> slot = scripted_vis_service::make(player.stream);
        counted_ptr<vis_service> other = scripted_vis_service::make(player.stream);
        ASSERT_EQ(scripted_vis_service::alive, 2);
        way(slot, other);
        EXPECT_EQ(scripted_vis_service::alive, 1) << "the old object lost its only reference";
        EXPECT_EQ(slot.get(), other.get());
        // One reference belongs to the slot and one to the other holder, so both resets below are
        // needed to end the object.
        EXPECT_EQ(static_cast<scripted_vis_service*>(other.get())->references(), 2);
        other.reset();
        slot.reset();
        EXPECT_EQ(scripted_vis_service::alive, 0);
    }
}

TEST(ServiceLookup, IoExceptionsAreOneFamily) {
    try {
        // Caught by reference as the base, the object keeps its full type, so the cast can find
        // the data class in between.
        throw exception_io_data_truncation();
    } catch (const exception_io& e) {
        EXPECT_NE(dynamic_cast<const exception_io_data*>(&e), nullptr);
    }
}
