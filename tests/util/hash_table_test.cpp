// Tests of string_hash and VoidPointerHashTable: lookups, duplicates, removal and growth.
#include "util/hash_table.h"

#include "tests/support/log_capture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct named {
    std::string name;
};

uint32_t hash_named(const void* thing) {
    return string_hash(static_cast<const named*>(thing)->name.c_str());
}
uint32_t hash_key(const void* key) {
    return string_hash(static_cast<const char*>(key));
}
int match_named(const void* thing, const void* key) {
    return static_cast<const named*>(thing)->name == static_cast<const char*>(key);
}

// Every thing lands in bucket 0, to build long chains on purpose.
uint32_t hash_zero(const void*) {
    return 0;
}

} // namespace

TEST(StringHash, KnownValues) {
    EXPECT_EQ(string_hash(""), 447547777u);
    EXPECT_EQ(string_hash(""), 0x1AAD0981u);
    EXPECT_EQ(string_hash("abc"), 1257601186u);
}

TEST(HashTable, AddFindRemove) {
    VoidPointerHashTable table(hash_named, hash_key, match_named);
    ASSERT_TRUE(table.valid());
    named north{"north"}, south{"south"}, other_north{"north"};
    table.add(&north);
    table.add(&south);
    table.add(&other_north); // a different thing with an equal key is stored too
    EXPECT_EQ(table.get_count(), 3);
    EXPECT_EQ(table.find("south"), &south);
    EXPECT_EQ(table.find("east"), nullptr);
    // The newest of two equal keys sits at the head of the chain.
    EXPECT_EQ(table.find("north"), &other_north);

    EXPECT_EQ(table.remove(&other_north), 1);
    EXPECT_EQ(table.find("north"), &north);
    EXPECT_EQ(table.remove(&other_north), 0);
    EXPECT_EQ(table.get_count(), 2);
    EXPECT_EQ(north.name, "north"); // things are never touched
}

TEST(HashTable, DuplicatePointerIsRefusedAndLogged) {
    log_capture log(1);
    VoidPointerHashTable table(hash_named, hash_key, match_named);
    named a{"a"};
    table.add(&a);
    table.add(&a);
    EXPECT_EQ(table.get_count(), 1);
    EXPECT_EQ(log.text(),
              "Error in VoidPointerHashTable::add(), attempt to add duplicate thing.\n");
    EXPECT_EQ(table.remove(&a), 1);
    EXPECT_EQ(table.find("a"), nullptr);
}

TEST(HashTable, DoublesWhenCountExceedsHalfTheBuckets) {
    VoidPointerHashTable table(hash_named, hash_key, match_named);
    std::vector<named> things(600);
    for (int i = 0; i < 600; i++)
        things[i].name = "thing" + std::to_string(i);
    for (int i = 0; i < 129; i++)
        table.add(&things[i]);
    EXPECT_EQ(table.get_capacity(), 256);
    table.add(&things[129]); // the 130th: count 129 exceeds 128
    EXPECT_EQ(table.get_capacity(), 512);
    for (int i = 130; i < 600; i++)
        table.add(&things[i]);
    EXPECT_EQ(table.get_capacity(), 2048);
    // Everything is still found and removable after the moves.
    for (int i = 0; i < 600; i++)
        ASSERT_EQ(table.find(things[i].name.c_str()), &things[i]) << i;
    for (int i = 0; i < 600; i += 2)
        ASSERT_EQ(table.remove(&things[i]), 1) << i;
    EXPECT_EQ(table.get_count(), 300);
    EXPECT_EQ(table.find("thing0"), nullptr);
    EXPECT_EQ(table.find("thing1"), &things[1]);
}

TEST(HashTable, LongChainsAreLogged) {
    log_capture log(1);
    VoidPointerHashTable table(hash_zero, hash_zero, match_named);
    std::vector<named> things(53);
    for (named& t : things)
        table.add(&t);
    // The 52nd and 53rd adds find more than 50 things already in bucket 0.
    EXPECT_EQ(log.text(), "Error in VoidPointerHashTable::add(), found 51 things in bucket 0.\n"
                          "Error in VoidPointerHashTable::add(), found 52 things in bucket 0.\n");
    EXPECT_EQ(table.get_count(), 53);
}
