// Manifest lines, the local manifest's save and reload, and the remote reader: gzip inflated in
// any pieces, CR LF lines, a last line without a line feed, and every cap a hostile server meets.
#include "http/file_manifest.h"
#include "http/remote_manifest_reader.h"
#include "tests/http/gzip_text.h"
#include "tests/support/log_capture.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace test_support;

namespace {

// Flat copy of what parse_manifest_line gives back: its result code plus the entry's fields copied
// out as strings. The table can then compare them after the entry has been freed. When no entry
// comes back, the fields keep the empty string and zero they start with.
struct parsed {
    int result;
    std::string hash, name;
    int size;
};

// Passes "file manifest" as the source name, and that name is what appears in the logged syntax
// errors checked below. The fields are copied out before manifest_entry_free, so the returned
// value owns all of its strings.
parsed parse(const std::string& line) {
    manifest_entry* e = nullptr;
    // By the table, the result is 1 for an entry, 0 for a blank or comment line and -1 for a
    // syntax error.
    parsed p = {parse_manifest_line(line.c_str(), "file manifest", &e), "", "", 0};
    if (e) {
        p.hash = e->hash;
        p.name = e->name;
        p.size = e->size;
        manifest_entry_free(e);
    }
    return p;
}

// The rows pin the line format. Leading blanks and tabs are skipped, and the name keeps inner and
// trailing spaces ("x "). A size above the int range becomes 2147483647. Nine hash characters are
// too few, and a Z or capitals within the first ten are an error, while "abXYZ" after ten digits
// is kept. Sizes that are words or negative fail, and so does a name that is missing or only
// blanks.
TEST(ManifestLine, Fields) {
    const struct {
        const char* line;
        int result;
        const char* hash;
        int size;
        const char* name;
    } cases[] = {
        {"0123456789 10 a b.ogg", 1, "0123456789", 10, "a b.ogg"},
        {"  \t0123456789abXYZ   7   x ", 1, "0123456789abXYZ", 7, "x "},
        {"0123456789abcdef0123 0 empty", 1, "0123456789abcdef0123", 0, "empty"},
        {"0123456789 99999999999 huge", 1, "0123456789", 2147483647, "huge"},
        {"", 0, "", 0, ""},
        {"   ", 0, "", 0, ""},
        {"# a comment", 0, "", 0, ""},
        {"  # indented comment", 0, "", 0, ""},
        {"012345678Z 10 x", -1, "", 0, ""},
        {"012345678 10 x", -1, "", 0, ""},
        {"01234ABCDEF 10 x", -1, "", 0, ""},
        {"0123456789", -1, "", 0, ""},
        {"0123456789 ten x", -1, "", 0, ""},
        {"0123456789 -5 x", -1, "", 0, ""},
        {"0123456789 10", -1, "", 0, ""},
        {"0123456789 10   ", -1, "", 0, ""},
    };
    // Each expectation streams the line, so a failure names its row.
    for (const auto& c : cases) {
        const parsed p = parse(c.line);
        EXPECT_EQ(p.result, c.result) << c.line;
        EXPECT_EQ(p.hash, c.hash) << c.line;
        EXPECT_EQ(p.size, c.size) << c.line;
        EXPECT_EQ(p.name, c.name) << c.line;
    }
}

// Each of the three faults logs a heading that names the source and the field that failed, then
// the raw line on a line of its own.
TEST(ManifestLine, SyntaxErrorsAreLoggedWithTheLine) {
    log_capture log(3);
    parse("012345678Z 10 x");
    parse("0123456789 x y");
    parse("0123456789 10");
    EXPECT_EQ(log.text(), "Syntax error in file manifest - bad or missing hash field for line:\n"
                          "012345678Z 10 x\n"
                          "Syntax error in file manifest - bad or missing file size for line:\n"
                          "0123456789 x y\n"
                          "Syntax error in file manifest - missing file name for line:\n"
                          "0123456789 10\n");
}

// push_front puts "a b.ogg" ahead of hit1, so the file lists it first. A 12-character hash is
// logged but still saved, and save_file still returns 1.
TEST(LocalManifest, SavedFileIsAsDesignedAndReloadsByteForByte) {
    temp_dir dir;
    const std::string path = dir.path() + "/update_manifest.lst";
    pel_file_manifest m;
    m.push_front(manifest_entry_create("combat/hit1.ogg", "0123456789abcdef01234567", 1234));
    m.push_front(manifest_entry_create("a b.ogg", "0123456789ab", 7)); // short hash
    log_capture log(3);
    ASSERT_EQ(m.save_file(path.c_str()), 1);
    EXPECT_EQ(log.text(), "Error in pel_file_manifest::save_file(), file 'a b.ogg' had short hash "
                          "len of 12.\n");
    // Each size is right-aligned in 11 columns after the hash. Worked: "7" gets 10 leading spaces
    // and "1234" gets 7, whatever the hash length.
    const std::string saved = read_file(path);
    EXPECT_EQ(saved, "# This is an automatically generated file - do not modify\n"
                     "# It contains a list of the files currently managed by the\n"
                     "# updater.  Changing or deleting it may cause your next\n"
                     "# update to download far more things than it needs.\n"
                     "\n"
                     "0123456789ab          7 a b.ogg\n"
                     "0123456789abcdef01234567       1234 combat/hit1.ogg\n");
    // Every saved line parses back to its entry.
    pel_file_manifest again;
    // Splits the saved text on line feeds. The four comment lines and the blank line give 0 and
    // are skipped, so only the two entries are appended, in file order.
    size_t start = 0;
    for (size_t end; (end = saved.find('\n', start)) != std::string::npos; start = end + 1) {
        manifest_entry* e = nullptr;
        if (parse_manifest_line(saved.substr(start, end - start).c_str(), "x", &e) == 1)
            again.append(e);
    }
    // Saving the reparsed list must reproduce the first file exactly, header and padding included.
    // This shows that a name with a space and a short hash both round-trip.
    const std::string copy = dir.path() + "/copy.lst";
    ASSERT_EQ(again.save_file(copy.c_str()), 1);
    EXPECT_EQ(read_file(copy), saved);

    // A manifest that cannot be written leaves the old file alone and says so.
    ASSERT_EQ(mkdir((dir.path() + "/blocked.lst").c_str(), 0700), 0);
    // A directory at the target path makes the save fail, and save_file returns 0.
    EXPECT_EQ(m.save_file((dir.path() + "/blocked.lst").c_str()), 0);
}

// find looks entries up by name, so it must follow drop_if as well as append.
TEST(LocalManifest, IndexFollowsTheList) {
    pel_file_manifest m;
    for (int i = 0; i < 1000; i++)
        m.append(manifest_entry_create(("f" + std::to_string(i)).c_str(), "0123456789", i));
    EXPECT_EQ(m.count(), 1000);
    EXPECT_EQ(m.find("f500")->size, 500);
    EXPECT_EQ(m.find("f1000"), nullptr);
    // The predicate drops every odd size, which is 500 of the sizes 0 to 999. Size 999 is already
    // odd, so it adds nothing and 500 are dropped. The user pointer is passed through as nullptr.
    const int dropped = m.drop_if(
        [](void*, const manifest_entry* e) { return e->size % 2 == 1 || e->size == 999; }, nullptr);
    EXPECT_EQ(dropped, 500);
    EXPECT_EQ(m.count(), 500);
    EXPECT_EQ(m.find("f501"), nullptr);
    ASSERT_NE(m.find("f998"), nullptr);
    // The tail moved: an append after dropping the last entry still lands at the end.
    m.append(manifest_entry_create("last", "0123456789", 1));
    const manifest_entry* e = m.first();
    // Walking the links from first to last: 500 kept entries plus "last" make 501 entries, so
    // there are 500 steps.
    int n = 0;
    while (e->next) {
        e = e->next;
        n++;
    }
    EXPECT_STREQ(e->name, "last");
    EXPECT_EQ(n, 500);
}

// Feeds compressed bytes in pieces of the given size; returns the names read (or "FAILED").
std::vector<std::string> read_remote(const std::string& compressed, size_t piece,
                                     int* fed_result = nullptr) {
    // Feeding stops at the first feed that returns 0, and fed_result receives that last result.
    // finish must also succeed. take_entries hands the list to the caller, who frees it with
    // manifest_entry_free_list.
    remote_manifest_reader reader;
    int ok = 1;
    // The last piece takes whatever is left. Worked: 10 bytes in pieces of 7 are fed as 7 then 3.
    for (size_t at = 0; at < compressed.size() && ok; at += piece)
        ok = reader.feed(compressed.data() + at, (int)std::min(piece, compressed.size() - at));
    if (fed_result)
        *fed_result = ok;
    if (!ok || !reader.finish())
        return {"FAILED"};
    std::vector<std::string> names;
    manifest_entry* list = reader.take_entries();
    for (const manifest_entry* e = list; e; e = e->next)
        names.push_back(std::string(e->name) + "|" + e->hash + "|" + std::to_string(e->size));
    manifest_entry_free_list(list);
    return names;
}

// Pieces of 1, 2 and 7 bytes cut both the compressed stream and the lines, so inflate state and
// the partial line must carry over from one feed to the next. The comment and the blank line give
// no entry. The CR before a LF is not kept in the name. The last line, which has no line feed,
// still becomes an entry.
TEST(RemoteManifest, LinesInAnyPieces) {
    const std::string text = "# published\n"
                             "0123456789abcdef0000 10 combat/hit1.ogg\r\n"
                             "\n"
                             "0123456789abcdef0001 20 ambient/a b.ogg\n"
                             "0123456789abcdef0002 30 last/no-newline.ogg";
    const std::vector<std::string> expected = {"combat/hit1.ogg|0123456789abcdef0000|10",
                                               "ambient/a b.ogg|0123456789abcdef0001|20",
                                               "last/no-newline.ogg|0123456789abcdef0002|30"};
    const std::string gz = gzip_text(text);
    for (size_t piece : {(size_t)1, (size_t)2, (size_t)7, gz.size()})
        EXPECT_EQ(read_remote(gz, piece), expected) << piece;
    // A zlib stream is taken as well as gzip.
    std::string z(compressBound((uLong)text.size()), '\0');
    uLongf z_length = (uLongf)z.size();
    ASSERT_EQ(compress((Bytef*)&z[0], &z_length, (const Bytef*)text.data(), (uLong)text.size()),
              Z_OK);
    z.resize(z_length);
    EXPECT_EQ(read_remote(z, 5), expected);
}

TEST(RemoteManifest, HostileStreamsFail) {
    // The second line has no line feed, so the stream ends in the middle of a line.
    const std::string good = gzip_text("0123456789abcdef0000 10 a.ogg\n0123456789abcdef0000 10 b");
    const std::string bad_line = gzip_text("0123456789abcdef0000 10 a.ogg\nnot a line\n");
    std::string corrupt = good;
    // XOR with 0x55 changes the middle byte of the compressed data.
    corrupt[corrupt.size() / 2] ^= 0x55;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut before the end of the gzip stream", good.substr(0, good.size() - 9)},
        {"cut in the middle", good.substr(0, good.size() / 2)},
        {"nothing at all", ""},
        {"plain text", "0123456789abcdef0000 10 a.ogg\n"},
        {"corrupt deflate data", corrupt},
        {"a bad line", bad_line},
        {"a bomb of zeros", gzip_repeated('0', 64u << 20)},
        {"a bomb of line feeds", gzip_repeated('\n', 64u << 20)},
    };
    // Every case must fail, whether the stream is cut, empty, not compressed, corrupt or has a bad
    // line. The two bombs each inflate to 64 MiB from a small input, one as a single endless line
    // and one as endless empty lines.
    for (const auto& c : cases)
        EXPECT_EQ(read_remote(c.bytes, 4096), std::vector<std::string>{"FAILED"}) << c.what;
}

// One more line than remote_manifest_max_entries must fail the whole read.
TEST(RemoteManifest, CapsOnEntriesAndLines) {
    std::string many;
    for (int i = 0; i <= remote_manifest_max_entries; i++)
        many += "0123456789 1 f" + std::to_string(i) + "\n";
    EXPECT_EQ(read_remote(gzip_text(many), 1 << 16), std::vector<std::string>{"FAILED"});
    // Exactly at the cap is fine.
    many.resize(many.rfind("0123456789 1 f"));
    EXPECT_EQ(read_remote(gzip_text(many), 1 << 16).size(), (size_t)remote_manifest_max_entries);

    // A line over 5999 characters is dropped whole, never cut into another name.
    const std::string text = "0123456789 1 " + std::string(7000, 'x') + "\n" +
                             "0123456789 2 kept.ogg\n" + "0123456789 3 " + std::string(6000, 'y');
    EXPECT_EQ(read_remote(gzip_text(text), 999),
              (std::vector<std::string>{"kept.ogg|0123456789|2"}));
    // Bytes after the end of the gzip stream are not part of the manifest.
    EXPECT_EQ(read_remote(gzip_text("0123456789 2 kept.ogg\n") + "garbage", 3),
              (std::vector<std::string>{"kept.ogg|0123456789|2"}));
}

} // namespace
